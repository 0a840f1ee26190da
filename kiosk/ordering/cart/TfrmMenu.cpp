/*
 * One cart line drawn as a frame: name, option text, count, amount, take-out count, a stepper
 * picture and a remove key. The owner fills it with showLine, which skips identical lines and only
 * touches labels whose text changes. eventFilter catches touches on the stepper and the take-out
 * count, records the x position and dispatches to imQTYClick or lTakeoutClick. These update the
 * labels at once, forget the cached line and report "-", "+", "V" or "X" through OnClick with
 * ClickedBtn set. Every change is refused while the order is paying.
 */
#include "ordering/cart/TfrmMenu.h"

#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "core/widgets/ScreenWidgets.h"
#include "core/devices/VoicePrompt.h"
#include "cart/CartModel.h"
#include "cart/CartTotals.h"
#include "core/store/OrderRecord.h"
#include "ordering/cart/CartView.h"
#include "ordering/cart/TfmNumbering.h"
#include "access/TouchPart.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
// Labels ignore the mouse so touches reach the frame and the parts beneath them; lTakeout turns
// this back off.
QLabel *text(QWidget *parent, const char *name, const QRect &r, int pixelSize, Qt::Alignment a)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(r);
    QFont f(settings().ApplicationFontName);
    f.setPixelSize(pixelSize);
    l->setFont(f);
    l->setAlignment(a);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// Stepper artwork: minus, plus and the take-out part, at the places the touch test expects.
QPixmap stepperPicture()
{
    // The picture is drawn once, on first use, and shared by every frame. The minus and plus boxes
    // sit at x 0–45 and 75–120 of the 188-pixel width, matching imQTYClick's test and the
    // TouchPart rectangles.
    static const QPixmap p = [] {
        QPixmap pix(188, 60);
        pix.fill(Qt::white);
        QPainter g(&pix);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(QPen(QColor(0x99, 0x99, 0x99), 2));
        g.drawRoundedRect(QRectF(1, 1, 118, 58), 10, 10);
        g.drawRoundedRect(QRectF(139, 1, 48, 58), 10, 10);
        QFont f;
        f.setPixelSize(36);
        f.setBold(true);
        g.setFont(f);
        g.setPen(Qt::black);
        g.drawText(QRect(0, 0, 45, 60), Qt::AlignCenter, QStringLiteral("-"));
        g.drawText(QRect(75, 0, 45, 60), Qt::AlignCenter, QStringLiteral("+"));
        return pix;
    }();
    return p;
}
} // namespace

TfrmMenu::TfrmMenu(const OrderInProgress &order, QWidget *parent)
    : QFrame(parent)
    , m_order(order)
{
    resize(665, 68);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    imQTY = new ClickLabel(this);
    imQTY->setObjectName(QStringLiteral("imQTY"));
    imQTY->setGeometry(269, 3, 188, 60);
    imQTY->setPicture(stepperPicture());
    imQTY->setMouseTracking(true);
    // The frame filters the stepper's mouse events to learn where on it the touch fell.
    imQTY->installEventFilter(this);
    imQTY->setProperty("accessSkip", true); // its parts are the stops
    setProperty("accessLine", true);        // a removal puts the keys on the next line

    lMenuName = text(this, "lMenuName", {5, 3, 260, 56}, 27, Qt::AlignLeft | Qt::AlignVCenter);
    lMenuName->setWordWrap(true);
    // The option text at 15 points (20 pixels), readable at a glance; its foot stays inside the
    // 68-pixel line.
    lSet = text(this, "lSet", {5, 45, 260, 23}, pixelsOfPoints(15), Qt::AlignLeft | Qt::AlignTop);
    lSet->setWordWrap(true);
    lSetAmount = text(this, "lSetAmount", {463, 45, 136, 23}, pixelsOfPoints(15), Qt::AlignRight | Qt::AlignVCenter);
    lAMOUNT = text(this, "lAMOUNT", {472, 4, 129, 56}, 32, Qt::AlignRight | Qt::AlignVCenter);
    lQTY = text(this, "lQTY", {312, 4, 45, 56}, 32, Qt::AlignCenter);
    lTakeout = text(this, "lTakeout", {408, 27, 45, 33}, 28, Qt::AlignCenter);
    // lTakeout takes mouse events itself, so touching the count opens the take-out entry.
    lTakeout->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    lTakeout->installEventFilter(this);
    for (QLabel *l : {lAMOUNT, lQTY, lTakeout}) {
        QFont f(QStringLiteral("Tahoma"));
        f.setPixelSize(l == lTakeout ? 28 : 32);
        l->setFont(f);
    }
    lTakeout->setText(QStringLiteral("0"));
    // Tag holds the count as a number; the text only shows it.
    lTakeout->setProperty("Tag", 0);

    // A white patch over the take-out count that only listLayout shows.
    Shape6 = new QWidget(this);
    Shape6->setObjectName(QStringLiteral("Shape6"));
    Shape6->setGeometry(403, 1, 62, 64);
    Shape6->setAutoFillBackground(true);
    Shape6->setPalette(pal);
    Shape6->hide();

    imClear = new ClickLabel(this);
    imClear->setObjectName(QStringLiteral("imClear"));
    imClear->setGeometry(607, 9, 50, 50);
    imClear->setPicture(cartPicture(QStringLiteral("image/MENU_DEL.png"), QStringLiteral("TfrmMenu")),
                        QStringLiteral("X"));
    Image1 = new ClickLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(647, 68, 40, 34);
    Image1->hide();
    connect(imClear, &ClickLabel::clicked, this, &TfrmMenu::imClearClick);
    // Image1 starts hidden below the 68-pixel height; both keys remove the line.
    connect(Image1, &ClickLabel::clicked, this, &TfrmMenu::imClearClick);

    // The stepper's parts and the remove key, named with the item for the keys and a screen
    // reader (the pictures alone say nothing).
    auto named = [this](const char *ko, const char *en, QLabel *count) {
        return [this, ko, en, count] {
            return QStringLiteral("%1 %2, %3")
                .arg(lMenuName->text(), partWords(ko, en), partWords("지금 %1개", "now %1").arg(count->text()));
        };
    };
    new TouchPart(imQTY, {0, 0, 45, 60}, named("수량 하나 줄이기", "one less", lQTY));
    new TouchPart(imQTY, {75, 0, 45, 60}, named("수량 하나 늘리기", "one more", lQTY));
    new TouchPart(lTakeout, lTakeout->rect(), named("포장 수량", "take-out count", lTakeout));

    Shape1 = new QWidget(this);
    Shape1->setGeometry(5, 66, 690, 1);
    Shape1->setAutoFillBackground(true);
    QPalette silver = pal;
    silver.setColor(QPalette::Window, QColor(0xc0, 0xc0, 0xc0));
    Shape1->setPalette(silver);
    Shape2 = new QWidget(this);
    Shape2->setAutoFillBackground(true);
    Shape2->setPalette(silver);
    Shape2->hide();
}

namespace {
bool sameLine(const CartLine &a, const CartLine &b)
{
    // Every field the frame shows or stores must match before a redraw is skipped.
    return a.no == b.no && a.Tag == b.Tag && a.Setm == b.Setm && a.qty == b.qty && a.price == b.price
           && a.takeout == b.takeout && a.setAmount == b.setAmount && a.State5 == b.State5 && a.setText == b.setText
           && a.name == b.name && a.enName == b.enName;
}
} // namespace

void TfrmMenu::showLine(const CartLine &line, bool english)
{
    // The set price is added into the amount only for a set line (Setm above 0) with
    // DspSetSumAmount on.
    const bool sumSet = line.Setm > 0 && kioskSettings().DspSetSumAmount;
    // If the line, the language and the sum setting are all unchanged, there is nothing to redraw.
    if (m_shown && m_shown->english == english && m_shown->sumSet == sumSet && sameLine(m_shown->line, line))
        return;
    m_shown = Shown{line, english, sumSet};
    lineNo = line.no;
    Setm = line.Setm;
    State5 = line.State5;
    setObjectName(QStringLiteral("A") + QString::number(line.no));
    setProperty("Tag", line.Tag);
    const QString name = english ? line.enName : line.name;
    if (lMenuName->text() != name)
        lMenuName->setText(name);
    imClear->setAccessibleName(english ? QStringLiteral("Remove %1").arg(name) : QStringLiteral("%1 빼기").arg(name));
    setQty(line.qty);
    // The unit price is kept in Tag so the stepper can recompute the amount without the model.
    lAMOUNT->setProperty("Tag", line.unitPrice());
    // "합계표시": the set's extra price is shown inside the line amount, not beside it
    const QString amount = amountText(line.amount() + (sumSet ? line.setAmount : 0));
    if (lAMOUNT->text() != amount)
        lAMOUNT->setText(amount);
    if (lSet->text() != line.setText)
        lSet->setText(line.setText);
    lSetAmount->setProperty("Tag", line.setAmount);
    const QString extra = line.setAmount > 0 && !sumSet ? QLatin1Char('+') + amountText(line.setAmount) : QString();
    if (lSetAmount->text() != extra)
        lSetAmount->setText(extra);
    lTakeout->setProperty("Tag", line.takeout);
    const QString t = QString::number(line.takeout);
    if (lTakeout->text() != t)
        lTakeout->setText(t);
}

void TfrmMenu::setQty(int qty)
{
    lQTY->setProperty("Tag", qty);
    const QString q = QString::number(qty);
    if (lQTY->text() != q)
        lQTY->setText(q);
}

void TfrmMenu::listLayout()
{
    // Switches to a wider, taller list look; without a parent the frame is 1060 wide.
    resize(parentWidget() ? parentWidget()->width() : 1060, 136);
    QFont f = lMenuName->font();
    f.setPixelSize(pixelsOfPoints(32));
    lMenuName->setFont(f);
    lMenuName->setGeometry(16, 0, 500, 130);
    f.setPixelSize(pixelsOfPoints(40));
    lQTY->setFont(f);
    lQTY->setGeometry(520, 0, 120, 130);
    lAMOUNT->setFont(f);
    lAMOUNT->setGeometry(650, 0, 340, 130);
    imClear->move(1000, 46);
    // The stepper is hidden and Shape6 covers the take-out count, which leaves the name, the
    // count, the amount and the remove key.
    imQTY->hide();
    Shape1->hide();
    Shape2->setGeometry(0, 134, 1060, 2);
    Shape2->show();
    lSet->setGeometry(16, 106, 500, 26);
    Shape6->show();
}

bool TfrmMenu::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == imQTY
        && (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress
            || e->type() == QEvent::MouseButtonRelease)) {
        // While the order is paying, touches on the stepper are swallowed rather than passed on.
        if (m_order.paying())
            return true;
        // Move and press also update mX, so the last position seen before release picks the part.
        mX = int(static_cast<QMouseEvent *>(e)->position().x());
        // A release outside the picture, after dragging off it, does nothing.
        if (e->type() == QEvent::MouseButtonRelease
            && imQTY->rect().contains(static_cast<QMouseEvent *>(e)->position().toPoint())) {
            imQTYClick();
            return true;
        }
    } else if (watched == lTakeout && e->type() == QEvent::MouseButtonRelease) {
        lTakeoutClick();
        return true;
    }
    return QFrame::eventFilter(watched, e);
}

void TfrmMenu::report(const QString &button)
{
    // ClickedBtn is set before the callback so the owner can read which key was pressed.
    ClickedBtn = button;
    if (OnClick)
        OnClick(this);
}

void TfrmMenu::imClearClick()
{
    if (m_order.paying())
        return;
    report(QStringLiteral("X"));
}

void TfrmMenu::imQTYClick()
{
    if (m_order.paying())
        return;
    m_shown.reset(); // the stepper writes the frame before the owner has changed the line
    const int w = imQTY->width();
    const int x = mX;
    const int qty = lQTY->property("Tag").toInt();
    // On the 188-pixel stepper, minus covers x 1–44, plus 76–119 and take-out 139–187; a touch
    // between parts plays nothing and changes nothing.
    const bool minus = x > 0 && x<45, plus = x> w - 113 && x<w - 68, takeout = x> w - 50 && x < w;
    if ((minus || plus || takeout) && playVoice)
        playVoice(Voice::Touch);
    if (minus) {
        // OldQty keeps the count from before the step.
        OldQty = qty;
        setQty(qty - 1);
        // The take-out count never exceeds the count: with 3 taken out of 3, minus leaves 2 and 2.
        if (qty - 1 < lTakeout->property("Tag").toInt()) {
            lTakeout->setProperty("Tag", qty - 1);
            lTakeout->setText(QString::number(qty - 1));
        }
        // qint64 keeps a large count times unit price from overflowing int.
        lAMOUNT->setText(amountText(qint64(qty - 1) * lAMOUNT->property("Tag").toInt()));
        report(QStringLiteral("-"));
    } else if (plus) {
        OldQty = qty;
        setQty(qty + 1);
        lAMOUNT->setText(amountText(qint64(qty + 1) * lAMOUNT->property("Tag").toInt()));
        report(QStringLiteral("+"));
    } else if (takeout) {
        lTakeoutClick();
    }
}

void TfrmMenu::lTakeoutClick()
{
    if (m_order.paying())
        return;
    // The cached line is dropped, as in imQTYClick, because the take-out label may be changed here
    // before the owner acts.
    m_shown.reset();
    QString number;
    // An askTakeout supplied by the owner replaces the built-in keypad.
    if (askTakeout) {
        number = askTakeout(this);
    } else {
        TfmNumbering pad(this);
        QWidget *top = window();
        const QPoint at = mapTo(top, imQTY->pos());
        // The pad opens in screen coordinates at the stepper's x, 1240 pixels below the frame's
        // top.
        pad.move(top->mapToGlobal(QPoint(at.x(), y() + 1240)));
        pad.Label1->setText(lQTY->text() + lang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_EA]);
        pad.Label1->show();
        // The limit is the line's count, so a single digit up to it answers: with a count of 2,
        // "3" is ignored and "2" sets two for take-out.
        pad.setLimit(lQTY->property("Tag").toInt());
        if (pad.exec() == 1)
            number = pad.sNumber;
    }
    // A cancelled or empty answer leaves the count as it was, and a non-number becomes 0; "V" is
    // reported either way.
    if (!number.isEmpty()) {
        bool ok = false;
        const int n = number.toInt(&ok);
        lTakeout->setProperty("Tag", ok ? n : 0);
        lTakeout->setText(QString::number(ok ? n : 0));
    }
    report(QStringLiteral("V"));
}
