#include "app/AccessHooks.h"

#include "access/AccessMode.h"
#include "access/StartButton.h"
#include "ordering/TfmMain.h"

#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>

namespace {
// The start key's place: the low band, the right end of the message bar (the item grid reaches
// down to the bar, the cart and the pay keys lie under it). The key is as tall as the bar
// allows and as wide as its caption needs; its right edge stays here.
const QRect kStartKey(384, 1505, 312, 62);
constexpr int kGap = 6;
// The least size of the message beside the key: still read at arm's length.
constexpr int kLeastMessagePixels = 18;

// Where the message and the take-out mark stand without the key, and the message's own size.
struct BarHome
{
    QRect mark;
    int messagePixels = 30;
};

// The largest size from the message's own down to the least at which its words, wrapped,
// show whole in the label's room.
int fittedPixels(const QLabel *label, int own)
{
    const QString text = label->text();
    const QRect room = label->contentsRect();
    int px = own;
    for (; px > kLeastMessagePixels; --px) {
        QFont f = label->font();
        f.setPixelSize(px);
        const QRect need = QFontMetrics(f).boundingRect(room, int(label->alignment()) | Qt::TextWordWrap, text);
        if (need.width() <= room.width() && need.height() <= room.height())
            break;
    }
    return px;
}

void setPixels(QLabel *label, int px)
{
    if (label->font().pixelSize() == px)
        return;
    QFont f = label->font();
    f.setPixelSize(px);
    label->setFont(f);
}

// The message bar with the key at its right end: the take-out mark beside the key while it
// shows, the message in the room left, in a smaller size where its words need it. While the
// key is hidden (the mode is on and lays the screen out itself) the bar is left alone; the
// key's hiding puts the bar back as the screen has it without the key (plainBar).
void layOutBar(TfmMain *main, AccessStartButton *key, const BarHome &home)
{
    if (key->isHidden())
        return;
    QLabel *mark = main->lTakeoutMark;
    QLabel *message = main->lMSG;
    mark->move(key->x() - kGap - mark->width(), mark->y());
    const int end = mark->isHidden() ? key->x() : mark->x();
    message->resize(end - kGap - message->x(), message->height());
    setPixels(message, fittedPixels(message, home.messagePixels));
    mark->raise();
    key->raise();
}

void plainBar(TfmMain *main, const BarHome &home)
{
    main->lTakeoutMark->move(home.mark.topLeft());
    setPixels(main->lMSG, home.messagePixels);
    main->showTakeoutMark(); // the message's width as the screen gives it
}
} // namespace

namespace {
// The cart's lines scroll in a box a screen reader can land on: it is named as the voice
// names the cart.
void nameCart(TfmMain *main)
{
    if (main->SB)
        main->SB->setAccessibleName(AccessMode::words("장바구니", "Cart"));
}
} // namespace

void attachAccessMode(TfmMain *main)
{
    AccessMode &mode = accessMode();
    nameCart(main);
    QObject::connect(main, &TfmMain::languageShown, main, [main] {
        nameCart(main);
        accessMode().languageShown();
    });
    const ICart *cart = main->services().cart.get();
    std::shared_ptr<const CartModel> model(main->services().cart, &cart->model);
    QPointer<TfmMain> w = main;
    mode.attach(main, model, [w]() -> qint64 { return w ? w->lTOTAL->property("Tag").toLongLong() : 0; });
    if (!mode.available())
        return;
    BarHome home;
    home.mark = main->lTakeoutMark->geometry();
    home.messagePixels = main->lMSG->font().pixelSize() > 0 ? main->lMSG->font().pixelSize() : 30;
    auto *key = new AccessStartButton(main);
    key->setGeometry(kStartKey);
    key->retranslate();
    key->show();
    layOutBar(main, key, home);
    // Drawn again in the language on view; hidden while the mode is on (the keys run it then).
    QObject::connect(main, &TfmMain::screenReset, key, [main, key, home] {
        accessMode().kioskReset();
        key->retranslate();
        layOutBar(main, key, home);
    });
    QObject::connect(main, &TfmMain::languageShown, key, [main, key, home] {
        key->retranslate();
        layOutBar(main, key, home);
    });
    QObject::connect(main, &TfmMain::messageBarChanged, key, [main, key, home] { layOutBar(main, key, home); });
    QObject::connect(&mode, &AccessMode::changed, key, [main, key, home](bool on) {
        key->setVisible(!on);
        if (on)
            plainBar(main, home); // the mode lays out the screen as it is without the key
        else
            layOutBar(main, key, home);
    });
}

void AccessWatchdogScreens::setCountdown(WatchdogScreen screen, bool visible, int seconds)
{
    m_inner.setCountdown(screen, visible, seconds);
    if (visible)
        accessMode().warnReset(seconds);
}
