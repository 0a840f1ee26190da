// The card, Vorla and prepaid paths of the checkout and the pay button's chooser.
#include "checkout/CheckoutPayPaths.h"

#include "access/AccessMode.h"
#include "checkout/CheckoutCash.h"
#include "checkout/CheckoutOrderStore.h"
#include "checkout/CheckoutOutputs.h"
#include "checkout/CheckoutScreen.h"
#include "checkout/CheckoutSteps.h"
#include "core/text/Common.h"
#include "core/store/DataModule.h"
#include "core/settings/KioskSettings.h"
#include "core/runtime/Log.h"
#include "core/store/OrderRecord.h"
#include "core/widgets/ScreenWidgets.h"
#include "core/devices/VoicePrompt.h"

using namespace checkoutscreen;
using PayKey = TCheckoutScreen::PayKey;

CheckoutPayPaths::CheckoutPayPaths(CheckoutSteps &steps, CashCheckout &cash)
    : m_steps(steps)
    , m_cash(cash)
{
}

const CheckoutWindow &CheckoutPayPaths::window() const
{
    return m_steps.store().window();
}

OrderInProgress &CheckoutPayPaths::order() const
{
    return m_steps.store().order();
}

void CheckoutPayPaths::card(QObject *)
{
    ICheckoutDialogs *dialogs = m_steps.dialogs();
    QWidget *btn = window().payKey(PayKey::Card);
    SetErrorLog(QStringLiteral("CREDIT-Click"));
    enable(btn, false);
    window().devices().PlayVoice(Voice::Touch);
    if (!m_steps.dayOpen(btn) || m_steps.refuseBlocked(btn) || !m_steps.askTakeout(btn))
        return;
    if (!m_steps.startPayment(btn, DSP_MSG_INSERT_CARD))
        return;
    m_steps.showBackdrop();
    order().setPaying(true);
    const int tag = btn ? btn->property("Tag").toInt() : 0;
    const qint64 amount = order().record().ACCEPT_AMT;
    m_steps.afterDialog(m_steps.runDialog([&] { return dialogs && dialogs->payCard(m_steps.listRows(), tag, amount); }),
                        btn);
    order().setPaying(false);
}

void CheckoutPayPaths::vorla(QObject *sender)
{
    ICheckoutDialogs *dialogs = m_steps.dialogs();
    QWidget *btn = window().payKey(PayKey::Vorla);
    SetErrorLog(QStringLiteral("VORLA-Click"));
    enable(btn, false);
    window().devices().PlayVoice(Voice::Touch);
    if (!m_steps.dayOpen(btn) || !m_steps.askTakeout(btn))
        return;
    if (kioskSettings().useETCPayUI && sender && sender == btn) {
        choose(btn);
        return;
    }
    if (m_steps.refuseBlocked(btn))
        return;
    if (!m_steps.startPayment(btn, DSP_MSG_SHOW_QR_OR_PHONE))
        return;
    const TORDER_REC_AMT &rec = order().record();
    VorlaRequest r;
    r.ProdName = m_steps.vorlaProdName();
    r.ProdList = m_steps.vorlaProdList();
    // What is left to pay after points or a coupon, as on the card and cash paths.
    r.GetAmount = rec.ACCEPT_AMT;
    r.iVat = rec.VAT;
    r.svc = rec.SVC;
    r.cNONET = rec.NONET;
    r.MonthDiv = QStringLiteral("00");
    if (rec.ACCEPT_AMT > 50000) {
        QString hint;
        if (!dialogs || !dialogs->askVorlaMonths(rec.ACCEPT_AMT, &hint)) {
            enable(btn);
            m_steps.backdropDown();
            return;
        }
        bool ok = false;
        const int months = CutString_cs(hint, 1).trimmed().toInt(&ok);
        r.MonthDiv = QStringLiteral("%1").arg(ok ? months : 0, 2, 10, QLatin1Char('0'));
    }
    m_steps.showBackdrop();
    order().setPaying(true);
    m_steps.afterDialog(m_steps.runDialog([&] { return dialogs && dialogs->payVorla(r); }), btn);
    order().setPaying(false);
}

void CheckoutPayPaths::prepaid()
{
    ICheckoutDialogs *dialogs = m_steps.dialogs();
    SetErrorLog(QStringLiteral("PAY-PrePhis"));
    if (!m_steps.dayOpen(nullptr) || m_steps.refuseBlocked(nullptr))
        return;
    window().say(QStringLiteral("식권발매-처리중"), false);
    stopInactivity();
    if (!m_steps.store().storeOrder()) {
        m_steps.backdropDown();
        return;
    }
    m_steps.showBackdrop();
    order().setPaying(true);
    const int meals = m_steps.store().cart()->lastTotals().count;
    if (m_steps.runDialog([&] { return dialogs && dialogs->payPrepaid(meals); })) {
        m_steps.sellPrepaid();
    } else {
        m_steps.cancelledDialog(nullptr);
    }
    order().setPaying(false);
}

void CheckoutPayPaths::choose(QObject *sender)
{
    ICheckoutDialogs *dialogs = m_steps.dialogs();
    const CheckoutWindow &screen = window();
    screen.devices().PlayVoice(Voice::Touch);
    if (!screen.get() || m_steps.store().cart()->model.lines().empty())
        return;
    // the key that brought the customer here (Vorla's comes disabled) is given back
    if (m_steps.refuseStoreAway(qobject_cast<QWidget *>(sender)))
        return;
    enable(screen.payKey(PayKey::Choose), false);
    m_steps.showBackdrop();
    const TORDER_REC_AMT &rec = order().record();
    int kind = 0;
    // A cart of the meal-card class ("1", set by its first item) is paid by the prepaid card
    // without the chooser, which offers no such tile.
    if (rec.CurrSplit == QLatin1String("1"))
        kind = 8;
    else if (rec.ACCEPT_AMT <= 0)
        kind = 99;
    else if (dialogs)
        // the chooser's points dialog is a payment dialog too: a use of unknown outcome calls staff
        m_steps.runDialog([&] {
            kind = dialogs->choosePayment(m_steps.listRows());
            return false;
        });
    SetErrorLog(QStringLiteral("PAYMENT kind %1").arg(kind));
    switch (kind) {
    case 0:
        // the chooser the store's absence closed: the order screen says the pause at once
        if (DM && !DM->storeAnswers()) {
            screen.say(TDM::storePausedText(), false);
            m_steps.backdropDown();
        } else {
            screen.hideOverlayIn(3000);
        }
        break;
    case 1:
        m_cash.click(screen.payKey(PayKey::Cash));
        // by keys, a cash payment given up goes back to the choice of how to pay, as the
        // listener heard it: its cancel key is that screen's way back
        if (m_cash.backedOut() && accessMode().on() && screen.get() && dialogs) {
            choose(sender);
            return;
        }
        break;
    case 2:
    case 5:
        if (QWidget *key = screen.payKey(PayKey::Card))
            key->setProperty("Tag", kind);
        card(screen.payKey(PayKey::Card));
        break;
    case 3: vorla(nullptr); break;
    case 8: prepaid(); break;
    case 99: m_cash.click(nullptr); break;
    default: break;
    }
    if (!screen.get())
        return;
    if (sender && sender == screen.payKey(PayKey::Vorla)) {
        enable(screen.payKey(PayKey::Vorla));
    } else {
        enable(screen.payKey(PayKey::Choose));
        enable(screen.payKey(PayKey::Cash), false);
        enable(screen.payKey(PayKey::Card), false);
        enable(screen.payKey(PayKey::Vorla), false);
    }
}
