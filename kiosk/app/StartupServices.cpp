/*
 * Builds the service bundle that the ordering, cart, checkout, manager and pre-order code run on,
 * from the devices and web clients a finished TKioskStartup owns. TKioskDevices passes device and
 * member-service calls on to that startup object, and logs or returns empty when a device or
 * client is absent. kioskMainServices makes one TKioskDevices, the manager screens, and a cart and
 * checkout over the startup's single OrderInProgress, and links them through lambdas. Several of
 * those lambdas hold a raw pointer to the startup, so it must outlive the returned MainServices.
 */
#include "app/StartupServices.h"
#include "core/store/OrderRecord.h"

#include "core/runtime/Log.h"
#include "core/settings/Settings.h"
#include "app/Startup.h"
#include "core/devices/CashLink.h"
#include "core/devices/InactivityWatchdog.h"
#include "core/devices/SerialDevices.h"
#include "core/devices/SerialReplies.h"
#include "core/web/MemberService.h"
#include "core/web/TouchingClient.h"
#include "core/store/DataModule.h"
#include "core/devices/OrderNoticeLink.h"
#include "payment/points/PointRows.h"
#include "payment/TfmCOMPLETE_01.h"
#include "core/web/WebHttpClient.h"
#include "app/CheckoutDialogs.h"
#include "checkout/KioskCheckout.h"
#include "printing/ReceiptBuilder.h"
#include "manager/ManagerEntry.h"
#include "app/ManagerScreens.h"
#include "ordering/TfmMain.h"
#include "ordering/cart/CartController.h"
#include "ordering/setmenu/SetMenuHandler.h"
#include "payment/vorla/VorlaApproval.h"
#include "preorder/PreorderSetMenus.h"
#include "preorder/TfmPREODER.h"

void TKioskDevices::PlayVoice(int n)
{
    m_startup.SoundPlay(n);
}

void TKioskDevices::TimeOutReset()
{
    ::TimeOutReset();
}

void TKioskDevices::TimeOutRestart()
{
    ::TimeOutRestart();
}

void TKioskDevices::stopHighlightTimer()
{
    // The highlight timer may not exist yet; then nothing is stopped.
    if (m_startup.highlight)
        m_startup.highlight->Timer1.stop();
}

void TKioskDevices::restartHighlightTimer()
{
    if (m_startup.highlight)
        m_startup.highlight->restart();
}

void TKioskDevices::clearDevices()
{
    // The cash link is reset only while connected, otherwise the miss is logged; either way the
    // receipt printer is still asked for its status.
    if (m_startup.cash && m_startup.cash->isConnected())
        m_startup.CashReset();
    else
        SetErrorLog(QStringLiteral("CashReset:미연결"));
    if (m_startup.serial)
        m_startup.serial->requestReceiptStatus();
    else
        SetErrorLog(QStringLiteral("영수증:미연결"));
}

idle::ReceiptPrinterState TKioskDevices::receiptPrinter() const
{
    // A snapshot of the four flags of the global REC_PRINT at the time of the call, in the idle
    // screen's own type.
    idle::ReceiptPrinterState p;
    p.NO_PAPER = REC_PRINT.NO_PAPER;
    p.HEAD = REC_PRINT.HEAD;
    p.JAM = REC_PRINT.JAM;
    p.CUT = REC_PRINT.CUT;
    return p;
}

QString TKioskDevices::GetCompNo()
{
    // With no HTTP client there is no request and the company number is empty.
    if (!m_startup.IdHTTP)
        return {};
    // The loader may have taken a new company code since the web settings were filled.
    m_startup.web.C_CODE = settings().C_CODE;
    const QString no = MemberService(*m_startup.IdHTTP, m_startup.web).GetCompNo();
    // Both codes go back to the settings, so they hold what the service returned or left in the
    // web settings.
    settings().COMPNO = m_startup.web.COMPNO;
    settings().C_CODE = m_startup.web.C_CODE;
    return no;
}

bool TKioskDevices::SMS_MSG_Send(const QString &text)
{
    // No HTTP client means no message sent: false.
    if (!m_startup.IdHTTP)
        return false;
    return MemberService(*m_startup.IdHTTP, m_startup.web).SMS_MSG_Send(text);
}

MainServices kioskMainServices(TKioskStartup &startup)
{
    MainServices s;
    // Shared: kept by the MainServices and captured by the screens', set menus' and pre-order's
    // voice lambdas.
    auto devices = std::make_shared<TKioskDevices>(startup);
    s.devices = devices;
    // the highlight timer's tick gives the touched tile its normal frame again
    startup.highlightReset = [] {
        // A live pre-order screen comes first; the main window's tile is cleared only when no
        // pre-order screen is live.
        if (TfmPREODER *p = TfmPREODER::live())
            p->ShapeBorderClear();
        else if (TfmMain *m = fmMain())
            m->ShapeBorderClear();
    };
    auto screens = std::make_shared<TManagerScreens>(startup.serial.get());
    screens->sound = startup.sound.get();
    screens->stopHighlightTimer = [devices] { devices->stopHighlightTimer(); };
    screens->cash = startup.cash.get();
    screens->kitNet = startup.kitNet.get();
    {
        // Each lambda below builds a fresh client over the startup's HTTP client when called, so
        // it uses the web settings as they are at that moment.
        TKioskStartup *st = &startup;
        SaleCancelServices &c = screens->saleCancel;
        c.ASPCouponCancel = [st](const QString &no) { return MemberService(*st->IdHTTP, st->web).ASPCouponCancel(no); };
        c.compNo = [st] {
            // The company number is fetched once and kept in the web settings; later calls return
            // it without a request.
            if (st->web.COMPNO.isEmpty())
                st->web.COMPNO = MemberService(*st->IdHTTP, st->web).GetCompNo();
            return st->web.COMPNO;
        };
        c.m_saves_io_c_v2 = [st](const QString &seq, const QString &ggno, QString &d, QString &t, QString &b) {
            return MemberService(*st->IdHTTP, st->web).m_saves_io_c_v2(seq, ggno, d, t, b);
        };
        c.m_msales_in_c = [st](const QString &ggno, const QString &seq) {
            return MemberService(*st->IdHTTP, st->web).m_msales_in_c(ggno, seq);
        };
        c.T_saves_io_c = [st](const QString &id, QString &d, QString &t, QString &b) {
            return TouchingClient(*st->IdTOUCHING, st->web).T_saves_io_c(id, d, t, b);
        };
        c.PointSaveCancel = [](const SaleRow &r, const SaleDetail &dt, const QString &bal, const QString &d,
                               const QString &t) {
            Q_UNUSED(r);
            return SalePointCancelSave(storeDb(), dt.POINT_APPR_GB, dt.POINT_SEQ_NO, dt.POINT_SAVE_AMT,
                                       dt.POINT_APPR_AMT, dt.MEM_NO, dt.MS_NO, bal, d, t);
        };
        c.sendNotice = [st](const QString &payload) {
            // A notice is dropped without a log when the notice link is absent or not connected.
            if (st->notice && st->notice->isConnected())
                st->notice->sendNotice(payload);
        };
    }
    s.manager = std::make_shared<TManagerEntry>(screens);
    auto setMenus = std::make_shared<SetMenuHandler>();
    setMenus->playVoice = [devices](int n) { devices->PlayVoice(n); };
    // The program's one order in progress: the window, the cart, the checkout and its dialogs
    // share it.
    OrderInProgress &order = startup.order;
    auto cart = std::make_shared<CartController>(order, setMenus);
    // Tax kind of the packing fee, read at start-up when the fee is charged per order.
    if (!TAKEOUT_PREORDER_ADD_AMOUNT_VAT.isEmpty())
        cart->feeVat = TAKEOUT_PREORDER_ADD_AMOUNT_VAT;
    s.cart = cart;
    s.order = &order;
    CheckoutDevices d;
    d.cash = startup.cash.get();
    d.notice = startup.notice.get();
    d.kitNet = startup.kitNet.get();
    d.serial = startup.serial.get();
    d.sound = startup.sound.get();
    auto checkout = std::make_shared<TKioskCheckout>(d, cart, order);
    // The manager screens get the checkout's held cash calls.
    screens->heldCashCalls = checkout->heldCashCalls();
    {
        // Weak pointers keep the screens from holding the checkout alive: once it is gone, sell
        // returns false and papers does nothing.
        std::weak_ptr<TKioskCheckout> co = checkout;
        screens->staffSale.sell = [co] {
            const auto c = co.lock();
            return c && c->sellStaffSettled();
        };
        screens->staffSale.papers = [co](bool print) {
            if (const auto c = co.lock())
                c->finishStaffSale(print);
        };
    }
    auto preorder = std::make_shared<PreorderServices>();
    preorder->devices = devices;
    auto preorderSets = std::make_shared<PreorderSetMenus>();
    preorderSets->playVoice = [devices](int n) { devices->PlayVoice(n); };
    preorder->setMenus = preorderSets;
    // The pre-order prints and pays through the same devices as the checkout.
    preorder->printers = d;
    screens->preorder = preorder;
    auto dialogs = std::make_shared<TCheckoutDialogs>(d.cash, d.serial, d.sound, order);
    checkout->setDialogs(dialogs);
    s.checkout = checkout;
    screens->playVoice = [devices](int n) { devices->PlayVoice(n); };
    // The points screens' clients, shared by every opening.
    std::shared_ptr<MemberService> member;
    std::shared_ptr<TouchingClient> touching;
    // A client stays null when its HTTP client was never made; the PointServices then carry a null
    // pointer for it.
    if (startup.IdHTTP)
        member = std::make_shared<MemberService>(*startup.IdHTTP, startup.web);
    if (startup.IdTOUCHING)
        touching = std::make_shared<TouchingClient>(*startup.IdTOUCHING, startup.web);
    TKioskCheckout *co = checkout.get();
    TKioskStartup *st = &startup;
    // Each call builds a new PointServices, reading the checkout's database and open order as they
    // are at that call, not when the lambda was made.
    auto points = [member, touching, co, st] {
        PointServices p;
        p.member = member.get();
        p.touching = touching.get();
        p.web = &st->web;
        p.db = co->database();
        p.order = co->openOrder();
        p.play = [st](int n) { st->SoundPlay(n); };
        p.storeOrder = [co] { return co->storeOrder(); };
        return p;
    };
    // The completion hand-over shares the main order, the point services and the serial devices.
    checkout->setCompletion(std::make_shared<CompletionHandOver>(order, points, startup.serial.get()));
    dialogs->pointServices = points;
    // The pre-order payment's dialogs pay the pre-order's own order, as the customer's pay hers.
    screens->payDialogsFor = [d, points](OrderInProgress &preorder) {
        auto own = std::make_shared<TCheckoutDialogs>(d.cash, d.serial, d.sound, preorder);
        own->pointServices = points;
        return std::shared_ptr<ICheckoutDialogs>(own);
    };
    return s;
}
