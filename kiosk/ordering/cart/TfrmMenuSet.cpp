/*
 * Builds one fixed-height option line for a set-menu dialog and turns its touches into a button
 * code for the owner. The count lives in lQTY's "Tag" property: setQty writes it, shows it and
 * works out the line amount from iAmount, and each amount or name change rebuilds the spoken name
 * on lMenuName. A local label subclass passes stepper releases on by position. imQTYMouseUp maps
 * the position to minus or plus, changes the count, stores "-" or "+" in ClickedBtn and calls
 * OnClick. The remove keys store "X" instead.
 */
#include "ordering/cart/TfrmMenuSet.h"

#include "core/settings/Settings.h"
#include "core/widgets/ScreenWidgets.h"
#include "cart/CartTotals.h"
#include "access/TouchPart.h"

#include <QMouseEvent>

namespace {
// Hands on the release's x position rather than a plain click, so one label serves as two buttons.
// It does no bounds check of its own; imQTYMouseUp ignores positions outside both ends.
class StepperLabel : public ClickLabel
{
public:
    using ClickLabel::ClickLabel;
    std::function<void(int)> onUp;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // A release with no handler set does nothing.
        if (onUp)
            onUp(int(e->position().x()));
    }
};
} // namespace

TfrmMenuSet::TfrmMenuSet(QWidget *parent)
    : QFrame(parent)
{
    // stacked in its dialog's layout: a fixed height, never squeezed to nothing
    setFixedHeight(68);
    setMinimumWidth(687);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    QFont f(settings().ApplicationFontName);
    f.setPixelSize(27);

    auto *stepper = new StepperLabel(this);
    stepper->onUp = [this](int x) { imQTYMouseUp(x); };
    imQTY = stepper;
    imQTY->setObjectName(QStringLiteral("imQTY"));
    imQTY->setGeometry(365, 3, 132, 60);
    imQTY->setPicture(QPixmap(), QStringLiteral("-          +"));
    imQTY->setProperty("accessSkip", true); // its halves are the stops

    lMenuName = new QLabel(this);
    lMenuName->setObjectName(QStringLiteral("lMenuName"));
    lMenuName->setGeometry(3, 4, 356, 56);
    lMenuName->setFont(f);
    lQTY = new QLabel(this);
    lQTY->setObjectName(QStringLiteral("lQTY"));
    lQTY->setGeometry(408, 4, 45, 56);
    lQTY->setAlignment(Qt::AlignCenter);
    lQTY->setAttribute(Qt::WA_TransparentForMouseEvents);
    lQTY->setFont(f);
    lQTY->setProperty("accessSkip", true); // said with the option's name
    lAMOUNT = new QLabel(this);
    lAMOUNT->setObjectName(QStringLiteral("lAMOUNT"));
    lAMOUNT->setGeometry(512, 4, 129, 56);
    lAMOUNT->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lAMOUNT->setFont(f);
    lAMOUNT->setProperty("accessSkip", true);
    imClear = new ClickLabel(this);
    imClear->setObjectName(QStringLiteral("imClear"));
    imClear->setGeometry(647, 2, 40, 60);
    imClear->setPicture(QPixmap(), QStringLiteral("X"));
    Image1 = new ClickLabel(this);
    Image1->setGeometry(647, 68, 40, 34);
    connect(imClear, &ClickLabel::clicked, this, &TfrmMenuSet::imClearClick);
    // Both keys lead to the same "X" report.
    connect(Image1, &ClickLabel::clicked, this, &TfrmMenuSet::imClearClick);
    // For the keys and a screen reader: the stepper's halves and the remove key, named with
    // the option (the owner names the line after it is made).
    auto named = [this](const char *ko, const char *en) {
        return [this, ko, en] {
            return QStringLiteral("%1 %2, %3")
                .arg(optionName(), partWords(ko, en), partWords("지금 %1개", "now %1").arg(lQTY->text()));
        };
    };
    // The two parts cover the stepper's 45-pixel ends, the same ranges imQTYMouseUp accepts. The
    // middle 42 pixels (132 − 2 × 45) belong to neither.
    new TouchPart(imQTY, {0, 0, 45, 60}, named("수량 하나 줄이기", "one less"));
    new TouchPart(imQTY, {87, 0, 45, 60}, named("수량 하나 늘리기", "one more"));
    imClear->setProperty("accessSkip", true);
    new TouchPart(imClear, imClear->rect(), [this] { return partWords("%1 빼기", "Remove %1").arg(optionName()); });
    // At this point iAmount is still 0, so the amount shows 0 until the owner sets iAmount and
    // calls setQty again, as addOptionLine does.
    setQty(1);
}

int TfrmMenuSet::qty() const
{
    return lQTY->property("Tag").toInt();
}

void TfrmMenuSet::setQty(int q)
{
    lQTY->setProperty("Tag", q);
    lQTY->setText(QString::number(q));
    // Widened to qint64 before multiplying so a large unit price times the count stays in range;
    // for example, 1500 × 3 gives 4500.
    setLineAmount(qint64(q) * iAmount);
}

void TfrmMenuSet::setLineAmount(qint64 amount)
{
    lAMOUNT->setText(amountText(amount));
    nameForVoice();
}

void TfrmMenuSet::setOptionName(const QString &name)
{
    m_optionName = name;
    nameForVoice();
}

QString TfrmMenuSet::optionName() const
{
    // Falls back to the shown text when no option name was set. Topping lines show their price in
    // brackets and so set a plain name.
    return m_optionName.isEmpty() ? lMenuName->text() : m_optionName;
}

void TfrmMenuSet::nameForVoice()
{
    // "순한맛 ( 0 )" and "0" on the screen are heard as "순한맛, 영 원"
    const QString amount = lAMOUNT->text() + partWords("원", " won");
    // A fixed line hides its count, so only the name and amount are said.
    lMenuName->setAccessibleName(
        lQTY->isHidden()
            ? QStringLiteral("%1, %2").arg(optionName(), amount)
            : QStringLiteral("%1, %2, %3").arg(optionName(), partWords("%1개", "%1").arg(lQTY->text()), amount));
}

void TfrmMenuSet::imClearClick()
{
    ClickedBtn = QStringLiteral("X");
    if (OnClick)
        OnClick(this);
}

void TfrmMenuSet::imQTYMouseUp(int x)
{
    const int w = imQTY->width();
    // With a width of 132: x 10 is minus, x 100 (above 87 and below 132) is plus, and x 60 is
    // neither, so nothing is reported. The ends x 0 and x 45 are also ignored.
    if (x > 0 && x < 45) {
        setQty(qty() - 1);
        ClickedBtn = QStringLiteral("-");
    } else if (x > w - 45 && x < w) {
        // at most 9, and never more than the item has room for
        if (qty() >= qMin(9, maxQty))
            return;
        setQty(qty() + 1);
        ClickedBtn = QStringLiteral("+");
    } else {
        return;
    }
    if (OnClick)
        OnClick(this);
}
