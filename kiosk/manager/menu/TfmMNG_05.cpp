/*
 * Builds and runs the sold-out screen: a five-column heading, a scrolling list with one row per
 * stock item, three option boxes, a keypad and an OK button. On the first show, FormShow fills the
 * headings and boxes from the language and kiosk settings and starts a one-second single-shot
 * timer. When that timer fires, Timer2Timer reads the items and rebuilds the rows. Each row keeps
 * the flags and day stock it read beside what staff type. BitBtn1Click saves those pairs in one
 * call, re-reads the store into the rows, writes the two settings, reloads the catalogue and posts
 * a refresh to the ordering screen.
 */
#include "manager/menu/TfmMNG_05.h"

#include "core/runtime/Clock.h"
#include "core/store/DataModule.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/runtime/MainScreenCommand.h"
#include "core/text/Message.h"
#include "core/settings/Settings.h"
#include "core/catalogue/GetInitData.h"
#include "manager/CountEntry.h"
#include "manager/settings/KioskSettingsKeys.h"
#include "manager/ManagerForm.h"
#include "core/widgets/ScreenWidgets.h"
#include "ordering/TfmMain.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Shared by the heading strip, every row and the row list, so their columns line up.
constexpr int kRowWidth = 1033;
constexpr int kRowHeight = 63;
// Header columns: code, name, price, sold out, day stock (default stock).
constexpr double kColumns[5] = {20.3, 40.1, 15.7, 10.7, 13.2};

// The first four widths are truncated percentages and the last takes the remainder, so the total
// is always exactly kRowWidth: 209, 414, 162 and 110 use 895, which leaves 138 for the stock
// column.
QList<int> columnWidths()
{
    QList<int> w;
    int used = 0;
    for (int c = 0; c < 4; ++c) {
        w << int(kRowWidth * kColumns[c] / 100.0);
        used += w.back();
    }
    w << kRowWidth - used;
    return w;
}

// A plain 16-point cell that is vertically centred, with the horizontal alignment the caller
// chooses.
QLabel *cell(QWidget *parent, const QString &name, const QRect &r, Qt::Alignment align)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(r);
    l->setAlignment(align | Qt::AlignVCenter);
    QFont f = l->font();
    f.setPointSize(16);
    l->setFont(f);
    return l;
}

} // namespace

void TDayStockEdit::focusInEvent(QFocusEvent *event)
{
    // The base handler runs first so the field takes focus normally. The deferred selectAll then
    // runs after the mouse press has set the cursor.
    QLineEdit::focusInEvent(event);
    // After the click that gave the focus has placed the cursor.
    QTimer::singleShot(0, this, [this] { selectAll(); });
}

TfrmMNG05_S01::TfrmMNG05_S01(QWidget *parent, int n)
    : QFrame(parent)
    , row(n)
{
    // The row number gives the object name "A<n>" and the background shade.
    setObjectName(QStringLiteral("A%1").arg(n));
    setFixedSize(kRowWidth, kRowHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    // Even rows are lighter (c0) and odd rows darker (af), so neighbouring rows stay apart.
    pal.setColor(QPalette::Window, n % 2 == 0 ? QColor(0xc0, 0xc0, 0xc0) : QColor(0xaf, 0xaf, 0xaf));
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    const QList<int> w = columnWidths();
    int x = 0;
    // x walks the column widths so each cell starts under its heading. Every cell is inset a few
    // pixels inside its column.
    lStockCode = cell(this, QStringLiteral("lStockCode"), {x + 8, 0, w[0] - 8, kRowHeight}, Qt::AlignLeft);
    x += w[0];
    lStockName = cell(this, QStringLiteral("lStockName"), {x + 4, 0, w[1] - 8, kRowHeight}, Qt::AlignLeft);
    QFont nameFont = lStockName->font();
    nameFont.setFamily(settings().ApplicationFontName);
    lStockName->setFont(nameFont);
    x += w[1];
    lAMOUNT = cell(this, QStringLiteral("lAMOUNT"), {x, 0, w[2] - 8, kRowHeight}, Qt::AlignRight);
    x += w[2];
    // The sold-out box: red "V" on white. Each click toggles it through lQTYClick.
    lQTY = new ClickLabel(this);
    lQTY->setObjectName(QStringLiteral("lQTY"));
    lQTY->setGeometry(x + 4, 4, w[3] - 8, kRowHeight - 8);
    lQTY->setAlignment(Qt::AlignCenter);
    lQTY->setStyleSheet(QStringLiteral("QLabel#lQTY { background:white; color:red; border:1px solid #606060; }"));
    QFont markFont = lQTY->font();
    markFont.setPointSize(22);
    markFont.setBold(true);
    lQTY->setFont(markFont);
    connect(lQTY, &ClickLabel::clicked, this, &TfrmMNG05_S01::lQTYClick);
    x += w[3];
    // The stock field is 62 wide at the start of the last column. lDayQty takes the rest after 66
    // pixels, so with 138 it is 70 wide for the default in parentheses.
    Edit1 = new TDayStockEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(x + 2, 8, 62, kRowHeight - 16);
    Edit1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont editFont = Edit1->font();
    editFont.setPointSize(16);
    Edit1->setFont(editFont);
    lDayQty = cell(this, QStringLiteral("lDayQty"), {x + 66, 0, w[4] - 68, kRowHeight}, Qt::AlignLeft);
}

// Only the exact text "V" counts as marked.
bool TfrmMNG05_S01::marked() const
{
    return lQTY->text() == QLatin1String("V");
}

// Pairs what was read (the mark derived from storedQty, and readDayStock) with what the row shows
// now, so the save can tell which values changed.
StockEdit TfrmMNG05_S01::edit() const
{
    StockEdit e;
    e.stockCode = lStockCode->text();
    e.readMark = soldOutMark(storedQty);
    e.mark = marked();
    e.readDayStock = readDayStock;
    e.dayStock = dayStockOf(Edit1->text());
    return e;
}

void TfrmMNG05_S01::lQTYClick()
{
    lQTY->setText(marked() ? QString() : QStringLiteral("V"));
}

// An invalid connection falls back to the store's own database.
TfmMNG_05::TfmMNG_05(QWidget *parent, QSqlDatabase db)
    : TfmMNG_STD(parent)
    , m_db(db.isValid() ? db : storeDb())
{
    setObjectName(QStringLiteral("fmMNG_05"));
    Label3->setText(QStringLiteral("품절설정"));

    // Every option box gets white 20-point bold text and a 36-pixel indicator, styled by its own
    // object name.
    auto box = [this](const QString &name, const QString &text, const QRect &r) {
        auto *c = new QCheckBox(text, this);
        c->setObjectName(name);
        c->setGeometry(r);
        c->setStyleSheet(
            QStringLiteral("QCheckBox#%1 { color:white; } QCheckBox#%1::indicator { width:36px; height:36px; }")
                .arg(name));
        QFont f = c->font();
        f.setPointSize(20);
        f.setBold(true);
        c->setFont(f);
        return c;
    };
    CheckBox1 = box(QStringLiteral("CheckBox1"),
                    Words::store().word("당일재고사용(자동품절)", "Day stock (sold out at 0)"), {24, 130, 560, 56});
    CheckBox2 = box(QStringLiteral("CheckBox2"), Words::store().word("개점시 재고리셋 사용", "Reset stock at opening"),
                    {24, 192, 480, 56});
    CheckBox3 = box(QStringLiteral("CheckBox3"),
                    Words::store().word("저장시 기본재고 같이저장", "Save as default stock"), {520, 192, 540, 56});

    // The heading panels use the same widths as the rows. Only the last one gets its text here;
    // FormShow sets the other four from the language messages.
    GP = new QWidget(this);
    GP->setObjectName(QStringLiteral("GP"));
    GP->setGeometry(24, 262, kRowWidth, 60);
    const QList<int> w = columnWidths();
    int x = 0;
    for (int c = 0; c < 5; ++c) {
        mngform::panel(GP, QStringLiteral("GPHead%1").arg(c), {x, 0, w[c], 60},
                       c == 4 ? Words::store().word("      당일재고        (기본재고)", "Stock (default)") : QString(),
                       mngform::Look::Heading);
        x += w[c];
    }
    if (auto *last = GP->findChild<QLabel *>(QStringLiteral("GPHead4"))) {
        QFont f = last->font();
        f.setPointSize(11);
        last->setFont(f);
        last->setWordWrap(true);
        // the narrowest heading on two centred lines, with the padding of the others its words lack
        last->setAlignment(Qt::AlignCenter);
        last->setStyleSheet(
            last->styleSheet().replace(QStringLiteral("padding:0 8px;"), QStringLiteral("padding:0 2px;")));
    }

    SB = mngform::rowList(this, {24, 324, kRowWidth + 20, 1076}, &m_rowsLayout);

    // Disconnecting every clicked slot first keeps the key's old action from firing along with the
    // new one.
    Keypad = new TManagerKeypad(this, 150, 100);
    Keypad->move(40, 1440);
    // Where the cash screens have "-", this pad has "ENTER": on to the next field.
    if (QPushButton *minus = Keypad->key(QStringLiteral("-"))) {
        disconnect(minus, &QPushButton::clicked, nullptr, nullptr);
        minus->setObjectName(QStringLiteral("Key_ENTER"));
        minus->setText(QStringLiteral("ENTER"));
        QFont f = minus->font();
        f.setPointSize(20);
        minus->setFont(f);
        connect(minus, &QPushButton::clicked, this, [this] { focusNextChild(); });
    }

    BitBtn1 = mngform::okButton(this, QStringLiteral("BitBtn1"), {720, 1700, 320, 160});
    connect(BitBtn1, &QPushButton::clicked, this, &TfmMNG_05::BitBtn1Click);

    // FormShow starts this timer, so the list is read one second after the screen first appears.
    Timer2.setSingleShot(true);
    Timer2.setInterval(1000);
    connect(&Timer2, &QTimer::timeout, this, &TfmMNG_05::Timer2Timer);

    // A failed catalogue reload is only logged. The save it follows still counts as done.
    reloadCatalogue = [this] {
        const QString error = GetInitData(m_db, catalogueOptionsFromSettings());
        if (!error.isEmpty())
            SetErrorLog(QStringLiteral("sold-out save: catalogue not reloaded: ") + error);
    };
    postCommand = [](int code) { postMainScreenCommand(code); };
}

void TfmMNG_05::showEvent(QShowEvent *event)
{
    TfmMNG_STD::showEvent(event);
    // FormShow runs only on the first show. Later shows keep the rows and any unsaved edits.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfmMNG_05::FormShow()
{
    const auto &msg = storeLang().sMSG_ARRAY_COMMON;
    const auto &label = storeLang().sDSP_ARRAY_LABEL;
    // The built-in title stays unless the language has a non-empty label.
    if (!label[DSP_LABEL_SOLD_OUT].isEmpty())
        Label3->setText(label[DSP_LABEL_SOLD_OUT]);
    // Indexes into the common message array for the first four headings.
    const int heads[4] = {94, 60, 80, 95};
    for (int c = 0; c < 4; ++c)
        if (auto *h = GP->findChild<QLabel *>(QStringLiteral("GPHead%1").arg(c)))
            h->setText(msg[size_t(heads[c])]);
    CheckBox1->setChecked(kioskSettings().useJaegoClose);
    CheckBox2->setChecked(kioskSettings().useJaegoReset);
    // Storing the defaults always starts unchecked, so it must be chosen again for each visit.
    CheckBox3->setChecked(false);
    Timer2.start();
}

void TfmMNG_05::Timer2Timer()
{
    Timer2.stop();
    QList<SoldOutItem> items;
    QString error;
    // Whether the defaults are listed follows the reset-at-opening box, not the save-defaults box.
    const bool withDefault = CheckBox2->isChecked();
    if (!loadSoldOutItems(m_db, withDefault, &items, &error)) {
        SetErrorLog(QStringLiteral("sold-out screen: items not read: ") + error);
        DunmoMsg(couldNotReadText(Words::store().word("품절 설정 목록", "the sold-out list"), error), 2);
        // On a failed read the existing rows stay as they were.
        return;
    }
    for (TfrmMNG05_S01 *r : rows)
        delete r;
    rows.clear();
    QWidget *inner = SB->widget();
    for (const SoldOutItem &it : items) {
        // The rows are rebuilt from scratch. Each row's index sets its shade.
        auto *r = new TfrmMNG05_S01(inner, int(rows.size()));
        r->lStockCode->setText(it.stockCode);
        r->lStockName->setText(it.stockName);
        r->lAMOUNT->setText(amountText(it.saleAmt));
        r->lAMOUNT->setProperty("Tag", it.saleAmt);
        r->storedQty = it.qty;
        r->lQTY->setText(soldOutMark(it.qty) ? QStringLiteral("V") : QString());
        r->readDayStock = it.dayStock;
        r->Edit1->setText(QString::number(it.dayStock));
        r->lDayQty->setText(
            withDefault ? QStringLiteral("(%1)").arg(it.hasDefault ? QString::number(it.defaultStock) : QString())
                        : QString());
        // Inserting before the last layout item keeps that trailing item below every row.
        m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, r);
        rows.append(r);
    }
}

void TfmMNG_05::BitBtn1Click()
{
    // Defaults are replaced only when both the reset and the save-defaults boxes are checked.
    const bool replaceDefaults = CheckBox2->isChecked() && CheckBox3->isChecked();
    QList<StockEdit> edits;
    for (TfrmMNG05_S01 *r : rows)
        if (!r->lStockCode->text().isEmpty())
            edits.append(r->edit());
    const auto &msg = storeLang().sMSG_ARRAY_COMMON;
    QString error;
    if (!saveSoldOutItems(m_db, edits, replaceDefaults, Clock::now().toString(QStringLiteral("yyyyMMdd")), &error)) {
        SetErrorLog(QStringLiteral("sold-out save failed: ") + error);
        DunmoMsg(
            msg[DSP_MSG_COMMON_DB_ERROR] + QLatin1Char('\r')
                + couldNotWriteText(Words::store().word("품절·재고 설정", "the sold-out marks and day stock"), error),
            2);
        return;
    }
    for (TfrmMNG05_S01 *r : rows)
        r->lDayQty->setText(replaceDefaults ? QStringLiteral("(%1)").arg(r->Edit1->text()) : QString());
    // Re-reading the stored values into the rows makes the next save compare against what is now
    // stored.
    showStored();
    // The two settings follow only a committed save.
    const SettingValues stock{{QStringLiteral("재고품절"), CheckBox1->isChecked()},
                              {QStringLiteral("재고리셋"), CheckBox2->isChecked()}};
    if (writeKioskSettings(stock, &error))
        applyKioskSettings(stock);
    else
        DunmoMsg(msg[DSP_MSG_COMMON_DB_ERROR] + QLatin1Char('\r') + error, 2);
    if (reloadCatalogue)
        reloadCatalogue();
    if (postCommand)
        postCommand(MainCommand::RefreshSoldOut);
    DunmoMsg(msg[DSP_MSG_COMMON_SAVED], 2);
}

// Reads again without defaults and matches rows by stock code. A row whose code is no longer
// listed keeps its values. A failed read is only logged.
void TfmMNG_05::showStored()
{
    QList<SoldOutItem> items;
    QString error;
    if (!loadSoldOutItems(m_db, false, &items, &error)) {
        SetErrorLog(QStringLiteral("sold-out screen: items not read again: ") + error);
        return;
    }
    QHash<QString, const SoldOutItem *> byCode;
    for (const SoldOutItem &it : items)
        byCode.insert(it.stockCode, &it);
    for (TfrmMNG05_S01 *r : rows) {
        const SoldOutItem *it = byCode.value(r->lStockCode->text());
        if (!it)
            continue;
        r->storedQty = it->qty;
        r->readDayStock = it->dayStock;
        r->lQTY->setText(soldOutMark(it->qty) ? QStringLiteral("V") : QString());
        r->Edit1->setText(QString::number(it->dayStock));
    }
}
