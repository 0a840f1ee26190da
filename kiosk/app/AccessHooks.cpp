#include "app/AccessHooks.h"

#include "access/AccessMode.h"
#include "access/StartButton.h"
#include "ordering/TfmMain.h"

#include <QLabel>

namespace {
// The start key's place: the low band, the right end of the message bar (the item grid reaches
// down to the bar, the cart and the pay keys lie under it).
const QRect kStartKey(384, 1505, 312, 62);
} // namespace

void attachAccessMode(TfmMain *main)
{
    AccessMode &mode = accessMode();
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
