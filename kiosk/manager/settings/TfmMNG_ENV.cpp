/*
 * A manager settings screen: it lays out two columns of captioned rows, then a guide-text block, a
 * preview, buttons and an easy-order block, and fills them from the live settings on the first
 * show. Each pick-list row (Choice) keeps its setting's key and a function that produces its list.
 * The chosen code lives in the panel's "Tag" property and its caption in the panel's text, and
 * colour and size panels use "Tag" the same way. Save checks the languages and the easy-order
 * fields, collects every control into key-value pairs, and writes them through writeKioskSettings
 * with the easy-order section in the same KIOSK.ini save. Only then are the values applied to the
 * live settings and derived ones recomputed. Dialogs and editors are reached through replaceable
 * interfaces whose defaults are the Qt dialogs defined at the top.
 */
#include "manager/settings/TfmMNG_ENV.h"

#include "core/settings/IniFile.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/runtime/Paths.h"
#include "core/settings/Settings.h"
#include "manager/FilePlacement.h"
#include "manager/ManagerForm.h"
#include "core/widgets/TfmLIST.h"
#include "core/widgets/ScreenWidgets.h"
#include "core/settings/PointService.h"

#include <QCheckBox>
#include <cmath>
#include <vector>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

// ---- dialogs of the running kiosk

std::optional<QString> ISettingsDialogs::pick(QWidget *owner, const QList<QPair<QString, QString>> &items)
{
    // Shows the captions in a list dialog. The result is the code paired with the chosen caption,
    // or nullopt when the dialog is left without OK.
    TfmLIST list(owner);
    for (const auto &[caption, code] : items)
        list.addItem(caption, code);
    if (list.exec() != TfmLIST::mrOK)
        return std::nullopt;
    return list.sCode;
}

bool ISettingsDialogs::chooseFont(QWidget *owner, QFont *font, QColor *)
{
    bool ok = false;
    // *font is replaced only when the dialog is accepted; otherwise it stays as passed in.
    const QFont chosen = QFontDialog::getFont(&ok, *font, owner);
    if (ok)
        *font = chosen;
    return ok;
}

std::optional<QColor> ISettingsDialogs::chooseColour(QWidget *owner, const QColor &initial)
{
    // QColorDialog returns an invalid colour on cancel, which becomes nullopt here.
    const QColor c = QColorDialog::getColor(initial, owner);
    if (!c.isValid())
        return std::nullopt;
    return c;
}

QString ISettingsDialogs::chooseFile(QWidget *owner, const QString &title, const QString &filter)
{
    // An empty directory argument lets the dialog pick its start folder. An empty result means
    // cancel, which contentClick treats as no change.
    return QFileDialog::getOpenFileName(owner, title, QString(), filter);
}

// A field that shows the name of the last key pressed rather than typed text.
KeyField::KeyField(QWidget *parent)
    : QLineEdit(parent)
{
    setAttribute(Qt::WA_InputMethodEnabled, false); // a key, not a text being composed
    setAlignment(Qt::AlignCenter);
}

// Backspace and Delete clear the field, and a modifier pressed alone is ignored. Any other key is
// shown by the name accessKeyName gives it; a key with no name leaves the field as it was.
void KeyField::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    event->accept(); // Return or Escape here is the key taken, not the dialog's
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        clear();
        return;
    }
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr: return; // a modifier alone names no key
    default: break;
    }
    const QString name = accessKeyName(key);
    if (!name.isEmpty())
        setText(name);
}

namespace {

using Items = QList<QPair<QString, QString>>;

// Layout grid: rows are 42 pixels high and 46 apart, leaving 4 pixels between them. A row's
// control starts kCaptionW + 4 to the right of its caption.
constexpr int kRowH = 42;
constexpr int kStep = 46;
constexpr int kTop = 210; // below the close button
constexpr int kLeftX = 16, kRightX = 548, kCaptionW = 210, kControlW = 306;

// Pairs each caption with the code first + index, optionally cut to count entries, with a count
// above the list's size clamped. For example, captions A, B, C with first 1 give (A,"1"), (B,"2"),
// (C,"3"); with count 2 and first 0 they give (A,"0"), (B,"1").
Items numbered(const QStringList &captions, int count = -1, int first = 0)
{
    Items items;
    const int n = count < 0 ? int(captions.size()) : qMin(count, int(captions.size()));
    for (int i = 0; i < n; ++i)
        items.append({captions[i], QString::number(first + i)});
    return items;
}

// The panel's current code, colour number or size as stored in "Tag"; a panel without that
// property reads as 0.
int tagOfPanel(const QWidget *w)
{
    return w->property("Tag").toInt();
}

// Whole number of a text, or the fallback when it is not one.
int numberOr(const QString &text, int fallback)
{
    // Used wherever a number is read back from a field, so an empty or non-numeric field yields
    // the caller's fallback rather than 0.
    int v = 0;
    return IniFile::parseInteger(text, &v) ? v : fallback;
}

void setFontSize(QWidget *w, int points, bool bold = false)
{
    // Changes size and boldness on a copy of the widget's font and keeps its family.
    QFont f = w->font();
    f.setPointSize(points);
    f.setBold(bold);
    w->setFont(f);
}

// The captions the language tables give the rows, by object name (empty where a table has no
// text: the row keeps its own).
std::vector<std::pair<const char *, QString>> languageCaptions()
{
    // References into the store language tables. captionsFromLanguage skips any entry whose text
    // is blank, so a missing table entry keeps the Korean caption set when the controls were
    // built.
    const auto &msg = storeLang().sMSG_ARRAY_COMMON;
    const auto &label = storeLang().sDSP_ARRAY_LABEL;
    // Two parts joined by a blank, or nothing when either is missing.
    auto join = [](const QString &a, const QString &b) {
        return a.isEmpty() || b.isEmpty() ? QString() : a + QLatin1Char(' ') + b;
    };
    // clang-format off
    return {
        {"Panel9", join(label[DSP_LABEL_GROUP], label[DSP_LABEL_FONT])},
        {"Panel19", join(msg[DSP_MSG_COMMON_ITEM_NAME], label[DSP_LABEL_FONT])},
        {"Panel21", join(msg[DSP_MSG_COMMON_PRICE], label[DSP_LABEL_FONT])},
        {"Panel15", join(label[DSP_LABEL_TILE], label[DSP_LABEL_BACKGROUND])},
        {"Panel17", join(label[DSP_LABEL_TILE], label[DSP_LABEL_BORDER])},
        {"Panel6", label[DSP_LABEL_SCREEN_SIZE]},
        {"Panel8", label[DSP_LABEL_ITEM_GRID]},
        {"Panel61", label[DSP_LABEL_SEAT_CHOICE]},
        {"Panel48", label[DSP_LABEL_ORDER_SCREEN]},
        {"CheckBox1", label[DSP_LABEL_ASK_SEAT_NO]},
        {"Label10", label[DSP_LABEL_CALL_PHONE]},
        {"Panel31", label[DSP_LABEL_CALL_PRINTER]},
        {"Panel33", label[DSP_LABEL_SET_MENU]},
        {"Panel46", label[DSP_LABEL_SET_MENU]},
        {"Panel44", label[DSP_LABEL_CASH_MACHINE]},
        {"Panel47", label[DSP_LABEL_PAPER_CUT]},
        {"Panel51", label[DSP_LABEL_TAKEOUT_CHOICE]},
        {"Panel52", label[DSP_LABEL_PACKING_FEE]},
        {"Panel54", label[DSP_LABEL_MEAL_TICKETS]},
        {"Panel63", label[DSP_LABEL_PAGER]},
        {"capSeatWord", label[DSP_LABEL_SEAT_WORD]},
        {"capStaffCall", msg[DSP_MSG_COMMON_MANAGER_CALL]},
        {"capVorla", msg[DSP_MSG_COMMON_VORLA]},
        {"capPriceHide", label[DSP_LABEL_ZERO_PRICE]},
        {"CheckBox9", label[DSP_LABEL_HIDE]},
        {"capComplete", label[DSP_LABEL_COMPLETION_SCREEN]},
        {"capGroupLock", label[DSP_LABEL_GROUP_HOURS]},
        {"capSumOnly", label[DSP_LABEL_ORDER_LIST]},
        {"CheckBox11", label[DSP_LABEL_TOTALS_ONLY]},
        {"capSimpleHeight", label[DSP_LABEL_SIMPLE_SET_HEIGHT]},
        {"capIdle", label[DSP_LABEL_IDLE_SCREEN]},
        {"capMovie", label[DSP_LABEL_MOVIE]},
        {"capMovieBack", label[DSP_LABEL_MOVIE_BACKGROUND]},
        {"capTicketPrint", label[DSP_LABEL_TICKET_PRINT]},
        {"CheckBox10", label[DSP_LABEL_ONE_PER_ITEM]},
        {"capVorlaIds", label[DSP_LABEL_VORLA_TID]},
        {"BitBtn3", label[DSP_LABEL_FROM_CARD]},
        {"capVorlaQr", label[DSP_LABEL_VORLA_QR]},
        {"CheckBox4", label[DSP_LABEL_NO_CASH_RECEIPT]},
        {"CheckBox3", label[DSP_LABEL_USE]},
        {"CheckBox5", label[DSP_LABEL_USE]},
        {"capEtcPay", label[DSP_LABEL_OTHER_PAYMENTS]},
        {"capLanguages", label[DSP_LABEL_CUSTOMER_LANGUAGES]},
        {"ch_Kor", label[DSP_LABEL_KOREAN]},
        {"rb1", label[DSP_LABEL_KOREAN]},
        {"ch_Eng", label[DSP_LABEL_ENGLISH]},
        {"rb2", label[DSP_LABEL_ENGLISH]},
        {"rb_Kor_def", label[DSP_LABEL_DEFAULT_KOREAN]},
        {"rb_Eng_Def", label[DSP_LABEL_DEFAULT_ENGLISH]},
        {"capPoint", label[DSP_LABEL_POINTS]},
        {"CheckBox12", label[DSP_LABEL_PER_ITEM]},
        {"capPointService", label[DSP_LABEL_POINT_SERVICE]},
        {"capPointType", label[DSP_LABEL_SAVING_METHOD]},
        {"capReceipt", label[DSP_LABEL_RECEIPT]},
        {"capPointKey", label[DSP_LABEL_POINT_KEY]},
        {"CheckBox6", label[DSP_LABEL_BOLD]},
        {"CheckBox7", label[DSP_LABEL_BOLD]},
        {"CheckBox8", label[DSP_LABEL_BOLD]},
    };
    // clang-format on
}

} // namespace

// Null dialog or editor objects are replaced by the base classes, so m_dialogs and m_editors are
// never null. The controls are only built here; they are filled on the first show.
TfmMNG_ENV::TfmMNG_ENV(QWidget *parent, std::shared_ptr<ISettingsDialogs> dialogs,
                       std::shared_ptr<ISettingsEditors> editors)
    : TfmMNG_STD(parent)
    , m_dialogs(dialogs ? std::move(dialogs) : std::make_shared<ISettingsDialogs>())
    , m_editors(editors ? std::move(editors) : std::make_shared<ISettingsEditors>())
{
    setObjectName(QStringLiteral("fmMNG_ENV"));
    Label3->setText(QStringLiteral("환경설정"));
    buildControls();
}

// A linear search by the value panel's object name; null when no row has that name.
TfmMNG_ENV::Choice *TfmMNG_ENV::choice(const QString &panelName)
{
    for (Choice &c : choices)
        if (c.panel->objectName() == panelName)
            return &c;
    return nullptr;
}

// The rows of the two columns: a caption and its control, placed one below the other, and the
// controls the screen is made of.
struct TfmMNG_ENV::Rows
{
    // Running counts of the rows used in each column. buildControls reads the larger count after
    // the column builders to place the guide block below both columns.
    TfmMNG_ENV &w;
    int leftRow = 0, rightRow = 0;

    // Hands out the next slot of a column and advances its counter. For example, the third left
    // row (leftRow 2) sits at (16, 210 + 2 × 46 = 302).
    QPoint place(bool right)
    {
        const int row = right ? rightRow++ : leftRow++;
        return QPoint(right ? kRightX : kLeftX, kTop + row * kStep);
    }
    QLabel *caption(const QString &name, const QPoint &p, const QString &text)
    {
        auto *l = mngform::panel(&w, name, {p.x(), p.y(), kCaptionW, kRowH}, text);
        setFontSize(l, 13, true);
        l->setWordWrap(true);
        return l;
    }
    void smallCaption(const QString &name, const QRect &r, const QString &text)
    {
        auto *l = mngform::panel(&w, name, r, text);
        setFontSize(l, 11, true);
        l->setWordWrap(true);
    }
    ClickLabel *valuePanel(const QString &name, const QRect &r)
    {
        // A white, click-sensitive box. Its style sheet selects only its own object name, so it
        // does not restyle the check boxes later placed inside it.
        auto *p = new ClickLabel(&w);
        p->setObjectName(name);
        p->setGeometry(r);
        p->setAlignment(Qt::AlignCenter);
        p->setStyleSheet(
            QStringLiteral("QLabel#%1 { background:white; color:black; border:1px solid #8a8f99; }").arg(name));
        setFontSize(p, 14);
        return p;
    }
    // The caption of the next row of a column; the rectangle left for its control.
    QRect row(bool right, const QString &captionName, const QString &text)
    {
        // For example, the first right-column row puts its caption at (548, 210) and returns the
        // control rectangle (762, 210, 306, 42).
        const QPoint p = place(right);
        caption(captionName, p, text);
        return QRect(p.x() + kCaptionW + 4, p.y(), kControlW, kRowH);
    }
    // Creates the caption and value panel and appends a Choice. Its click is connected later in
    // buildControls, once every choice exists.
    void addChoice(bool right, const QString &captionName, const QString &text, const QString &name, const QString &key,
                   std::function<Items()> list)
    {
        const QRect r = row(right, captionName, text);
        Choice c;
        c.panel = valuePanel(name, r);
        c.key = key;
        c.list = std::move(list);
        w.choices.append(c);
    }
    QCheckBox *check(const QString &name, const QString &text, const QRect &r)
    {
        // White text with enlarged indicators, again scoped by object name so the setting stays on
        // this box only.
        auto *c = new QCheckBox(text, &w);
        c->setObjectName(name);
        c->setGeometry(r);
        c->setStyleSheet(
            QStringLiteral("QCheckBox#%1 { color:white; } QCheckBox#%1::indicator { width:28px; height:28px; }")
                .arg(name));
        setFontSize(c, 13, true);
        return c;
    }
    QLineEdit *edit(const QString &name, const QRect &r)
    {
        auto *e = new QLineEdit(&w);
        e->setObjectName(name);
        e->setGeometry(r);
        setFontSize(e, 14);
        return e;
    }
    // panelNames and keys: the name, size, colour and bold of the row, in that order
    void fontRow(FontRow &f, const QString &captionName, const QString &text, const QStringList &panelNames,
                 const QString &boxName, const QStringList &keys)
    {
        // Both lists must hold four entries, indexed in the order name, size, colour, bold.
        f.nameKey = keys[0];
        f.sizeKey = keys[1];
        f.colourKey = keys[2];
        f.boldKey = keys[3];
        const QRect r = row(false, captionName, text);
        f.name = valuePanel(panelNames[0], {r.x(), r.y(), 120, kRowH});
        f.size = valuePanel(panelNames[1], {r.x() + 122, r.y(), 50, kRowH});
        f.colour = valuePanel(panelNames[2], {r.x() + 174, r.y(), 46, kRowH});
        f.boldPanel = valuePanel(panelNames[3], {r.x() + 222, r.y(), r.width() - 222, kRowH});
        // The rectangle is given in the bold panel's coordinates, because the box is reparented
        // into that panel on the next line.
        f.bold = check(boxName, QStringLiteral("굵게"), {6, 8, r.width() - 230, kRowH - 16});
        f.bold->setParent(f.boldPanel);
        f.bold->setStyleSheet(QStringLiteral("QCheckBox#%1 { color:black; }").arg(boxName));
        // The colour panel is left out here so that each caller can decide whether it opens the
        // font dialog or the colour dialog. &f refers to a member row of the form, so it lives as
        // long as the connection.
        for (ClickLabel *p : {f.name, f.size, f.boldPanel})
            connect(p, &ClickLabel::clicked, &w, [form = &w, &f] { form->fontClick(f); });
    }
};

// Order matters. The column builders fill choices before their clicks are connected, and the guide
// block's top depends on how many rows both columns used.
void TfmMNG_ENV::buildControls()
{
    Rows rows{*this};
    buildOrderingRows(rows);
    buildPaymentRows(rows);
    buildLanguageAndPointRows(rows);
    // The lambda keeps the index and looks the Choice up at click time. The reference passed on
    // therefore points into the list as it stands then.
    for (int i = 0; i < choices.size(); ++i)
        connect(choices[i].panel, &ClickLabel::clicked, this, [this, i] { choiceClick(choices[i]); });

    // For example, if the right column used 17 rows and the left fewer, guideTop = 210 + 17 × 46 +
    // 6 = 998.
    const int guideTop = kTop + qMax(rows.leftRow, rows.rightRow) * kStep + 6;
    buildGuideRows(rows, guideTop);
    // The guide block is a heading row plus five text rows, six steps in all. The preview and
    // buttons start 8 pixels below it, and the easy-order block 232 pixels below that.
    const int py = guideTop + 6 * kStep + 8;
    buildPreview(py);
    buildButtons(py);
    buildAccessRows(rows, py + 232);
}

// The ordering screen (left column).
void TfmMNG_ENV::buildOrderingRows(Rows &rows)
{
    // The ScreenOption list is cut to its first entry and MenuArray to three, so only those codes
    // can be picked.
    rows.addChoice(false, QStringLiteral("Panel6"), QStringLiteral("스크린사이즈"), QStringLiteral("p1"),
                   QStringLiteral("ScreenOption"), [] { return numbered(optionLists().ScreenOptionArray, 1); });
    rows.addChoice(false, QStringLiteral("Panel8"), QStringLiteral("메뉴배열"), QStringLiteral("Panel3"),
                   QStringLiteral("MenuArray"), [] { return numbered(optionLists().MenuArrayName, 3); });
    rows.fontRow(
        tabs, QStringLiteral("Panel9"), QStringLiteral("메뉴그룹 글꼴"),
        {QStringLiteral("Panel10"), QStringLiteral("Panel12"), QStringLiteral("Panel14"), QStringLiteral("Panel76")},
        QStringLiteral("CheckBox6"),
        {QStringLiteral("sMenuGroupFont"), QStringLiteral("iMenuGroupFontSize"),
         QStringLiteral("cDefMenuGroupFontColor"), QStringLiteral("bMenuGroupFontBold")});
    rows.fontRow(
        names, QStringLiteral("Panel19"), QStringLiteral("상품명 글꼴"),
        {QStringLiteral("Panel20"), QStringLiteral("Panel28"), QStringLiteral("Panel24"), QStringLiteral("Panel77")},
        QStringLiteral("CheckBox7"),
        {QStringLiteral("sMenuNameFont"), QStringLiteral("iMenuNameFontSize"), QStringLiteral("cMenuNameFontColor"),
         QStringLiteral("bMenuNameFontBold")});
    rows.fontRow(
        prices, QStringLiteral("Panel21"), QStringLiteral("금액 글꼴"),
        {QStringLiteral("Panel22"), QStringLiteral("Panel30"), QStringLiteral("Panel26"), QStringLiteral("Panel78")},
        QStringLiteral("CheckBox8"),
        {QStringLiteral("sMenuAmountFont"), QStringLiteral("iMenuAmountFontSize"),
         QStringLiteral("cMenuAmountFontColor"), QStringLiteral("bMenuAmountFontBold")});
    // The item-name and price colour panels open the font dialog of their row.
    connect(names.colour, &ClickLabel::clicked, this, [this] { fontClick(names); });
    connect(prices.colour, &ClickLabel::clicked, this, [this] { fontClick(prices); });
    // Unlike the item-name and price rows, the tab row's colour panel opens the plain colour
    // dialog.
    connect(tabs.colour, &ClickLabel::clicked, this, [this] { colourClick(tabs.colour); });
    QRect r = rows.row(false, QStringLiteral("Panel15"), QStringLiteral("메뉴 배경색"));
    Panel16 = rows.valuePanel(QStringLiteral("Panel16"), r);
    connect(Panel16, &ClickLabel::clicked, this, [this] { colourClick(Panel16); });
    r = rows.row(false, QStringLiteral("Panel17"), QStringLiteral("메뉴 테두리색"));
    Panel18 = rows.valuePanel(QStringLiteral("Panel18"), r);
    connect(Panel18, &ClickLabel::clicked, this, [this] { colourClick(Panel18); });
    r = rows.row(false, QStringLiteral("capPriceHide"), QStringLiteral("0원 금액"));
    CheckBox9 = rows.check(QStringLiteral("CheckBox9"), QStringLiteral("금액숨김"), r);
    r = rows.row(false, QStringLiteral("Panel61"), QStringLiteral("좌석선택"));
    Panel50 = rows.valuePanel(QStringLiteral("Panel50"), r);
    // The box is created in form coordinates and then moved into Panel50, so its rectangle is
    // relative to that panel. A click anywhere on the panel toggles it.
    CheckBox1 = rows.check(QStringLiteral("CheckBox1"), QStringLiteral("좌석번호 입력"), {8, 8, 240, kRowH - 16});
    CheckBox1->setParent(Panel50);
    CheckBox1->setStyleSheet(QStringLiteral("QCheckBox#CheckBox1 { color:black; }"));
    connect(Panel50, &ClickLabel::clicked, this, [this] { CheckBox1->toggle(); });
    Edit1 = rows.edit(QStringLiteral("Edit1"),
                      rows.row(false, QStringLiteral("capSeatWord"), QStringLiteral("좌석표시문구")));
    rows.addChoice(false, QStringLiteral("Panel48"), QStringLiteral("주문화면표시"), QStringLiteral("Panel62"),
                   QStringLiteral("주문화면표시방법"), [] { return numbered(optionLists().ORDER_DISPLAY_TYPE); });
    r = rows.row(false, QStringLiteral("capStaffCall"), QStringLiteral("관리자호출"));
    CheckBox3 = rows.check(QStringLiteral("CheckBox3"), QStringLiteral("호출사용"), r);
    Edit8 = rows.edit(QStringLiteral("Edit8"), rows.row(false, QStringLiteral("Label10"), QStringLiteral("호출전화")));
    // Codes here start at 1: the first printer entry carries code 1.
    rows.addChoice(false, QStringLiteral("Panel31"), QStringLiteral("호출출력"), QStringLiteral("BitBtn5"),
                   QStringLiteral("호출출력번호"), [] { return numbered(optionLists().COMMON_KIT_PRINT, -1, 1); });
    rows.addChoice(false, QStringLiteral("capComplete"), QStringLiteral("영수증/주문완료화면"),
                   QStringLiteral("Panel4"), QStringLiteral("주문완료"),
                   [] { return numbered(optionLists().COMMON_BOOLEAN_TYPE); });
    rows.addChoice(false, QStringLiteral("capGroupLock"), QStringLiteral("메뉴그룹잠금"), QStringLiteral("Panel7"),
                   QStringLiteral("메뉴그룹잠금"), [] { return numbered(optionLists().SetMenuOpenTime); });
    r = rows.row(false, QStringLiteral("capSumOnly"), QStringLiteral("주문목록"));
    CheckBox11 = rows.check(QStringLiteral("CheckBox11"), QStringLiteral("합계만 표시"), r);
    rows.addChoice(false, QStringLiteral("Panel33"), QStringLiteral("세트메뉴"), QStringLiteral("Panel32"),
                   QStringLiteral("SetMenuType"), [] { return numbered(optionLists().SetMenuType); });
    // The codes of this list are the pixel heights themselves, each entry captioned "Pixel".
    // loadChoices and choiceClick therefore show the code, not the caption, for this key.
    rows.addChoice(false, QStringLiteral("capSimpleHeight"), QStringLiteral("심플타입메뉴높이"),
                   QStringLiteral("Panel91"), QStringLiteral("SET_Simple_MenuHeight"), [] {
                       Items items;
                       for (const QString &h : optionLists().COMMON_SETMENU_SIMPLE_HEIGHT)
                           items.append({QStringLiteral("Pixel"), h});
                       return items;
                   });
}

// The idle display, the cash machine, printing, take-out, meal tickets, Vorla and the pager
// (right column).
void TfmMNG_ENV::buildPaymentRows(Rows &rows)
{
    rows.addChoice(true, QStringLiteral("capIdle"), QStringLiteral("대기화면"), QStringLiteral("Panel45"),
                   QStringLiteral("WaitDisplayType"), [] { return numbered(optionLists().WaitDisplayType); });
    pContent1 = rows.valuePanel(QStringLiteral("pContent1"),
                                rows.row(true, QStringLiteral("capMovie"), QStringLiteral("동영상")));
    pContent2 = rows.valuePanel(QStringLiteral("pContent2"),
                                rows.row(true, QStringLiteral("capMovieBack"), QStringLiteral("동영상배경")));
    connect(pContent1, &ClickLabel::clicked, this, [this] { contentClick(pContent1); });
    connect(pContent2, &ClickLabel::clicked, this, [this] { contentClick(pContent2); });
    // Four number fields share one control rectangle, 77 pixels apart; the last one is one pixel
    // wider so that together they fill 306.
    QRect r = rows.row(true, QStringLiteral("capMoviePlace"), QStringLiteral("X / Y / W / H"));
    Edit2 = rows.edit(QStringLiteral("Edit2"), {r.x(), r.y(), 74, kRowH});
    Edit3 = rows.edit(QStringLiteral("Edit3"), {r.x() + 77, r.y(), 74, kRowH});
    Edit4 = rows.edit(QStringLiteral("Edit4"), {r.x() + 154, r.y(), 74, kRowH});
    Edit5 = rows.edit(QStringLiteral("Edit5"), {r.x() + 231, r.y(), 75, kRowH});
    rows.addChoice(true, QStringLiteral("Panel44"), QStringLiteral("현금기"), QStringLiteral("Panel56"),
                   QStringLiteral("CASH_MACHINE_TYPE"), [] { return numbered(optionLists().aCASH_MACHINE_TYPE); });
    rows.addChoice(true, QStringLiteral("Panel47"), QStringLiteral("영수증 컷팅"), QStringLiteral("Panel58"),
                   QStringLiteral("CUT_OPTION"), [] { return numbered(optionLists().CUT_OPTION_TYPE); });
    rows.addChoice(true, QStringLiteral("Panel51"), QStringLiteral("포장선택"), QStringLiteral("Panel60"),
                   QStringLiteral("TAKEOUT_OPTION"), [] { return numbered(optionLists().TAKEOUT_OPTION_TYPE); });
    Edit9 = rows.edit(QStringLiteral("Edit9"), rows.row(true, QStringLiteral("Panel52"), QStringLiteral("포장비")));
    rows.addChoice(true, QStringLiteral("Panel54"), QStringLiteral("식권"), QStringLiteral("Panel64"),
                   QStringLiteral("TICKET_OPTION"), [] { return numbered(optionLists().COMMON_BOOLEAN_TYPE); });
    CheckBox10 = rows.check(QStringLiteral("CheckBox10"), QStringLiteral("식권 수량출력"),
                            rows.row(true, QStringLiteral("capTicketPrint"), QStringLiteral("식권출력")));
    rows.addChoice(true, QStringLiteral("capVorla"), QStringLiteral("VORLA"), QStringLiteral("pVorla"),
                   QStringLiteral("useVORLA"), [] { return numbered(optionLists().COMMON_BOOLEAN_TYPE); });
    r = rows.row(true, QStringLiteral("capVorlaIds"), QStringLiteral("VORLA TID / 사업자"));
    Edit6 = rows.edit(QStringLiteral("Edit6"), {r.x(), r.y(), 100, kRowH});
    Edit7 = rows.edit(QStringLiteral("Edit7"), {r.x() + 102, r.y(), 110, kRowH});
    // Fills the last 92 pixels of the Vorla row. Its click copies the card terminal id and the
    // business number into the two fields beside it.
    BitBtn3 = new QPushButton(QStringLiteral("신용설정 불러오기"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setGeometry(r.x() + 214, r.y(), 92, kRowH);
    setFontSize(BitBtn3, 9, true);
    connect(BitBtn3, &QPushButton::clicked, this, &TfmMNG_ENV::BitBtn3Click);
    r = rows.row(true, QStringLiteral("capVorlaQr"), QStringLiteral("VORLA QR / 현금영수증"));
    CheckBox2 = rows.check(QStringLiteral("CheckBox2"), QStringLiteral("QR"), {r.x(), r.y(), 100, kRowH});
    CheckBox4 =
        rows.check(QStringLiteral("CheckBox4"), QStringLiteral("현금영수증 생략"), {r.x() + 100, r.y(), 206, kRowH});
    r = rows.row(true, QStringLiteral("Panel63"), QStringLiteral("진동벨"));
    CheckBox5 = rows.check(QStringLiteral("CheckBox5"), QStringLiteral("사용"), {r.x(), r.y(), 90, kRowH});
    // The bell port is a Choice built by hand because it shares its row with CheckBox5. It is
    // still connected by buildControls, whose loop runs after all three column builders.
    Choice bell;
    bell.panel = rows.valuePanel(QStringLiteral("Panel75"), {r.x() + 92, r.y(), r.width() - 92, kRowH});
    bell.key = QStringLiteral("BellPort");
    bell.list = [] { return numbered(optionLists().COMMON_SERIAL_PORT); };
    choices.append(bell);
}

// The other payments, the languages and the points (right column, below).
void TfmMNG_ENV::buildLanguageAndPointRows(Rows &rows)
{
    rows.addChoice(true, QStringLiteral("capEtcPay"), QStringLiteral("기타결제버튼"), QStringLiteral("Panel89"),
                   QStringLiteral("useETCPayUI"), [] { return numbered(optionLists().COMMON_BOOLEAN_TYPE); });
    QRect r = rows.row(true, QStringLiteral("capLanguages"), QStringLiteral("주문화면 언어선택"));
    // Room for the English words ("English", "Default English") as well as the Korean ones.
    ch_Kor = rows.check(QStringLiteral("ch_Kor"), QStringLiteral("한글"), {r.x(), r.y(), 92, kRowH});
    ch_Eng = rows.check(QStringLiteral("ch_Eng"), QStringLiteral("영어"), {r.x() + 92, r.y(), 92, kRowH});
    for (QCheckBox *c : {ch_Kor, ch_Eng})
        setFontSize(c, 11, true);
    // The two default-language radio buttons share this parent, so they are exclusive with each
    // other and not with rb1 and rb2.
    auto *defaults = new QWidget(this);
    defaults->setObjectName(QStringLiteral("pDefault"));
    defaults->setGeometry(r.x() + 184, r.y(), 122, kRowH);
    rb_Kor_def = new QRadioButton(QStringLiteral("기본한글"), defaults);
    rb_Kor_def->setObjectName(QStringLiteral("rb_Kor_def"));
    rb_Kor_def->setGeometry(0, 0, 122, kRowH / 2);
    rb_Eng_Def = new QRadioButton(QStringLiteral("기본영어"), defaults);
    rb_Eng_Def->setObjectName(QStringLiteral("rb_Eng_Def"));
    rb_Eng_Def->setGeometry(0, kRowH / 2, 122, kRowH / 2);
    defaults->setStyleSheet(QStringLiteral("QRadioButton { color:white; }"));
    for (QRadioButton *b : {rb_Kor_def, rb_Eng_Def})
        setFontSize(b, 10, true);
    r = rows.row(true, QStringLiteral("capPoint"), QStringLiteral("POINT설정"));
    CheckBox12 = rows.check(QStringLiteral("CheckBox12"), QStringLiteral("상품별 적립"), r);
    // Codes come from COMMON_POINT_GN, paired by index with the captions of COMMON_POINT_GB. Only
    // as many entries as the shorter list holds are offered.
    rows.addChoice(true, QStringLiteral("capPointService"), QStringLiteral("포인트 서비스"), QStringLiteral("Panel83"),
                   QStringLiteral("POINTGB"), [] {
                       Items items;
                       const TOptionLists &l = optionLists();
                       for (int i = 0; i < l.COMMON_POINT_GB.size() && i < l.COMMON_POINT_GN.size(); ++i)
                           items.append({l.COMMON_POINT_GB[i], QString::number(l.COMMON_POINT_GN[i])});
                       return items;
                   });
    rows.addChoice(true, QStringLiteral("capPointType"), QStringLiteral("적립방식"), QStringLiteral("Panel85"),
                   QStringLiteral("POINTTYPE"), [] { return numbered(optionLists().COMMON_POINT_TYPE); });
    rows.addChoice(true, QStringLiteral("capReceipt"), QStringLiteral("영수증발행"), QStringLiteral("Panel86"),
                   QStringLiteral("ReceiptPrn"), [] { return numbered(optionLists().COMMON_RECEIPT_TYPE, 3); });
    Edit13 =
        rows.edit(QStringLiteral("Edit13"), rows.row(true, QStringLiteral("capPointKey"), QStringLiteral("포인트 키")));
    // Dots on view; valuesToSave still writes the typed text.
    Edit13->setEchoMode(QLineEdit::Password); // the points-service key is a secret
}

// The set menus' guide texts in the language chosen (full width).
void TfmMNG_ENV::buildGuideRows(Rows &rows, int guideTop)
{
    rows.caption(QStringLiteral("Panel46"), {kLeftX, guideTop}, QStringLiteral("세트 안내문구"));
    rb1 = new QRadioButton(QStringLiteral("한글"), this);
    rb1->setObjectName(QStringLiteral("rb1"));
    rb1->setGeometry(kLeftX + kCaptionW + 10, guideTop, 140, kRowH);
    rb2 = new QRadioButton(QStringLiteral("영어"), this);
    rb2->setObjectName(QStringLiteral("rb2"));
    rb2->setGeometry(kLeftX + kCaptionW + 160, guideTop, 140, kRowH);
    // The radio button carries the language marker that its click passes to switchGuideLanguage.
    rb2->setProperty("Hint", QStringLiteral("en"));
    for (QRadioButton *b : {rb1, rb2}) {
        b->setStyleSheet(QStringLiteral("QRadioButton#%1 { color:white; }").arg(b->objectName()));
        setFontSize(b, 14, true);
    }
    // A click writes the texts on view under the keys of the language being left and loads the
    // other language's texts; see switchGuideLanguage.
    connect(rb1, &QRadioButton::clicked, this, [this] { switchGuideLanguage(QString()); });
    connect(rb2, &QRadioButton::clicked, this, [this] { switchGuideLanguage(QStringLiteral("en")); });
    // Caption names run Panel34, Panel36 … Panel42 (32 + 2n), and captionsFromLanguage builds the
    // same names to retitle them. Each edit is 1080 − 32 − 210 − 4 = 834 pixels wide.
    for (int n = 1; n <= 5; ++n) {
        const int y = guideTop + n * kStep;
        rows.caption(QStringLiteral("Panel%1").arg(32 + 2 * n), {kLeftX, y}, QStringLiteral("안내문구%1").arg(n));
        edGuide[n] = rows.edit(QStringLiteral("edGuide%1").arg(n),
                               {kLeftX + kCaptionW + 4, y, 1080 - 2 * kLeftX - kCaptionW - 4, kRowH});
    }
}

// A preview of two tabs and two tiles in the fonts and colours chosen.
void TfmMNG_ENV::buildPreview(int py)
{
    // Shape4 is the selected tab's background with Label4 as its text, and Label5 stands alone as
    // an unselected tab. Each tile holds a picture area, a name and a price.
    Shape4 = new QLabel(this);
    Shape4->setObjectName(QStringLiteral("Shape4"));
    Shape4->setGeometry(kLeftX, py, 170, 56);
    Label4 = new QLabel(Shape4);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(0, 0, 170, 56);
    Label4->setAlignment(Qt::AlignCenter);
    Label5 = new QLabel(this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(kLeftX + 176, py, 170, 56);
    Label5->setAlignment(Qt::AlignCenter);
    // The tile's name and price labels are handed back through the pointer arguments, so the
    // form's fields point at them for updatePreview.
    auto tile = [this](const QString &name, int x, int y, QLabel **nameLabel, QLabel **priceLabel, const QString &n1,
                       const QString &n2) {
        auto *s = new ShapeFrame(this);
        s->setObjectName(name);
        s->setGeometry(x, y, 240, 160);
        auto *picture = new QLabel(s);
        picture->setObjectName(name + QStringLiteral("Pic"));
        picture->setGeometry(10, 8, 220, 72);
        picture->setStyleSheet(QStringLiteral("QLabel#%1 { background:#d9c7a7; }").arg(picture->objectName()));
        *nameLabel = new QLabel(s);
        (*nameLabel)->setObjectName(n1);
        (*nameLabel)->setGeometry(6, 82, 228, 38);
        (*nameLabel)->setAlignment(Qt::AlignCenter);
        *priceLabel = new QLabel(s);
        (*priceLabel)->setObjectName(n2);
        (*priceLabel)->setGeometry(6, 120, 228, 36);
        (*priceLabel)->setAlignment(Qt::AlignCenter);
        return s;
    };
    Shape1 = tile(QStringLiteral("Shape1"), kLeftX, py + 62, &Label6, &Label7, QStringLiteral("Label6"),
                  QStringLiteral("Label7"));
    Shape5 = tile(QStringLiteral("Shape5"), kLeftX + 250, py + 62, &Label8, &Label9, QStringLiteral("Label8"),
                  QStringLiteral("Label9"));
}

// The picture editor, the English names and the save.
void TfmMNG_ENV::buildButtons(int py)
{
    // Uses the picture for the store language when its file exists, with the icon 12 pixels
    // smaller than the button; otherwise the button shows a text caption. NoFocus keeps keyboard
    // focus in the fields.
    auto button = [this](const QString &name, const QString &picture, const QString &text, const QRect &r) {
        auto *b = new QPushButton(this);
        b->setObjectName(name);
        b->setGeometry(r);
        b->setFocusPolicy(Qt::NoFocus);
        setFontSize(b, 16, true);
        const QString file = Paths::findFile(pictureInLanguage(picture, storeLanguage()));
        if (QFile::exists(file)) {
            b->setIcon(QIcon(file));
            b->setIconSize(r.size() - QSize(12, 12));
        } else {
            b->setText(text);
        }
        return b;
    };
    BitBtn1 = button(QStringLiteral("BitBtn1"), QStringLiteral("image\\K_BTN_ENV_PIC.bmp"),
                     Words::store().label(DSP_LABEL_PICTURES, "이미지설정"), {560, py, 240, 100});
    BitBtn4 = button(QStringLiteral("BitBtn4"), QStringLiteral("image\\K_BTN_FOREGIN_M.bmp"),
                     Words::store().label(DSP_LABEL_ENGLISH_NAMES, "외국어메뉴"), {820, py, 240, 100});
    BitBtn2 = button(QStringLiteral("BitBtn2"), QStringLiteral("image\\K_BTN_SAVE.bmp"),
                     Words::store().word("저장", "Save"), {700, py + 116, 360, 100});
    // Both editors are opened through m_editors, so a replacement implementation decides what
    // opens.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { m_editors->openPictureEditor(this); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { m_editors->openEnglishNames(this); });
    connect(BitBtn2, &QPushButton::clicked, this, &TfmMNG_ENV::BitBtn2Click);
}

// The barrier-free mode (full width, below the preview): allowed, band and voice on one row,
// then the keypad's keys four to a row.
void TfmMNG_ENV::buildAccessRows(Rows &rows, int ay)
{
    rows.caption(QStringLiteral("capAccess"), {kLeftX, ay}, Words::store().word("쉬운 주문", "Easy order"));
    int x = kLeftX + kCaptionW + 4;
    chAccess = rows.check(QStringLiteral("chAccess"), Words::store().word("사용", "Use"), {x, ay, 100, kRowH});
    x += 104;
    // Each field takes a 150-pixel caption and a 76-pixel edit, then advances x by 240, so the
    // three sit side by side after the check box.
    auto numberField = [&](const QString &captionName, const QString &name, const QString &text) {
        rows.smallCaption(captionName, {x, ay, 150, kRowH}, text);
        QLineEdit *e = rows.edit(name, {x + 154, ay, 76, kRowH});
        e->setAlignment(Qt::AlignCenter);
        x += 240;
        return e;
    };
    edBandTop = numberField(QStringLiteral("capBandTop"), QStringLiteral("edBandTop"),
                            Words::store().word("조작영역 시작\n(0.2~0.6)", "Low band top\n(0.2 to 0.6)"));
    edVoiceSpeed = numberField(QStringLiteral("capVoiceSpeed"), QStringLiteral("edVoiceSpeed"),
                               Words::store().word("음성 속도\n(-100~100)", "Voice speed\n(-100 to 100)"));
    edVoiceVolume = numberField(QStringLiteral("capVoiceVolume"), QStringLiteral("edVoiceVolume"),
                                Words::store().word("음성 크기\n(0~100)", "Voice volume\n(0 to 100)"));
    constexpr int kKeyCellW = 262, kKeyCaptionW = 140;
    // Key i sits in column i % 4 and row 1 + i / 4, counted from the easy-order row. For example,
    // key 5 is in column 1, row 2.
    for (int i = 0; i < TAccessSettings::kKeyCount; ++i) {
        const int cx = kLeftX + (i % 4) * kKeyCellW, cy = ay + (1 + i / 4) * kStep;
        rows.smallCaption(QStringLiteral("capKey%1").arg(i), {cx, cy, kKeyCaptionW, kRowH},
                          Words::store().word("키: ", "Key: ") + accessActionWord(i));
        edKey[i] = new KeyField(this);
        edKey[i]->setObjectName(QStringLiteral("edKey%1").arg(i));
        edKey[i]->setGeometry(cx + kKeyCaptionW + 4, cy, kKeyCellW - kKeyCaptionW - 12, kRowH);
        setFontSize(edKey[i], 14);
    }
    // under the keys: the height above the floor the band's top gives on the mounting set
    lBandHeight = mngform::panel(this, QStringLiteral("lBandHeight"),
                                 {kLeftX, ay + 3 * kStep + kRowH + 2, 4 * kKeyCellW - 8, 36}, QString());
    setFontSize(lBandHeight, 12, true);
    // The height line is recomputed on every change of the band field.
    connect(edBandTop, &QLineEdit::textChanged, this, [this] { showBandHeight(); });
}

// Converts the typed band top into millimetres above the floor, using the mounting figures of the
// access settings. A text that is not a number, or lies outside the allowed range, shows the range
// instead. Figures are printed with English digit grouping, for example 1200 as "1,200".
void TfmMNG_ENV::showBandHeight()
{
    const TAccessSettings &a = accessSettings();
    double band = 0;
    const bool ok = IniFile::parseFloat(edBandTop->text(), &band);
    const QLocale grouped(QLocale::English);
    const QString mounting = Words::store()
                                 .word("화면 아래 끝 바닥에서 %1 mm, 화면 높이 %2 mm",
                                       "screen's lower edge %1 mm above the floor, %2 mm tall")
                                 .arg(grouped.toString(a.ScreenBottomMm), grouped.toString(a.ScreenHeightMm));
    if (!ok || band < kAccessBandTopMin || band > kAccessBandTopMax) {
        lBandHeight->setText(
            Words::store().word("조작영역 시작: 0.2~0.6 (%1)", "Low band top: 0.2 to 0.6 (%1)").arg(mounting));
        return;
    }
    // Rounded to the nearest millimetre.
    const int mm = int(std::lround(accessHeightAboveFloorMm(a, band)));
    lBandHeight->setText(
        Words::store()
            .word("조작영역 시작 %1 = 바닥에서 %2 mm (%3)", "Low band top %1 = %2 mm above the floor (%3)")
            .arg(QString::number(band, 'g', 3), grouped.toString(mm), mounting));
}

// Loading happens on the first show only, guarded by m_shown. A later show keeps what staff typed
// instead of rereading the settings.
void TfmMNG_ENV::showEvent(QShowEvent *event)
{
    TfmMNG_STD::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfmMNG_ENV::setChoice(Choice &c, int code, const QString &caption)
{
    // Tag holds the code that valuesToSave writes.
    c.panel->setProperty("Tag", code);
    c.panel->setText(caption);
    // The set-menu row's caption drops to 12 points when it is longer than 30 characters, so it
    // fits the panel.
    if (c.panel->objectName() == QLatin1String("Panel32"))
        setFontSize(c.panel, caption.size() > 30 ? 12 : 16);
}

void TfmMNG_ENV::FormShow()
{
    // The choice rows come first because they also translate the option lists, and the preview
    // comes last because it reads the font rows' panels.
    loadChoices();
    loadFonts();
    loadFields();
    loadIdleAndLanguageRows();
    loadAccess();
    captionsFromLanguage();
    updatePreview();
}

// The choice rows, each captioned by the list entry of its setting.
void TfmMNG_ENV::loadChoices()
{
    const TKioskSettings &k = kioskSettings();
    const TSettings &s = settings();
    // clang-format off
    const QMap<QString, int> held = {
        {QStringLiteral("ScreenOption"), k.ScreenOption},     {QStringLiteral("MenuArray"), k.MenuArray},
        {QStringLiteral("주문화면표시방법"), k.ORDER_DISPLAY_OPTION}, {QStringLiteral("호출출력번호"), k.CAUTION_CALL_PORTNO},
        {QStringLiteral("주문완료"), k.useCOMPLETE},              {QStringLiteral("메뉴그룹잠금"), k.useMenuGroupOpenTime},
        {QStringLiteral("SetMenuType"), k.useSetMenuType},    {QStringLiteral("SET_Simple_MenuHeight"), k.iSET_Simple_MenuHeight},
        {QStringLiteral("WaitDisplayType"), k.useWaitDisplayType}, {QStringLiteral("CASH_MACHINE_TYPE"), k.CASH_MACHINE_TYPE},
        {QStringLiteral("CUT_OPTION"), k.CUT_OPTION},         {QStringLiteral("TAKEOUT_OPTION"), k.TAKEOUT_OPTION},
        {QStringLiteral("TICKET_OPTION"), k.TICKET_OPTION},   {QStringLiteral("useVORLA"), k.useVorla ? 1 : 0},
        {QStringLiteral("BellPort"), k.Bell_Port},            {QStringLiteral("useETCPayUI"), k.useETCPayUI ? 1 : 0},
        {QStringLiteral("POINTGB"), s.PointGB},               {QStringLiteral("POINTTYPE"), s.POINTTYPE},
        {QStringLiteral("ReceiptPrn"), s.ReceiptPrn},
    };
    // clang-format on
    // The words of the lists in the language on view, before the rows take their captions,
    // so that the rows of an English screen read English from the first opening.
    translateLists();
    // Each row's caption is the text of the list entry whose code equals the held value. A held
    // value missing from the list leaves the caption empty while Tag still keeps the code. For
    // example, MenuArray 2 finds the third entry, whose code is "2".
    for (Choice &c : choices) {
        const int code = held.value(c.key);
        QString caption;
        for (const auto &[text, itemCode] : c.list())
            if (itemCode == QString::number(code))
                caption = c.key == QLatin1String("SET_Simple_MenuHeight") ? itemCode : text;
        // POINTGB and ReceiptPrn take their captions from the language words rather than from the
        // list, overriding any match above. A POINTGB code that is neither −1 nor one of the two
        // services shows no caption.
        if (c.key == QLatin1String("POINTGB"))
            caption = code == -1                       ? Words::store().common(DSP_MSG_COMMON_NOT_USED, "사용안함")
                      : code == PointService::Member   ? Words::store().common(DSP_MSG_COMMON_OWN, "자체")
                      : code == PointService::Touching ? Words::store().common(DSP_MSG_COMMON_TOUCHING, "터칭")
                                                       : QString();
        // Any ReceiptPrn code other than 1, 2 or 3 is captioned as always printing.
        if (c.key == QLatin1String("ReceiptPrn"))
            caption = code == 3   ? Words::store().common(DSP_MSG_COMMON_NO_ORDER_TICKET, "교환권발행안함")
                      : code == 2 ? Words::store().common(DSP_MSG_COMMON_RECEIPT_NEVER, "발행안함")
                      : code == 1 ? Words::store().common(DSP_MSG_COMMON_RECEIPT_ON_REQUEST, "선택형발행")
                                  : Words::store().common(DSP_MSG_COMMON_RECEIPT_ALWAYS, "무조건발행");
        setChoice(c, code, caption);
    }
}

void TfmMNG_ENV::loadFonts()
{
    const TKioskSettings &k = kioskSettings();
    // Size and colour panels keep their numbers in Tag as well as on view. The colour panel shows
    // its colour as its background.
    auto loadFont = [](FontRow &f, const QString &name, int size, int colour, bool bold) {
        f.name->setText(name);
        f.size->setText(QString::number(size));
        f.size->setProperty("Tag", size);
        f.colour->setProperty("Tag", colour);
        f.colour->setStyleSheet(QStringLiteral("QLabel#%1 { background:%2; border:1px solid #8a8f99; }")
                                    .arg(f.colour->objectName(), colourOfSetting(colour).name()));
        f.bold->setChecked(bold);
    };
    loadFont(tabs, k.sMenuGroupFont, k.iMenuGroupFontSize, k.cDefMenuGroupFontColor, k.bMenuGroupFontBold);
    loadFont(names, k.sMenuNameFont, k.iMenuNameFontSize, k.cMenuNameFontColor, k.bMenuNameFontBold);
    loadFont(prices, k.sMenuAmountFont, k.iMenuAmountFontSize, k.cMenuAmountColor, k.bMenuAmountFontBold);
    for (auto [panel, colour] :
         {std::pair{Panel16, k.cMenuShapeBrushColor}, std::pair{Panel18, k.cMenuShapeBorderColor}}) {
        panel->setProperty("Tag", colour);
        panel->setStyleSheet(QStringLiteral("QLabel#%1 { background:%2; border:1px solid #8a8f99; }")
                                 .arg(panel->objectName(), colourOfSetting(colour).name()));
    }
    CheckBox9->setChecked(k.bMenuAmountFontHide);
}

// The check boxes and edits, and the guide texts with the Korean ones on view.
void TfmMNG_ENV::loadFields()
{
    const TKioskSettings &k = kioskSettings();
    const TSettings &s = settings();
    CheckBox1->setChecked(k.useTableNoSel);
    Edit1->setText(k.TableDspName);
    CheckBox3->setChecked(k.CAUTION_CALL);
    Edit8->setText(k.CAUTION_CALL_TEL);
    CheckBox11->setChecked(k.DspSetSumAmount);
    Edit2->setText(QString::number(k.WaitDisplayX));
    Edit3->setText(QString::number(k.WaitDisplayY));
    Edit4->setText(QString::number(k.WaitDisplayW));
    Edit5->setText(QString::number(k.WaitDisplayH));
    // A packing fee of 0 shows an empty field, and saving reads an empty field back as 0 through
    // numberOr.
    Edit9->setText(k.SET_TAKEOUT_AMOUNT == 0 ? QString() : QString::number(k.SET_TAKEOUT_AMOUNT));
    CheckBox10->setChecked(k.TICKET_OPTION_PRINT);
    Edit6->setText(k.VORLATID);
    Edit7->setText(k.VORLAGSNO);
    CheckBox2->setChecked(k.useVORLAQR);
    CheckBox4->setChecked(k.dspCashR);
    CheckBox5->setChecked(k.useBell);
    CheckBox12->setChecked(s.usePointStock);
    Edit13->setText(s.PTermNO);
    // 4: guide texts, Korean on view
    languageMarker.clear();
    rb1->setChecked(true);
    for (int n = 1; n <= 5; ++n)
        edGuide[n]->setText(k.SetMenuString[size_t(n)]);
}

void TfmMNG_ENV::loadIdleAndLanguageRows()
{
    const TKioskSettings &k = kioskSettings();
    // The file names live in the "Hint" property, which is what valuesToSave writes; the text on
    // view may differ. Type 2 shows the picture folder, type 0 shows nothing, and any other type
    // shows the "not set" word for an empty slot.
    pContent1->setProperty("Hint", k.WaitDisplayString[1]);
    pContent2->setProperty("Hint", k.WaitDisplayString[2]);
    pContent1->setText(k.WaitDisplayString[1]);
    pContent2->setText(k.WaitDisplayString[2]);
    if (k.useWaitDisplayType == 2) {
        pContent1->setText(Paths::programFile(QStringLiteral("K_DownLoad/")));
        pContent2->clear();
    } else if (k.useWaitDisplayType == 0) {
        pContent1->clear();
        pContent2->clear();
    } else {
        for (ClickLabel *p : {pContent1, pContent2})
            if (p->property("Hint").toString().isEmpty())
                p->setText(Words::store().label(DSP_LABEL_NOT_SET, "미지정"));
    }
    // 6: languages
    (k.DEFAULT_LANGUAGE == 1 ? rb_Eng_Def : rb_Kor_def)->setChecked(true);
    ch_Kor->setChecked(k.b_KOR);
    ch_Eng->setChecked(k.b_ENG);
}

void TfmMNG_ENV::loadAccess()
{
    const TAccessSettings &a = accessSettings();
    chAccess->setChecked(a.Use);
    // Three significant digits, for example 0.45 stays "0.45". showBandHeight is called directly
    // because setText emits textChanged only when the text differs.
    edBandTop->setText(QString::number(a.BandTop, 'g', 3));
    showBandHeight();
    edVoiceSpeed->setText(QString::number(a.VoiceSpeed));
    edVoiceVolume->setText(QString::number(a.VoiceVolume));
    for (int i = 0; i < TAccessSettings::kKeyCount; ++i)
        edKey[i]->setText(a.Keys[size_t(i)]);
}

// The captions of the language tables, then the list entries in the current language.
void TfmMNG_ENV::captionsFromLanguage()
{
    const auto &msg = storeLang().sMSG_ARRAY_COMMON;
    const auto &label = storeLang().sDSP_ARRAY_LABEL;
    // Skips missing widgets and blank texts, so the Korean captions from build time stay wherever
    // the tables have nothing.
    auto setText = [](QWidget *w, const QString &text) {
        if (!w || text.trimmed().isEmpty())
            return;
        if (auto *l = qobject_cast<QLabel *>(w))
            l->setText(text);
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            b->setText(text);
    };
    setText(Label3, label[DSP_LABEL_SETTINGS]);
    setText(Label4, label[DSP_LABEL_GROUP] + QLatin1Char('1'));
    setText(Label5, label[DSP_LABEL_GROUP] + QLatin1Char('2'));
    // A blank group word would leave just "1" and "2", so the Korean defaults are put back.
    if (label[DSP_LABEL_GROUP].isEmpty()) {
        Label4->setText(QStringLiteral("메뉴그룹1"));
        Label5->setText(QStringLiteral("메뉴그룹2"));
    }
    for (QLabel *l : {Label6, Label8})
        l->setText(msg[DSP_MSG_COMMON_ITEM_NAME].isEmpty() ? QStringLiteral("상품명") : msg[DSP_MSG_COMMON_ITEM_NAME]);
    for (QLabel *l : {Label7, Label9})
        l->setText(label[DSP_LABEL_SAMPLE_PRICE].isEmpty() ? QStringLiteral("4,500원") : label[DSP_LABEL_SAMPLE_PRICE]);
    // findChild searches all descendants by object name, so captions placed inside panels, such as
    // the bold check boxes, are found too.
    for (const auto &[name, text] : languageCaptions())
        setText(findChild<QWidget *>(QString::fromLatin1(name)), text);
    for (int n = 1; n <= 5; ++n)
        if (!label[DSP_LABEL_GUIDE_NO].isEmpty())
            setText(findChild<QWidget *>(QStringLiteral("Panel%1").arg(32 + 2 * n)),
                    label[DSP_LABEL_GUIDE_NO] + QString::number(n));
}

// Overwrites entries of the option lists in place with the store language's words. An entry stays
// as it was when its word is empty or its index lies beyond the list. The lists are changed
// through the reference optionLists() returns, so later readers see the translated words too.
void TfmMNG_ENV::translateLists()
{
    const auto &msg = storeLang().sMSG_ARRAY_COMMON;
    const auto &label = storeLang().sDSP_ARRAY_LABEL;
    TOptionLists &o = optionLists();
    auto replace = [](QStringList &list, int i, const QString &text) {
        if (i < list.size() && !text.isEmpty())
            list[i] = text;
    };
    auto replaceAll = [&](QStringList &list, std::initializer_list<std::pair<int, const QString *>> entries) {
        for (const auto &[i, text] : entries)
            replace(list, i, *text);
    };
    replace(o.aCASH_MACHINE_TYPE, 2, msg[DSP_MSG_COMMON_NOT_USED]);
    // Message indices used in order for the six take-out entries.
    const int takeout[6] = {105, 106, 107, 108, 144, 175};
    for (int i = 0; i < 6; ++i)
        replace(o.TAKEOUT_OPTION_TYPE, i, msg[size_t(takeout[i])]);
    replaceAll(
        o.ORDER_DISPLAY_TYPE,
        {{0, &msg[DSP_MSG_COMMON_ITEMS]}, {1, &msg[DSP_MSG_COMMON_MENU_GROUPS]}, {2, &msg[DSP_MSG_COMMON_RETAIL]}});
    replaceAll(o.COMMON_BOOLEAN_TYPE, {{0, &msg[DSP_MSG_COMMON_NOT_USED]}, {1, &msg[DSP_MSG_COMMON_USED]}});
    replaceAll(o.SetMenuOpenTime, {{0, &msg[DSP_MSG_COMMON_NOT_USED]},
                                   {1, &msg[DSP_MSG_COMMON_BY_GROUP]},
                                   {2, &msg[DSP_MSG_COMMON_BY_ITEM]},
                                   {3, &msg[DSP_MSG_COMMON_GROUP_AND_ITEM]}});
    replaceAll(o.SetMenuType, {{0, &msg[DSP_MSG_COMMON_NOT_USED]},
                               {1, &msg[DSP_MSG_COMMON_TWO_CHOICES_TOPPING]},
                               {2, &msg[DSP_MSG_COMMON_CHOICE]},
                               {3, &msg[DSP_MSG_COMMON_TOPPING]},
                               {4, &msg[DSP_MSG_COMMON_SIMPLE_SET]}});
    replaceAll(
        o.WaitDisplayType,
        {{0, &msg[DSP_MSG_COMMON_NOT_USED]}, {1, &label[DSP_LABEL_MOVIE]}, {2, &msg[DSP_MSG_COMMON_PICTURE_FOLDER]}});
    replace(o.COMMON_SERIAL_PORT, 0, msg[DSP_MSG_COMMON_CHOOSE_PORT]);
    // The three special kitchen printers follow the six numbered ones.
    if (!msg[DSP_MSG_COMMON_SPECIAL].isEmpty())
        for (int i = 6; i < o.COMMON_KIT_PRINT.size(); ++i)
            o.COMMON_KIT_PRINT[i] = msg[DSP_MSG_COMMON_SPECIAL] + QString::number(i - 5);
    replaceAll(o.COMMON_POINT_GB, {{0, &msg[DSP_MSG_COMMON_NOT_USED]}, {2, &msg[DSP_MSG_COMMON_TOUCHING]}});
    replaceAll(o.COMMON_POINT_TYPE, {{0, &msg[DSP_MSG_COMMON_POINT]},
                                     {1, &msg[DSP_MSG_COMMON_STAMP_PER_ITEM]},
                                     {2, &msg[DSP_MSG_COMMON_STAMP_PER_AMOUNT]},
                                     {3, &msg[DSP_MSG_COMMON_STAMP_OVER_AMOUNT]},
                                     {4, &msg[DSP_MSG_COMMON_STAMP_PER_RECEIPT]}});
    replaceAll(o.COMMON_RECEIPT_TYPE, {{0, &msg[DSP_MSG_COMMON_RECEIPT_ALWAYS]},
                                       {1, &msg[DSP_MSG_COMMON_RECEIPT_ON_REQUEST]},
                                       {2, &msg[DSP_MSG_COMMON_RECEIPT_NEVER]},
                                       {3, &msg[DSP_MSG_COMMON_NO_ORDER_TICKET]}});
}

void TfmMNG_ENV::choiceClick(Choice &c)
{
    // The list is produced once and the picked code is matched against that same list. A code not
    // found in it changes nothing.
    const Items items = c.list();
    const std::optional<QString> code = m_dialogs->pick(this, items);
    if (!code)
        return;
    for (const auto &[text, itemCode] : items) {
        if (itemCode == *code) {
            setChoice(c, itemCode.toInt(), c.key == QLatin1String("SET_Simple_MenuHeight") ? itemCode : text);
            afterChoice(c);
            return;
        }
    }
}

// Only the idle-display row has side effects. Switching to the picture folder (2) or to none (0)
// clears both file names in Hint, so they are saved empty; switching to the movie (1) keeps them.
void TfmMNG_ENV::afterChoice(Choice &c)
{
    if (c.key != QLatin1String("WaitDisplayType"))
        return;
    const int type = tagOfPanel(c.panel);
    if (type == 2) {
        pContent1->setText(Paths::programFile(QStringLiteral("K_DownLoad/")));
        pContent2->clear();
    } else if (type == 0) {
        pContent1->clear();
        pContent2->clear();
    } else {
        return;
    }
    pContent1->setProperty("Hint", QString());
    pContent2->setProperty("Hint", QString());
}

void TfmMNG_ENV::fontClick(FontRow &row)
{
    // Seeds the dialog with the row's current face, its size (20 when the field is not a number),
    // its boldness and its colour. On acceptance the face, size and colour are written back to the
    // panels and the preview is refreshed.
    QFont f(row.name->text());
    f.setPointSize(numberOr(row.size->text(), 20));
    f.setBold(row.bold->isChecked());
    QColor colour = colourOfSetting(tagOfPanel(row.colour));
    if (!m_dialogs->chooseFont(this, &f, &colour))
        return;
    const int number = settingOfColour(colour);
    row.colour->setProperty("Tag", number);
    row.colour->setStyleSheet(QStringLiteral("QLabel#%1 { background:%2; border:1px solid #8a8f99; }")
                                  .arg(row.colour->objectName(), colour.name()));
    row.name->setText(f.family());
    row.size->setText(QString::number(f.pointSize()));
    row.size->setProperty("Tag", f.pointSize());
    // Bold only: a bold italic choice is not "bold" for the tiles.
    row.bold->setChecked(f.bold() && !f.italic() && !f.underline() && !f.strikeOut());
    updatePreview();
}

void TfmMNG_ENV::colourClick(ClickLabel *panel)
{
    // The dialog starts at the panel's stored colour. On acceptance the new number goes to Tag,
    // which is what gets saved, and the panel's background is updated.
    const std::optional<QColor> c = m_dialogs->chooseColour(this, colourOfSetting(tagOfPanel(panel)));
    if (!c)
        return;
    panel->setProperty("Tag", settingOfColour(*c));
    panel->setStyleSheet(
        QStringLiteral("QLabel#%1 { background:%2; border:1px solid #8a8f99; }").arg(panel->objectName(), c->name()));
    updatePreview();
}

void TfmMNG_ENV::updatePreview()
{
    // The size is clamped to 6–72 points for the preview only; the saved value is not clamped.
    auto style = [](QLabel *l, const FontRow &row, bool withColour) {
        QFont f(row.name->text());
        f.setPointSize(qBound(6, numberOr(row.size->text(), 20), 72));
        f.setBold(row.bold->isChecked());
        l->setFont(f);
        if (withColour)
            l->setStyleSheet(QStringLiteral("QLabel#%1 { color:%2; background:transparent; }")
                                 .arg(l->objectName(), colourOfSetting(tagOfPanel(row.colour)).name()));
    };
    const TKioskSettings &k = kioskSettings();
    style(Label4, tabs, false);
    style(Label5, tabs, true);
    // The selected tab uses the background colour from the live settings and its text the
    // complement 0xffffff minus it; 0x000000 therefore gives white text. Label4 receives only the
    // row's font, and its colour is set here.
    Shape4->setStyleSheet(
        QStringLiteral("QLabel#Shape4 { background:%1; }").arg(colourOfSetting(k.cSelMenuGroupBackColor).name()));
    Label4->setStyleSheet(QStringLiteral("QLabel#Label4 { color:%1; background:transparent; }")
                              .arg(colourOfSetting(0xffffff - k.cSelMenuGroupBackColor).name()));
    for (QLabel *l : {Label6, Label8})
        style(l, names, true);
    for (QLabel *l : {Label7, Label9})
        style(l, prices, true);
    // The tiles use the background and border colours from the two colour panels' Tag, with a
    // border width of 2.
    for (ShapeFrame *s : {Shape1, Shape5})
        s->setColours(colourOfSetting(tagOfPanel(Panel16)), colourOfSetting(tagOfPanel(Panel18)), 2);
}

void TfmMNG_ENV::contentClick(ClickLabel *panel)
{
    // The first content slot takes a movie and the second a background picture.
    const bool movie = panel == pContent1;
    const QString file = m_dialogs->chooseFile(
        this,
        movie ? Words::store().word("컨텐츠선택", "Choose the content")
              : Words::store().word("동영상배경이미지선택", "Choose the movie background"),
        movie ? QStringLiteral("AVI (*.avi);;MPEG (*.mpg)") : QStringLiteral("JPG (*.jpg);;PNG (*.PNG)"));
    if (file.isEmpty())
        return;
    QString error;
    // Copies the chosen file into the K_DownLoad folder and returns the name it has there. Both
    // Hint, which is what gets saved, and the text on view take that name.
    const QString name = placeFileInFolder(file, Paths::programFile(QStringLiteral("K_DownLoad")), &error);
    if (name.isEmpty()) {
        // The row keeps its former file: a name that is not in the folder would show nothing.
        DunmoMsg(error, 2);
        return;
    }
    panel->setText(name);
    panel->setProperty("Hint", name);
}

QString TfmMNG_ENV::guideKey(int n) const
{
    // For example, n = 2 with marker "en" gives "en_가이드문구2", matching the table's English rows; an
    // empty marker gives "가이드문구2".
    const QString base = QStringLiteral("가이드문구%1").arg(n);
    return languageMarker.isEmpty() ? base : languageMarker + QLatin1Char('_') + base;
}

// Writes the five texts on view to KIOSK.ini under the language being left, then reads the other
// language's five from the file. The write must succeed first; otherwise the radio button is set
// back and the marker is kept.
void TfmMNG_ENV::switchGuideLanguage(const QString &marker)
{
    if (marker == languageMarker)
        return;
    SettingValues leaving;
    for (int n = 1; n <= 5; ++n)
        leaving.append({guideKey(n), edGuide[n]->text()});
    QString error;
    if (!writeKioskSettings(leaving, &error)) {
        // The texts on view stay, so that nothing typed is lost.
        DunmoMsg(error, 2);
        (languageMarker.isEmpty() ? rb1 : rb2)->setChecked(true);
        return;
    }
    languageMarker = marker;
    // Read from the file rather than the live settings, which only take the guide texts on save.
    const IniFile ini(Paths::findFile(QStringLiteral("KIOSK.ini")));
    for (int n = 1; n <= 5; ++n)
        edGuide[n]->setText(ini.readString(KioskIni::SetMenu, guideKey(n)));
}

void TfmMNG_ENV::BitBtn3Click()
{
    // Copies the card terminal id and the business number with its hyphens removed, for example
    // "123-45-67890" becomes "1234567890".
    Edit6->setText(settings().TermNO);
    Edit7->setText(QString(settings().gsNo).remove(QLatin1Char('-')));
}

SettingValues TfmMNG_ENV::valuesToSave() const
{
    // One pair per table key that the screen owns. Every name must be in the key table, or
    // writeKioskSettings refuses the whole list.
    const TKioskSettings &k = kioskSettings();
    SettingValues v;
    for (const Choice &c : choices)
        v.append({c.key, tagOfPanel(c.panel)});
    for (const FontRow *f : {&tabs, &names, &prices}) {
        v.append({f->nameKey, f->name->text()});
        v.append({f->sizeKey, numberOr(f->size->text(), 20)});
        v.append({f->colourKey, tagOfPanel(f->colour)});
        v.append({f->boldKey, f->bold->isChecked()});
    }
    v.append({QStringLiteral("cMenuShapeBrushColor"), tagOfPanel(Panel16)});
    v.append({QStringLiteral("cMenuShapeBorderColor"), tagOfPanel(Panel18)});
    v.append({QStringLiteral("bMenuAmountFontHide"), CheckBox9->isChecked()});
    v.append({QStringLiteral("TableNoSel"), CheckBox1->isChecked()});
    v.append({QStringLiteral("좌석표시문구"), Edit1->text()});
    v.append({QStringLiteral("호출"), CheckBox3->isChecked()});
    v.append({QStringLiteral("호출전화"), Edit8->text()});
    v.append({QStringLiteral("합계표시"), CheckBox11->isChecked()});
    // Saved under the language on view; the other language's texts were written when it was left.
    for (int n = 1; n <= 5; ++n)
        v.append({guideKey(n), edGuide[n]->text()});
    // The Hint properties, not the texts on view, hold the file names.
    v.append({QStringLiteral("컨텐츠1"), pContent1->property("Hint").toString()});
    v.append({QStringLiteral("컨텐츠2"), pContent2->property("Hint").toString()});
    v.append({QStringLiteral("컨텐츠X"), numberOr(Edit2->text(), 0)});
    v.append({QStringLiteral("컨텐츠Y"), numberOr(Edit3->text(), 0)});
    // A size that is not a number is written as the size held, not 0.
    v.append({QStringLiteral("컨텐츠W"), numberOr(Edit4->text(), 1024)});
    v.append({QStringLiteral("컨텐츠H"), numberOr(Edit5->text(), 600)});
    // Thousands separators are removed first, so "1,500" is saved as 1500.
    v.append({QStringLiteral("TAKEOUT_AMOUNT"), numberOr(QString(Edit9->text()).remove(QLatin1Char(',')), 0)});
    v.append({QStringLiteral("TICKET_OPTION_PRINT"), CheckBox10->isChecked()});
    // Not shown on this screen: the held values are written back unchanged.
    v.append({QStringLiteral("용지체크"), k.useRecTrace});
    v.append({QStringLiteral("타임아웃"), k.OrderTimeOut});
    v.append({QStringLiteral("VORLATID"), Edit6->text()});
    v.append({QStringLiteral("VORLAGSNO"), Edit7->text()});
    v.append({QStringLiteral("useVORLAQR"), CheckBox2->isChecked()});
    v.append({QStringLiteral("dspCashR"), CheckBox4->isChecked()});
    v.append({QStringLiteral("useBell"), CheckBox5->isChecked()});
    v.append({QStringLiteral("useKOREAN"), ch_Kor->isChecked()});
    v.append({QStringLiteral("useENGLISH"), ch_Eng->isChecked()});
    // 1 for English, 0 for Korean, matching how loadIdleAndLanguageRows reads DEFAULT_LANGUAGE.
    v.append({QStringLiteral("DEFAULT"), rb_Eng_Def->isChecked() ? 1 : 0});
    v.append({QStringLiteral("useStockPoint"), CheckBox12->isChecked()});
    v.append({QStringLiteral("PTermNo"), Edit13->text()});
    return v;
}

TAccessSettings TfmMNG_ENV::accessToSave(QString *fault) const
{
    // The values the screen does not show (text size, contrast) stay as they are.
    TAccessSettings a = accessSettings();
    a.Use = chAccess->isChecked();
    // A field that is not a number is out of range.
    double band = -1;
    a.BandTop = IniFile::parseFloat(edBandTop->text(), &band) ? band : -1;
    if (!IniFile::parseInteger(edVoiceSpeed->text(), &a.VoiceSpeed))
        a.VoiceSpeed = kAccessVoiceSpeedMax + 1;
    if (!IniFile::parseInteger(edVoiceVolume->text(), &a.VoiceVolume))
        a.VoiceVolume = kAccessVoiceVolumeMax + 1;
    // Keys are trimmed. accessSettingsFault decides which values are refused, and its text, empty
    // when none is, goes to *fault.
    for (int i = 0; i < TAccessSettings::kKeyCount; ++i)
        a.Keys[size_t(i)] = edKey[i]->text().trimmed();
    if (fault)
        *fault = accessSettingsFault(a);
    return a;
}

// Refuses with no language chosen, then refuses on an access fault, then writes both files with
// the access section in the same KIOSK.ini save. Only after a full write are the live settings
// updated. The guide texts of both languages are then reread from the file, because only the
// language on view was among the values. Derived settings are recomputed and the dialog closes
// with OK.
void TfmMNG_ENV::BitBtn2Click()
{
    if (!ch_Kor->isChecked() && !ch_Eng->isChecked()) {
        DunmoMsg(Words::store().common(DSP_MSG_COMMON_CHOOSE_A_LANGUAGE, "언어선택은 한가지 이상이여얗합니다."), 2);
        return;
    }
    QString fault;
    const TAccessSettings access = accessToSave(&fault);
    if (!fault.isEmpty()) {
        DunmoMsg(fault, 2); // nothing is written
        return;
    }
    const SettingValues values = valuesToSave();
    QString error;
    if (!writeKioskSettings(values, &error, [&access](IniFile &ini) { return writeAccessIni(ini, access); })) {
        DunmoMsg(error, 2);
        return;
    }
    applyKioskSettings(values);
    accessSettings() = access;
    TKioskSettings &k = kioskSettings();
    // Only content slots 1 and 2 are edited here; slots 3 to 5 are emptied in the live settings.
    for (int n = 3; n <= 5; ++n)
        k.WaitDisplayString[size_t(n)].clear();
    const IniFile ini(Paths::findFile(QStringLiteral("KIOSK.ini")));
    for (int n = 1; n <= 5; ++n) {
        k.SetMenuString[size_t(n)] = ini.readString(KioskIni::SetMenu, QStringLiteral("가이드문구%1").arg(n));
        k.en_SetMenuString[size_t(n)] = ini.readString(KioskIni::SetMenu, QStringLiteral("en_가이드문구%1").arg(n));
    }
    // applyKioskSettings only stores values, so the derived kiosk and stamp settings are
    // recomputed here from the new ones.
    deriveKioskSettings(k);
    deriveStampSettings(settings());
    done(mrOk);
}
