// The card, Vorla, prepaid and pay-button paths of the checkout, the completion without a
// dialog, and the steps every path shares.
#include "checkout/KioskCheckout.h"

#include "sale/CartRows.h"
#include "checkout/CheckoutOutputs.h"
#include "checkout/CheckoutScreen.h"
#include "core/store/BusinessDay.h"
#include "core/text/Common.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "core/devices/InactivityWatchdog.h"
#include "core/widgets/ScreenWidgets.h"
#include "core/devices/VoicePrompt.h"
#include "checkout/CheckoutScreen.h"

#include <exception>

namespace {

using namespace checkoutscreen;

const QString kUseAboveOrderText =
    QStringLiteral("사용하신 포인트/쿠폰 금액이 주문금액보다 큽니다. 이전 버튼으로 사용을 취소한 뒤 다시 결제하세요.");

QWidget *button(ClickLabel *TCheckoutScreen::*which)
{
    TCheckoutScreen *w = checkoutScreen();
    return w ? w->*which : nullptr;
}

// The languages go back to the default after a sale; a failure there stops nothing.
void languageBack()
{
    if (!kioskSettings().MULTI_LANGUAGE)
        return;
    try {
        if (TCheckoutScreen *w = checkoutScreen())
            w->LaguageReload();
    } catch (const std::exception &e) {
        SetErrorLog(QStringLiteral("LaguageReload: ") + QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

QList<CheckoutListRow> TKioskCheckout::listRows() const
{
    QList<CheckoutListRow> rows;
    // the customer reads the lines in the language on view (English names where the store has them)
    const bool en = kioskSettings().CURRENT_LANGUAGE == 1;
    for (const CartLine &l : m_cart->model.lines())
        rows << CheckoutListRow{en && !l.enName.trimmed().isEmpty() ? l.enName : l.name, l.setText, l.qty,
                                qint64(l.setAmount) + l.amount()};
    return rows;
}

QString TKioskCheckout::vorlaProdName() const
{
    const auto &lines = m_cart->model.lines();
    if (lines.empty())
        return {};
    QString name = lines.front().name.trimmed();
    if (lines.size() > 1)
        name += QStringLiteral(" 외 ") + QString::number(lines.size() - 1) + QStringLiteral("건");
    return name;
}

QString TKioskCheckout::vorlaProdList() const
{
    const TCatalogue &c = catalogue();
    const bool listMode = kioskSettings().KIOSK_Sale_TYPE != 0;
    const QChar sep(0x01);
    QStringList items;
    for (const CartLine &l : m_cart->model.lines()) {
        cartrows::LineItem item; // a line outside the catalogue keeps its place, empty
        cartrows::lineItem(c, l, listMode, &item);
        items << item.code + sep + item.name.trimmed() + sep + QString::number(item.price) + sep
                     + QString::number(l.qty);
    }
    return QChar(0x02) + items.join(sep) + QChar(0x03);
}

bool TKioskCheckout::dayOpen(QWidget *btn)
{
    if (businessDay().OpenStatus == QLatin1String("1"))
        return true;
    say(orderMessage(DSP_MSG_DAY_NOT_OPEN), true);
    enable(btn);
    return false;
}

bool TKioskCheckout::askTakeout(QWidget *btn)
{
    if (kioskSettings().TAKEOUT_OPTION != 2 || m_cart->GettakeoutStr())
        return true;
    enable(btn);
    return false;
}

bool TKioskCheckout::storeOrder()
{
    TCheckoutScreen *w = checkoutScreen();
    if (w && w->OrderSave)
        return true;
    if (!TableSave())
        return false;
    if (w)
        w->OrderSave = true;
    return true;
}

void TKioskCheckout::showBackdrop()
{
    try {
        if (TCheckoutScreen *w = checkoutScreen())
            w->showOverlay();
    } catch (const std::exception &e) {
        SetErrorLog(QStringLiteral("imBack-CashV:") + QString::fromLocal8Bit(e.what()));
    }
}

void TKioskCheckout::cancelledDialog(QWidget *btn)
{
    say(orderMessage(DSP_MSG_PAYMENT_CANCELLED), false);
    mainDevices().TimeOutReset();
    enable(btn);
    startInactivity();
    if (TCheckoutScreen *w = checkoutScreen())
        w->Timer3.start(1000);
}

// After a saved sale the screen is cleared for the next customer; after a sale that could
// not be saved it stays covered, with the order and its payment kept for the resume.
void TKioskCheckout::finishSoldScreen(bool clear)
{
    if (!clear)
        return;
    languageBack();
    TCheckoutScreen *w = checkoutScreen();
    if (!w)
        return;
    w->FormClear();
    w->Timer3.start(3000);
    w->Timer2.start();
}

// The card and Vorla paths up to their dialog: the message line, the refusal of an empty
// order, the inactivity timer stopped and the cart stored as the open order.
bool TKioskCheckout::startPayment(QWidget *btn, int message)
{
    say(orderMessage(message), false);
    if (ORDER_REC_AMT.PAY_AMT == 0) {
        say(orderMessage(DSP_MSG_MENU_SELECT), true);
        enable(btn);
        return false;
    }
    stopInactivity();
    if (!storeOrder()) {
        enable(btn);
        return false;
    }
    return true;
}

// After a card or Vorla dialog: a payment becomes the sale and its outputs; a cancel leaves
// the stored order for another try.
void TKioskCheckout::afterDialog(bool paid, QWidget *btn)
{
    if (!paid) {
        cancelledDialog(btn);
        return;
    }
    const QStringList outputs = standardOutputNames();
    const bool saved = saveSaleWithOutputs(outputs);
    if (saved) {
        mainDevices().PlayVoice(Voice::PrintingReceipt);
        runSaleOutputs(outputs);
    }
    finishSoldScreen(saved);
}

void TKioskCheckout::imCREDITClick(QObject *)
{
    QWidget *btn = button(&TCheckoutScreen::imCREDIT);
    SetErrorLog(QStringLiteral("CREDIT-Click"));
    enable(btn, false);
    mainDevices().PlayVoice(Voice::Touch);
    if (!dayOpen(btn) || refuseBlocked(btn) || !askTakeout(btn))
        return;
    if (!startPayment(btn, 15))
        return;
    showBackdrop();
    gCALCING = true;
    const int tag = btn ? btn->property("Tag").toInt() : 0;
    afterDialog(dialogs && dialogs->payCard(listRows(), tag, ORDER_REC_AMT.ACCEPT_AMT), btn);
    gCALCING = false;
}

void TKioskCheckout::imVorlaClick(QObject *sender)
{
    QWidget *btn = button(&TCheckoutScreen::imVorla);
    SetErrorLog(QStringLiteral("VORLA-Click"));
    enable(btn, false);
    mainDevices().PlayVoice(Voice::Touch);
    if (!dayOpen(btn) || !askTakeout(btn))
        return;
    if (kioskSettings().useETCPayUI && sender && sender == btn) {
        imPAYMENTClick(btn);
        return;
    }
    if (refuseBlocked(btn))
        return;
    if (!startPayment(btn, 16))
        return;
    const TORDER_REC_AMT &rec = ORDER_REC_AMT;
    VorlaRequest r;
    r.ProdName = vorlaProdName();
    r.ProdList = vorlaProdList();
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
            return;
        }
        bool ok = false;
        const int months = CutString_cs(hint, 1).trimmed().toInt(&ok);
        r.MonthDiv = QStringLiteral("%1").arg(ok ? months : 0, 2, 10, QLatin1Char('0'));
    }
    showBackdrop();
    gCALCING = true;
    afterDialog(dialogs && dialogs->payVorla(r), btn);
    gCALCING = false;
}

void TKioskCheckout::PayPrePhis()
{
    SetErrorLog(QStringLiteral("PAY-PrePhis"));
    if (!dayOpen(nullptr) || refuseBlocked(nullptr))
        return;
    if (TCheckoutScreen *w = checkoutScreen())
        w->SetMSG(QStringLiteral("식권발매-처리중"), false);
    stopInactivity();
    if (!storeOrder())
        return;
    showBackdrop();
    gCALCING = true;
    if (dialogs && dialogs->payPrepaid(m_cart->lastTotals().count)) {
        const bool saved = saveSaleWithOutputs({kPrepaidTicketsOutput});
        if (saved) {
            mainDevices().PlayVoice(Voice::PrintingReceipt);
            runSaleOutputs({kPrepaidTicketsOutput}); // an error is logged
        }
        finishSoldScreen(saved);
    } else {
        cancelledDialog(nullptr);
    }
    gCALCING = false;
}

void TKioskCheckout::imPAYMENTClick(QObject *sender)
{
    TCheckoutScreen *w = checkoutScreen();
    mainDevices().PlayVoice(Voice::Touch);
    if (!w || m_cart->model.lines().empty())
        return;
    w->imPAYMENT->setEnabled(false);
    showBackdrop();
    const TORDER_REC_AMT &rec = ORDER_REC_AMT;
    int kind = 0;
    // A cart of the meal-card class ("1", set by its first item) is paid by the prepaid card
    // without the chooser, which offers no such tile.
    if (rec.CurrSplit == QLatin1String("1"))
        kind = 8;
    else if (rec.ACCEPT_AMT <= 0)
        kind = 99;
    else if (dialogs)
        kind = dialogs->choosePayment(listRows());
    SetErrorLog(QStringLiteral("PAYMENT kind %1").arg(kind));
    switch (kind) {
    case 0:
        w->Timer3.start(3000);
        break;
    case 1:
        imCASHClick(w->imCASH);
        break;
    case 2:
    case 5:
        w->imCREDIT->setProperty("Tag", kind);
        imCREDITClick(w->imCREDIT);
        break;
    case 3:
        imVorlaClick(nullptr);
        break;
    case 8:
        PayPrePhis();
        break;
    case 99:
        imCASHClick(nullptr);
        break;
    default:
        break;
    }
    if (!checkoutScreen())
        return;
    if (sender && sender == w->imVorla) {
        w->imVorla->setEnabled(true);
    } else {
        w->imPAYMENT->setEnabled(true);
        w->imCASH->setEnabled(false);
        w->imCREDIT->setEnabled(false);
        w->imVorla->setEnabled(false);
    }
}

void TKioskCheckout::TestCash()
{
    QWidget *btn = button(&TCheckoutScreen::imCASH);
    TCheckoutScreen *w = checkoutScreen();
    // Nothing is paid here: a points or coupon use above the order would sell it for less
    // than nothing and store a discount above the sale.
    if (ORDER_REC_AMT.pointUseAmount() > ORDER_REC_AMT.PAY_AMT) {
        SetErrorLog(QStringLiteral("completion refused: points or coupon use %1 above the order %2")
                        .arg(ORDER_REC_AMT.pointUseAmount())
                        .arg(ORDER_REC_AMT.PAY_AMT));
        DunmoMsg(kUseAboveOrderText, 2);
        cancelledDialog(btn);
        return;
    }
    if (!storeOrder()) {
        enable(btn);
        return;
    }
    TORDER_REC_AMT &rec = ORDER_REC_AMT;
    rec.CASH_AMT = rec.ACCEPT_AMT;
    rec.RECV_AMT = rec.ACCEPT_AMT;
    const QStringList outputs = standardOutputNames();
    const bool saved = saveSaleWithOutputs(outputs);
    if (saved) {
        if (rec.REQ_AMT > 0)
            mainDevices().PlayVoice(Voice::PrintingReceipt);
        runSaleOutputs(outputs);
        if (w && w->iCASH_RUN == 0 && rec.SEND_AMT < 0)
            mainDevices().PlayVoice(Voice::TakeChange);
    }
    enable(btn);
    finishSoldScreen(saved);
}
