#include "app/AccessHooks.h"

#include "access/AccessMode.h"
#include "access/StartButton.h"
#include "ordering/TfmMain.h"

#include <QLabel>
#include <QScrollArea>

namespace {
// The start key's place: the low band, the right end of the message bar (the item grid reaches
// down to the bar, the cart and the pay keys lie under it).
const QRect kStartKey(384, 1505, 312, 62);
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
    auto *key = new AccessStartButton(main);
    key->setGeometry(kStartKey);
    key->retranslate();
    key->show();
    key->raise();
    // Drawn again in the language on view; hidden while the mode is on (the keys run it then).
    QObject::connect(main, &TfmMain::screenReset, key, [key] {
        accessMode().kioskReset();
        key->retranslate();
    });
    QObject::connect(main, &TfmMain::languageShown, key, [key] {
        key->retranslate();
        key->raise();
    });
    QObject::connect(&mode, &AccessMode::changed, key, [key](bool on) { key->setVisible(!on); });
}

void AccessWatchdogScreens::setCountdown(WatchdogScreen screen, bool visible, int seconds)
{
    m_inner.setCountdown(screen, visible, seconds);
    if (visible)
        accessMode().warnReset(seconds);
}
