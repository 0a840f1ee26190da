/*
 * Builds the manager screen where English names are typed for menu groups and their items. The
 * combo box lists the groups loaded on first show, and aK and aL hold each entry's key and English
 * name at the same index, with entry 0 as a placeholder. Choosing a group first offers to save
 * pending edits, then rebuilds one TfrmMNG07_S01 per item in the scroll list. The save button
 * checks lengths and writes the group and item names together, and the import button fills row
 * edits from an .xlsx sheet matched by item code. bUpdate marks unsaved typing and drives the save
 * prompt on group change and in Image2Click.
 */
#include "manager/menu/TfmMNG_07.h"

#include "core/store/DataModule.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/widgets/MessageBox.h"
#include "core/settings/Settings.h"
#include "manager/ManagerForm.h"
#include "manager/menu/TfmMNG_07Names.h"
#include "manager/settings/TfmMNG_ENV.h"
#include "manager/menu/XlsxReader.h"
#include "core/widgets/ScreenWidgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Geometry shared by the item rows and the column heads in GP; the third column takes the rest of
// the row, 963 - 200 - 380 = 383 pixels.
constexpr int kRowWidth = 963;
constexpr int kRowHeight = 63;
constexpr int kCodeWidth = 200;
constexpr int kNameWidth = 380;

// Changes a copy of the widget's font and sets it back, so family and other attributes stay; bold
// defaults to off, so each call without it also clears bold.
void setPoints(QWidget *w, int points, bool bold = false)
{
    QFont f = w->font();
    f.setPointSize(points);
    f.setBold(bold);
    w->setFont(f);
}
} // namespace

TfrmMNG07_S01::TfrmMNG07_S01(QWidget *parent, int row)
    : QFrame(parent)
{
    // Object name and Tag both carry the row index, which also picks the stripe colour: even rows
    // C0C0C0, odd rows AFAFAF, so neighbours alternate.
    setObjectName(QStringLiteral("A%1").arg(row));
    setProperty("Tag", row);
    setFixedSize(kRowWidth, kRowHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, row % 2 == 0 ? QColor(0xc0, 0xc0, 0xc0) : QColor(0xaf, 0xaf, 0xaf));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    lStockCode = new QLabel(this);
    lStockCode->setObjectName(QStringLiteral("lStockCode"));
    lStockCode->setGeometry(8, 0, kCodeWidth - 8, kRowHeight);
    lStockName = new QLabel(this);
    lStockName->setObjectName(QStringLiteral("lStockName"));
    lStockName->setGeometry(kCodeWidth + 4, 0, kNameWidth - 8, kRowHeight);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The labels span the full row height, while the edit is inset 8 pixels top and bottom (63 -
    // 16 = 47 high) and is 963 - 200 - 380 - 12 = 371 wide.
    Edit1->setGeometry(kCodeWidth + kNameWidth + 4, 8, kRowWidth - kCodeWidth - kNameWidth - 12, kRowHeight - 16);
    for (QWidget *w :
         {static_cast<QWidget *>(lStockCode), static_cast<QWidget *>(lStockName), static_cast<QWidget *>(Edit1)})
        setPoints(w, 16);
    // Only the name label changes family, after the size was set, so its 16-point size stays.
    QFont nameFont = lStockName->font();
    nameFont.setFamily(settings().ApplicationFontName);
    lStockName->setFont(nameFont);
}

// An invalid db falls back to storeDb() and a null dialogs pointer to a default ISettingsDialogs,
// so callers may supply either or neither.
TfmMNG_07::TfmMNG_07(QWidget *parent, QSqlDatabase db, std::shared_ptr<ISettingsDialogs> dialogs)
    : TfmMNG_STD(parent)
    , m_db(db.isValid() ? db : storeDb())
    , m_dialogs(dialogs ? std::move(dialogs) : std::make_shared<ISettingsDialogs>())
{
    setObjectName(QStringLiteral("fmMNG_07"));
    Label3->setText(QStringLiteral("외국어명 설정"));

    rb1 = new QRadioButton(QStringLiteral("ENGLISH"), this);
    rb1->setObjectName(QStringLiteral("rb1"));
    rb1->setGeometry(24, 130, 300, 56);
    rb1->setChecked(true);
    rb1->setStyleSheet(
        QStringLiteral("QRadioButton#rb1 { color:white; } QRadioButton#rb1::indicator { width:32px; height:32px; }"));
    setPoints(rb1, 20, true);

    Label7 = mngform::panel(this, QStringLiteral("Label7"), {24, 200, 180, 64}, QString(), mngform::Look::Heading);
    cb = new QComboBox(this);
    cb->setObjectName(QStringLiteral("cb"));
    cb->setGeometry(210, 200, 380, 64);
    cb->setMaxVisibleItems(18);
    setPoints(cb, 18);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(600, 200, 456, 64);
    setPoints(Edit1, 18);
    // Qt emits textEdited only for user typing, not for setText, so loading a group's name from
    // code does not set bUpdate.
    connect(Edit1, &QLineEdit::textEdited, this, [this] { bUpdate = true; });

    GP = new QWidget(this);
    GP->setObjectName(QStringLiteral("GP"));
    GP->setGeometry(24, 290, kRowWidth, 60);
    const int widths[3] = {kCodeWidth, kNameWidth, kRowWidth - kCodeWidth - kNameWidth};
    int x = 0;
    for (int c = 0; c < 3; ++c) {
        mngform::panel(GP, QStringLiteral("GPHead%1").arg(c), {x, 0, widths[c], 60}, QString(), mngform::Look::Heading);
        x += widths[c];
    }

    // rowList hands back the list's vertical layout through m_rowsLayout; cbChange inserts each
    // row at count() - 1, so the layout's last item stays at the end.
    SB = mngform::rowList(this, {24, 352, kRowWidth + 20, 1300}, &m_rowsLayout);

    BitBtn5 = new QPushButton(this);
    BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
    BitBtn5->setGeometry(40, 1700, 320, 160);
    // When the upload picture cannot be loaded the button falls back to a bold text caption;
    // otherwise the picture is sized to the whole 320x160 button.
    const QPixmap upload = loadPicture(QStringLiteral("image/K_BTN_UPLOAD.bmp"), objectName(), storeLanguage());
    if (upload.isNull()) {
        BitBtn5->setText(QStringLiteral("EXCEL"));
        setPoints(BitBtn5, 24, true);
    } else {
        BitBtn5->setIcon(upload);
        BitBtn5->setIconSize(BitBtn5->size());
    }
    connect(BitBtn5, &QPushButton::clicked, this, &TfmMNG_07::BitBtn5Click);
    BitBtn1 = mngform::okButton(this, QStringLiteral("BitBtn1"), {720, 1700, 320, 160});
    connect(BitBtn1, &QPushButton::clicked, this, &TfmMNG_07::BitBtn1Click);

    // message returns the name of the pressed button, which askAndSave compares with "mrOK".
    message = [](const QString &text, int style) { return DunmoMsg(text, style); };
    plainMessage = [this](const QString &text) {
        plainMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    };
}

void TfmMNG_07::showEvent(QShowEvent *event)
{
    TfmMNG_STD::showEvent(event);
    // FormShow runs only on the first show, so hiding and reshowing the form keeps the chosen
    // group, the rows and any unsaved edits.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfmMNG_07::FormShow()
{
    const auto &msg = storeLang().sMSG_ARRAY_COMMON;
    // Label3 keeps its built-in caption when the language table has no text for this label.
    if (!storeLang().sDSP_ARRAY_LABEL[DSP_LABEL_ENGLISH_NAMES].isEmpty())
        Label3->setText(storeLang().sDSP_ARRAY_LABEL[DSP_LABEL_ENGLISH_NAMES]);
    // Indexes into the common message array for the three column heads, in column order.
    const int heads[3] = {94, 60, 120};
    for (int c = 0; c < 3; ++c)
        if (auto *h = GP->findChild<QLabel *>(QStringLiteral("GPHead%1").arg(c)))
            h->setText(msg[size_t(heads[c])]);
    Label7->setText(msg[DSP_MSG_COMMON_CATEGORY]);

    QList<EnglishGroup> groups;
    QString error;
    // A failed read is only logged; the combo box then holds just the placeholder entry.
    if (!loadEnglishGroups(m_db, &groups, &error))
        SetErrorLog(QStringLiteral("English names: groups not read: ") + error);
    // The blocker lives to the end of the function, so neither refilling cb nor the
    // setCurrentIndex(0) below runs cbChange or asks to save.
    const QSignalBlocker block(cb);
    cb->clear();
    // Entry 0 is the placeholder, with key "0" and an empty name, so aK, aL and cb stay aligned by
    // index.
    aK = {QStringLiteral("0")};
    aL = {QString()};
    cb->addItem(QStringLiteral("==") + msg[DSP_MSG_COMMON_CATEGORY] + QStringLiteral("=="));
    for (const EnglishGroup &g : groups) {
        cb->addItem(g.name);
        aK << g.key;
        aL << g.english;
    }
    // UniqueConnection keeps repeated FormShow calls from connecting cbChange more than once.
    connect(cb, &QComboBox::currentIndexChanged, this, &TfmMNG_07::cbChange, Qt::UniqueConnection);
    cb->setCurrentIndex(0);
    m_group = 0;
}

// Asks only when something was typed since the last save; a failed save leaves bUpdate set.
void TfmMNG_07::askAndSave()
{
    if (bUpdate && message(storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_SAVE_CHANGES_ASK], 1) == QLatin1String("mrOK"))
        BitBtn1Click();
}

void TfmMNG_07::clearRows()
{
    // The rows are deleted directly, and rows is emptied so later saves and imports see none of
    // them.
    for (TfrmMNG07_S01 *r : rows)
        delete r;
    rows.clear();
}

void TfmMNG_07::cbChange(int index)
{
    // The save runs while m_group still names the group on screen, so pending edits are written to
    // their own group before m_group moves to index.
    askAndSave();
    m_group = index;
    // For the placeholder or an index out of range, the rows are cleared, the name edit is emptied
    // and no items are loaded.
    if (index > 0 && index < aL.size())
        Edit1->setText(aL[index]);
    clearRows();
    if (index <= 0 || index >= aK.size()) {
        Edit1->clear();
        return;
    }
    QList<EnglishItem> items;
    QString error;
    // The key is the group's ISEQ as text; toInt turns text that is not a number into 0.
    if (!loadEnglishItems(m_db, aK[index].toInt(), &items, &error)) {
        SetErrorLog(QStringLiteral("English names: items not read: ") + error);
        return;
    }
    QWidget *inner = SB->widget();
    for (const EnglishItem &it : items) {
        // Each row is numbered by its position in rows, which sets its object name and stripe
        // colour.
        auto *r = new TfrmMNG07_S01(inner, int(rows.size()));
        r->lStockCode->setText(it.stockCode);
        r->lStockName->setText(it.stockName);
        r->Edit1->setText(it.english);
        connect(r->Edit1, &QLineEdit::textEdited, this, [this] { bUpdate = true; });
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, r);
        rows.append(r);
    }
    Edit1->setFocus();
}

bool TfmMNG_07::BitBtn1Click()
{
    const auto &msg = storeLang().sMSG_ARRAY_COMMON;
    // On the placeholder the key is 0, which makes saveEnglishNames skip the group name and write
    // only item rows.
    const int key = m_group > 0 && m_group < aK.size() ? aK[m_group].toInt() : 0;
    QList<QPair<QString, QString>> names;
    for (const TfrmMNG07_S01 *r : rows)
        names.append({r->lStockCode->text(), r->Edit1->text()});
    // A name the store cannot keep is named by its row before anything is written.
    QString tooLong;
    // The group name is checked first, then the rows in order; only the first name that is too
    // long is reported, by group caption or by item code and name.
    if (key > 0 && englishNameTooLong(Edit1->text()))
        tooLong = cb->currentText();
    for (const TfrmMNG07_S01 *r : rows)
        if (tooLong.isEmpty() && !r->lStockCode->text().isEmpty() && englishNameTooLong(r->Edit1->text()))
            tooLong = r->lStockCode->text() + QLatin1Char(' ') + r->lStockName->text();
    if (!tooLong.isEmpty()) {
        message(msg[DSP_MSG_COMMON_NAME_TOO_LONG] + QLatin1Char('\r') + tooLong, 2);
        return false;
    }
    QString error;
    // Nothing is written when a name is too long, and a database failure is both logged and shown
    // to the user.
    if (!saveEnglishNames(m_db, key, Edit1->text(), names, &error)) {
        SetErrorLog(QStringLiteral("English names not saved: ") + error);
        message(msg[DSP_MSG_COMMON_DB_ERROR] + QLatin1Char('\r') + error, 2);
        return false;
    }
    if (key > 0)
        aL[m_group] = storedEnglishName(Edit1->text());
    bUpdate = false;
    message(msg[DSP_MSG_COMMON_SAVED], 2);
    return true;
}

void TfmMNG_07::BitBtn5Click()
{
    const QString path = m_dialogs->chooseFile(this, QStringLiteral("Excel"), QStringLiteral("Excel (*.xlsx)"));
    // An empty path returns without touching the rows or bUpdate.
    if (path.isEmpty())
        return;
    XlsxSheet sheet;
    QString error;
    if (!readActiveXlsxSheet(path, &sheet, &error)) {
        plainMessage(storeLang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_DB_ERROR] + error);
        bUpdate = true;
        return;
    }
    // Codes are collected in row order, so each index that importedNames returns addresses rows
    // directly; a code repeated on the sheet is set again, and its last row wins.
    QStringList codes;
    for (const TfrmMNG07_S01 *r : rows)
        codes << r->lStockCode->text();
    for (const auto &name : importedNames(sheet, codes))
        rows[name.first]->Edit1->setText(name.second);
    bUpdate = true;
}

void TfmMNG_07::Image2Click()
{
    // Offers to save before the base class's Image2Click runs.
    askAndSave();
    TfmMNG_STD::Image2Click();
}
