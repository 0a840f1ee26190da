/*
 * Provides the common base of the set-menu dialogs: a full-screen modal frame with the item
 * header, a scrolling grid of option tiles, a list of chosen options and a total. FormShow runs on
 * the first show; a main-screen ResetToStart command closes the dialog with kTimedOut. buildTiles
 * rebuilds the tiles per option group and routes touches to a callback by option index. Chosen
 * options become TfrmMenuSet lines kept in APROD and the layout, found again by their "Hint" and
 * "Tag" properties. The step and topping helpers feed touches into setmenu rule objects and keep
 * the lines in step with them.
 */
#include "ordering/setmenu/SetMenuFrame.h"
#include "access/TouchPart.h"

#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "core/devices/InactivityWatchdog.h"
#include "core/widgets/BlinkingMessage.h"
#include "core/widgets/ScreenWidgets.h"
#include "ordering/TfmMain.h"
#include "cart/CartTotals.h"
#include "ordering/cart/TfrmMenuSet.h"
#include "cart/SetMenuRules.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

// Indexes are 1-based. A group outside validGroup or an index outside 1..cat::kOptions gives an
// empty string, so callers may pass unchecked indexes.
QString optionName(int g, int i, bool english)
{
    const TCatalogue &c = catalogue();
    if (!setmenu::validGroup(g) || i < 1 || i > cat::kOptions)
        return {};
    // an option without an English name keeps its own
    return english && !c.en_SetMenu[g][i].trimmed().isEmpty() ? c.en_SetMenu[g][i] : c.SetMenu[g][i];
}

// In English, the store's guide text n is used when present and not blank; otherwise one of four
// built-in lines for n 1..4, else empty. In Korean, the store's text is used with no built-in
// fallback, and an out-of-range n gives empty.
QString setMenuGuide(int n)
{
    const TKioskSettings &k = kioskSettings();
    if (Words::customer().english()) {
        // the store's English guide texts, else our own
        if (n >= 1 && n < int(k.en_SetMenuString.size()) && !k.en_SetMenuString[size_t(n)].trimmed().isEmpty())
            return k.en_SetMenuString[size_t(n)];
        static const char *const english[] = {"", "Please choose your first item.", "Please choose your second item.",
                                              "Add toppings if you like.", "Check your order and touch [Done]."};
        return n >= 1 && n <= 4 ? QString::fromLatin1(english[n]) : QString();
    }
    const auto &s = k.SetMenuString;
    return n >= 1 && n < int(s.size()) ? s[size_t(n)] : QString();
}

// Maps a release x on the 200-pixel quantity stepper to a step. For example, x 50 gives −1, x 150
// gives +1 and x 100 gives 0. The whole middle from 80 to 120, ends included, does nothing.
int stepperDelta(int x)
{
    return x < 80 ? -1 : x > 120 ? 1 : 0;
}

SetMenuFrame::SetMenuFrame(QWidget *parent)
    : QDialog(parent)
{
    // Covers the 1080×1920 portrait screen from its top-left corner.
    setModal(true);
    move(0, 0);
    setFixedSize(1080, 1920);
    Image1 = new QLabel(this);
    Image1->setGeometry(0, 0, 1080, 1920);
    Image1->setScaledContents(true);
    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setProperty("Hint", QStringLiteral("LOGO"));
    Image2->setGeometry(8, 8, 249, 212);
    Image2->setScaledContents(true);
    auto label = [this](const QRect &r, Qt::Alignment a) {
        auto *l = new QLabel(this);
        l->setGeometry(r);
        l->setAlignment(a);
        return l;
    };
    lStockName = label({312, 26, 760, 71}, Qt::AlignLeft | Qt::AlignVCenter);
    lStockName->setObjectName(QStringLiteral("lStockName"));
    lStockName->setWordWrap(true);
    lQTY = label({384, 122, 57, 71}, Qt::AlignCenter);
    lQTY->setObjectName(QStringLiteral("lQTY"));
    // The Tag property holds the quantity as a number that qty() reads back. Its text and Tag must
    // change together, which showQty does.
    lQTY->setProperty("Tag", 1);
    lAmount = label({576, 122, 496, 71}, Qt::AlignRight | Qt::AlignVCenter);
    lAmount->setObjectName(QStringLiteral("lAmount"));
    lMSG = label({24, 1508, 1048, 56}, Qt::AlignCenter);
    lMSG->setObjectName(QStringLiteral("lMSG"));
    lMSG->setWordWrap(true);
    lTimeOut = label({1024, 1508, 48, 56}, Qt::AlignCenter);
    lTimeOut->hide();
    lTotal = label({848, 1693, 224, 49}, Qt::AlignRight | Qt::AlignVCenter);
    lTotal->setObjectName(QStringLiteral("lTotal"));
    lTotal->setText(QStringLiteral("0"));
    // for the voice: amounts as money, the countdown said once by the watchdog's warning
    lAmount->setProperty("accessWon", true);
    lTotal->setProperty("accessWon", true);
    // each amount said with its caption: the item's price for the count, and with the options
    lAmount->setProperty("accessCaption", shownWord("금액", "Price"));
    lTotal->setProperty("accessCaption", shownWord("합계", "Total"));
    lTimeOut->setProperty("accessSkip", true);
    lMSG->setProperty("accessBlinks", true);
    // the header and the total are read from a step away
    auto font = [](QLabel *l, int px, bool bold) {
        QFont f(settings().ApplicationFontName);
        f.setPixelSize(px);
        f.setBold(bold);
        l->setFont(f);
    };
    font(lStockName, 64, true);
    font(lQTY, 48, true);
    font(lAmount, 48, true);
    font(lTotal, 40, true);
    font(lMSG, 28, true);
    lMSG->setStyleSheet(QStringLiteral("background: #5a4636; color: white;"));
    // SB2 scrolls the option tiles. Its box is not resized by the scroll area; buildTiles sets the
    // box height, and that height decides how far the grid scrolls.
    SB2 = new QScrollArea(this);
    SB2->setGeometry(0, 286, 1080, 1196);
    SB2->setFrameShape(QFrame::NoFrame);
    SB2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SB2Box = new QWidget;
    SB2Box->resize(1060, 1196);
    SB2->setWidget(SB2Box);
    SB2->setStyleSheet(QStringLiteral("background: transparent"));
    // SB holds the chosen-option lines. widgetResizable lets SBBox grow with m_lines, and with
    // both scroll bars off, addOptionLine scrolls it in code.
    SB = new QScrollArea(this);
    SB->setObjectName(QStringLiteral("SB"));
    SB->setGeometry(0, 1580, 699, 340);
    SB->setFrameShape(QFrame::NoFrame);
    SB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SB->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SB->setWidgetResizable(true);
    SBBox = new QWidget;
    SBBox->setObjectName(QStringLiteral("SBBox"));
    SBBox->setStyleSheet(QStringLiteral("#SBBox { background: white; }"));
    SB->setWidget(SBBox);
    m_lines = new QVBoxLayout(SBBox);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(0);
    // AlignTop keeps a few lines together at the top instead of spreading them over the box.
    m_lines->setAlignment(Qt::AlignTop);
    setUpBlinking(Timer1, lMSG, this);
    Timer2.setInterval(100);
    Timer2.setSingleShot(true);
}

bool SetMenuFrame::event(QEvent *e)
{
    // takeMainScreenCommand looks at each event first. When it takes one, the command code goes to
    // AfterFormShow and QDialog never sees that event.
    return takeMainScreenCommand(e, [this](int code) { AfterFormShow(code); }) || QDialog::event(e);
}

void SetMenuFrame::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // m_shown makes FormShow run only on the first show, not each time the dialog is shown again.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void SetMenuFrame::AfterFormShow(int command)
{
    // Every command other than ResetToStart is ignored.
    if (command != MainCommand::ResetToStart)
        return;
    if (m_cleaningText)
        lMSG->setText(QStringLiteral("CLEANING..."));
    // kTimedOut tells the caller the dialog closed through a reset, not through a choice.
    done(kTimedOut);
}

void SetMenuFrame::setBackground(const TSetPicture &korean, const TSetPicture &english)
{
    // The picture follows the customer's current language; a missing picture gives a plain colour
    // instead.
    const QImage img = catalogue().picture(Words::customer().english() ? english : korean);
    // without the picture the plain form stays usable
    if (img.isNull())
        Image1->setStyleSheet(QStringLiteral("background: #f4f1ea"));
    else
        Image1->setPixmap(QPixmap::fromImage(img));
}

void SetMenuFrame::setBackgroundFile(const QString &name)
{
    // The path is "image/" plus the language's picture prefix plus the name.
    const QPixmap p = loadPicture(QStringLiteral("image/") + Words::customer().picturePrefix() + name, objectName());
    if (p.isNull())
        Image1->setStyleSheet(QStringLiteral("background: #f4f1ea"));
    else
        Image1->setPixmap(p);
}

int SetMenuFrame::qty() const
{
    return lQTY->property("Tag").toInt();
}

// An item outside the catalogue's ranges prices at 0, so the amounts fall to 0 instead of reading
// out of range.
double SetMenuFrame::itemPrice() const
{
    const TCatalogue &c = catalogue();
    if (iSelMenuGroup < 1 || iSelMenuGroup > cat::kGroups || iSelMenuNo < 1 || iSelMenuNo > cat::kItems)
        return 0;
    return c.menuAmount[iSelMenuGroup][iSelMenuNo];
}

void SetMenuFrame::openHeader()
{
    const TCatalogue &c = catalogue();
    // The picture and name are set only for a valid item, but the quantity and price below are
    // reset in every case.
    if (iSelMenuGroup >= 1 && iSelMenuGroup <= cat::kGroups && iSelMenuNo >= 1 && iSelMenuNo <= cat::kItems) {
        const QString pic = c.menuimage[iSelMenuGroup][iSelMenuNo];
        // The file is checked first, so a missing picture leaves Image2 as it was.
        if (!pic.isEmpty() && pictureExists(QStringLiteral("GMZ_image/") + pic))
            Image2->setPixmap(loadPicture(QStringLiteral("GMZ_image/") + pic, objectName()));
        const QString english = c.en_menuName[iSelMenuGroup][iSelMenuNo];
        lStockName->setText(Words::customer().english() && !english.trimmed().isEmpty()
                                ? english
                                : c.menuName[iSelMenuGroup][iSelMenuNo]);
    }
    showQty(1);
    lAmount->setText(amountText(qint64(itemPrice())));
}

void SetMenuFrame::showQty(int q)
{
    lQTY->setProperty("Tag", q);
    lQTY->setText(QString::number(q));
    lQTY->setAccessibleName(partWords("수량 %1개", "Quantity %1").arg(q));
}

void SetMenuFrame::showAmounts(int extra)
{
    // For example, qty 2, price 3500 and extra 1000 show 7000 and a total of 8000, while
    // SetOrderAmount keeps only the options' 1000. The conversion to qint64 drops any fraction.
    const qint64 amount = qint64(double(qty()) * itemPrice());
    lAmount->setText(amountText(amount));
    lTotal->setText(amountText(amount + extra));
    SetOrderAmount = extra;
}

void SetMenuFrame::SetMSG(const QString &text, bool blink)
{
    // Timer1 is the timer that setUpBlinking tied to lMSG, so the blink flag is carried out on
    // that label.
    showMessage(lMSG, Timer1, text, blink);
}

QLabel *SetMenuFrame::guideLine(const QRect &r)
{
    auto *l = new QLabel(this);
    l->setGeometry(r);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    QFont f(settings().ApplicationFontName);
    f.setPixelSize(30);
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("background: #5a4636; color: white;"));
    return l;
}

ClickLabel *SetMenuFrame::button(const QRect &r, const QString &picture, const QString &caption)
{
    auto *b = new ClickLabel(this);
    b->setGeometry(r);
    b->setScaledContents(true);
    // An empty picture leaves only the caption, and the accessible name is the caption in either
    // case.
    b->setPicture(picture.isEmpty() ? QPixmap() : loadPicture(picture, objectName()), caption);
    b->setAccessibleName(caption);
    return b;
}

namespace {
class StepperPicture : public ClickLabel
{
public:
    using ClickLabel::ClickLabel;
    std::function<void(int)> onUp;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // A release counts only inside the label, so a touch dragged off the stepper does nothing.
        if (onUp && rect().contains(e->position().toPoint()))
            onUp(int(e->position().x()));
    }
};
} // namespace

ClickLabel *SetMenuFrame::stepper(const QRect &r, const QString &picture, std::function<void(int)> onUp)
{
    auto *b = new StepperPicture(this);
    b->setGeometry(r);
    b->setScaledContents(true);
    b->setPicture(loadPicture(picture, objectName()), QStringLiteral("-        +"));
    b->setProperty("accessSkip", true); // its halves are the stops (qtyStepper)
    b->onUp = std::move(onUp);
    b->setProperty("accessTouch", true); // touched at its two ends: the barrier-free layout keeps it in reach
    return b;
}

ClickLabel *SetMenuFrame::qtyStepper(std::function<void(int)> onUp)
{
    // Placed beside the header. lQTY is raised above it and lets mouse events through, so a touch
    // on the number reaches the stepper.
    ClickLabel *b = stepper({312, 103, 200, 100}, QStringLiteral("image/K_BTN_QTY.png"), std::move(onUp));
    lQTY->raise();
    lQTY->setAttribute(Qt::WA_TransparentForMouseEvents);
    // the halves for the keys and a screen reader (stepperDelta: below 80 minus, above 120 plus)
    auto named = [this](const char *ko, const char *en) {
        return [this, ko, en] { return partWords(ko, en).arg(lQTY->text()); };
    };
    // These parts match the ranges of stepperDelta: 0–80 is minus and 120–200 is plus.
    new TouchPart(b, {0, 0, 80, 100}, named("수량 하나 줄이기, 지금 %1개", "One less, now %1"));
    new TouchPart(b, {120, 0, 80, 100}, named("수량 하나 늘리기, 지금 %1개", "One more, now %1"));
    return b;
}

void SetMenuFrame::clearTiles()
{
    discardChildren(SB2Box);
}

void SetMenuFrame::buildTiles(int g, bool soldOutMarks, bool captionsTouch, const std::function<void(int)> &onTouch,
                              int topShift, bool frames)
{
    // Old tiles are always cleared, so an invalid group leaves the grid empty.
    clearTiles();
    if (!setmenu::validGroup(g))
        return;
    const TCatalogue &c = catalogue();
    const TKioskSettings &k = kioskSettings();
    const bool english = Words::customer().english();
    const int margin = 18;
    int bottom = 0;
    for (int i = 1; i <= cat::kOptions; ++i) {
        // An option with no code is skipped but keeps its grid slot, leaving a gap.
        if (c.SetMenuCode[g][i].isEmpty())
            continue;
        // Five 196-pixel tiles per row with 18-pixel margins. For example, option 7 is col 2, row
        // 1: left 196 + 36 = 232, top 196 + 36 + 8 + topShift = 240 + topShift.
        const int col = (i - 1) % 5 + 1, row = (i - 1) / 5;
        const int left = (col - 1) * 196 + col * margin;
        const int top = row * 196 + (row + 1) * margin + 8 + topShift;
        if (frames) {
            auto *f = new ShapeFrame(SB2Box);
            // The frame reaches 4 pixels past the tile on each side.
            f->setGeometry(left - 4, top - 4, 204, 204);
            f->setColours(colourOf(k.cMenuShapeBrushColor), colourOf(k.cMenuShapeBorderColor), 2);
            setHintTag(f, QStringLiteral("F_SHAPE"), i);
        }
        auto *pic = new ClickLabel(SB2Box);
        pic->setGeometry(left, top, 196, 144);
        pic->setScaledContents(true);
        const QString file = QStringLiteral("GMZ_image/") + c.SetMenuImage[g][i];
        pic->setPicture(!c.SetMenuImage[g][i].isEmpty() && pictureExists(file)
                            ? loadPicture(file, objectName())
                            : loadPicture(QStringLiteral("image/Touch2.png"), objectName()),
                        QString());
        setHintTag(pic, QStringLiteral("F_MENU"), i);
        // The callback gets the 1-based option index i.
        connect(pic, &ClickLabel::clicked, this, [onTouch, i] { onTouch(i); });
        // Stock is checked only when soldOutMarks is set; otherwise the tile shows as available.
        const bool closed = soldOutMarks && setmenu::soldOut(c, g, i, k.useJaegoClose);
        auto *cap = new ClickLabel(SB2Box);
        cap->setGeometry(left + 10, top + 144, 176, 52);
        cap->setAlignment(Qt::AlignCenter);
        cap->setWordWrap(true);
        QString text = optionName(g, i, english);
        if (c.SetMenuAmount[g][i] > 0)
            text += QLatin1Char('\n') + amountText(c.SetMenuAmount[g][i]);
        // A sold-out tile shows the sold-out words in place of its name and price.
        cap->setText(closed ? lang().sMSG_ARRAY[DSP_MSG_SOLDOUT_STRING] : text);
        // read at a glance: 16 points, smaller only as far as a long name needs to fit its box
        QFont f(k.sMenuNameFont);
        // Tries 16, 15, … 12 points and stops at the first size whose wrapped text fits the
        // caption's 52-pixel height. If none fits, the font stays at 12.
        for (int pt = 16; pt >= 12; --pt) {
            f.setPointSize(pt);
            const QRect need = QFontMetrics(f).boundingRect(QRect(0, 0, cap->width(), 1000),
                                                            Qt::AlignCenter | Qt::TextWordWrap, cap->text());
            if (need.height() <= cap->height())
                break;
        }
        cap->setFont(f);
        setHintTag(cap, QStringLiteral("F_MENU"), i);
        // one stop for the keys and a screen reader: the picture, named by its caption (its
        // price as money)
        // a sold-out option is named with its own name: the keys say which one cannot be had
        pic->setAccessibleName(closed ? optionName(g, i, english) + QStringLiteral(", ") + cap->text().simplified()
                               : c.SetMenuAmount[g][i] <= 0
                                   ? cap->text().simplified()
                                   : optionName(g, i, english) + QLatin1Char(' ') + amountText(c.SetMenuAmount[g][i])
                                         + partWords("원", " won"));
        cap->setProperty("accessSkip", true);
        // When captions take no touches, they let mouse events through to the widget beneath them.
        if (captionsTouch)
            connect(cap, &ClickLabel::clicked, this, [onTouch, i] { onTouch(i); });
        else
            cap->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (closed) {
            auto *cover = new QLabel(SB2Box);
            cover->setGeometry(left, top, 196, 196);
            cover->setScaledContents(true);
            cover->setPixmap(loadPicture(QStringLiteral("image/closing.png"), objectName()));
            if (cover->pixmap().isNull())
                cover->setStyleSheet(QStringLiteral("background: rgba(0,0,0,90)"));
            setHintTag(cover, QStringLiteral("F_MENU"), i);
            cover->setProperty("SoldOut", true);
            // a touch on the cover reaches the tile under it, which refuses it with the sold-out words
            cover->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        bottom = top + 196;
    }
    // The box is at least as high as the scroll area, reaching the last tile's bottom plus one
    // margin.
    SB2Box->resize(1060, std::max(bottom + margin, SB2->height()));
    showChildren(SB2Box);
}

TfrmMenuSet *SetMenuFrame::addOptionLine(const QString &hint, const QString &name, int item, int group, int amount,
                                         bool fixed)
{
    auto *line = new TfrmMenuSet(SBBox);
    // Names are numbered by APROD's size at the time the line is added.
    line->setObjectName(QStringLiteral("APROD") + QString::number(APROD.size()));
    line->setProperty("Hint", hint);
    // Hint says what kind of line this is ("F_SET3" for toppings) and Tag holds the option index;
    // optionLine and the topping helpers find lines by these two properties.
    line->setProperty("Tag", item);
    line->SetGroupNo = group;
    line->iAmount = amount;
    line->lMenuName->setText(name);
    // Called after iAmount is set, so the amount shown is the unit price times 1.
    line->setQty(1);
    // A fixed line has no stepper, count or remove key, so nameForVoice leaves out the count.
    if (fixed) {
        line->imClear->hide();
        line->imQTY->hide();
        line->lQTY->hide();
    }
    line->nameForVoice();
    m_lines->addWidget(line);
    APROD.append(line);
    line->show();
    // the box shows five lines: the newest stays in view
    SBBox->adjustSize();
    SB->ensureWidgetVisible(line, 0, 0);
    return line;
}

void SetMenuFrame::removeOptionLine(TfrmMenuSet *line)
{
    // The line is taken out of APROD and the layout before it is discarded, so neither keeps a
    // pointer to it.
    APROD.removeAll(line);
    m_lines->removeWidget(line);
    discardControl(line);
}

void SetMenuFrame::clearOptionLines()
{
    // APROD holds QPointers, so entries already deleted read as null and are skipped.
    for (const auto &l : APROD)
        if (l) {
            m_lines->removeWidget(l);
            discardControl(l.data());
        }
    APROD.clear();
}

// An item below 0 matches any Tag. The first match in the order lines were added is returned, or
// null if none matches.
TfrmMenuSet *SetMenuFrame::optionLine(const QString &hint, int item) const
{
    for (const auto &l : APROD)
        if (l && l->property("Hint").toString() == hint && (item < 0 || l->property("Tag").toInt() == item))
            return l;
    return nullptr;
}

void SetMenuFrame::syncToppingLines(const setmenu::ToppingRules &r)
{
    // Loops over a copy because removeOptionLine changes APROD during the loop.
    for (const auto &l : QList<QPointer<TfrmMenuSet>>(APROD)) {
        if (!l || l->property("Hint").toString() != QLatin1String("F_SET3"))
            continue;
        // For example, a topping counted 2 with iAmount 500 and a set quantity r.qty of 3 shows
        // count 2 and amount 3000. A count of 0 removes the line.
        const int n = r.count(l->property("Tag").toInt());
        if (n <= 0) {
            removeOptionLine(l);
            continue;
        }
        l->setQty(n);
        l->setLineAmount(qint64(l->iAmount) * n * r.qty);
    }
}

TfrmMenuSet *SetMenuFrame::addToppingLine(int g, int i, bool fixed)
{
    const TCatalogue &c = catalogue();
    const QString name = optionName(g, i, Words::customer().english());
    // The shown text carries the price in brackets, such as name plus " ( 500 )"; setOptionName
    // keeps the plain name for the voice.
    TfrmMenuSet *line =
        addOptionLine(QStringLiteral("F_SET3"),
                      name + QStringLiteral(" ( ") + amountText(setmenu::optionAmount(c, g, i)) + QStringLiteral(" )"),
                      i, g, setmenu::optionAmount(c, g, i), fixed);
    line->setOptionName(name);
    return line;
}

QString toppingsFullText()
{
    return shownWord("한 세트에 선택할 수 있는 옵션은 10가지까지입니다.", "Up to 10 options fit one set.");
}

bool SetMenuFrame::toppingTaken(setmenu::ToppingRules::Touch t, bool blink)
{
    // Shows a message for SoldOut and Full. Returns true only for touches the rules took: a new
    // line, a raised count or an unchanged one.
    if (t == setmenu::ToppingRules::SoldOut)
        SetMSG(lang().sMSG_ARRAY[DSP_MSG_SOLDOUT], blink);
    else if (t == setmenu::ToppingRules::Full)
        SetMSG(toppingsFullText(), blink);
    return t == setmenu::ToppingRules::NewLine || t == setmenu::ToppingRules::Raised
           || t == setmenu::ToppingRules::Unchanged;
}

bool SetMenuFrame::takeToppingButton(setmenu::ToppingRules &r, TfrmMenuSet *line)
{
    TimeOutReset();
    // Ignores null lines, non-topping lines and lines with no pending button. The first character
    // of ClickedBtn goes to the rules, then ClickedBtn is cleared so the same press is not taken
    // twice.
    if (!line || line->property("Hint").toString() != QLatin1String("F_SET3") || line->ClickedBtn.isEmpty())
        return false;
    r.lineButton(line->property("Tag").toInt(), line->ClickedBtn.at(0));
    line->ClickedBtn.clear();
    return true;
}

// An empty except updates every line. Otherwise, lines with that Hint keep their amounts.
void SetMenuFrame::showLineAmounts(int q, const QString &except)
{
    for (const auto &l : APROD)
        if (l && (except.isEmpty() || l->property("Hint").toString() != except))
            l->setLineAmount(qint64(l->iAmount) * q);
}

// Returns false when there are no rules, every step is done or the option is sold out. g is set to
// the current step's group only when the touch reaches choose.
bool SetMenuFrame::takeStepChoice(setmenu::StepRules *r, int i, int &g)
{
    TimeOutReset();
    if (!r || r->complete())
        return false;
    if (r->isSoldOut(i)) {
        SetMSG(lang().sMSG_ARRAY[DSP_MSG_SOLDOUT], true);
        return false;
    }
    g = r->currentGroup();
    return r->choose(i);
}

bool SetMenuFrame::stepBack(setmenu::StepRules *r)
{
    TimeOutReset();
    // When there are no rules or they cannot go back, the dialog closes with result 2. Otherwise
    // the newest line, the last step's choice, is removed.
    if (!r || !r->back()) {
        done(2);
        return false;
    }
    if (!APROD.isEmpty())
        removeOptionLine(APROD.last());
    return true;
}
