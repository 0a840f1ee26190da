#include "checkout/KioskCheckout.h"
#include "checkout/CheckoutScreen.h"

#include "core/runtime/Clock.h"
#include "core/text/Common.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/devices/Frames.h"
#include "core/devices/SerialDevices.h"
#include "printing/CashReturnReceipt.h"
#include "printing/CautionTicket.h"
#include "printing/DriverPrint.h"
#include "printing/DriverPrinters.h"
#include "printing/KitchenRoute.h"
#include "printing/KitchenText.h"
#include "printing/LabelPrint.h"
#include "printing/LabelPrinter.h"
#include "printing/PagerCall.h"
#include "printing/ReceiptRules.h"
#include "printing/ReceiptSend.h"
#include "printing/TicketPrint.h"
#include "sale/SqlSteps.h"

#include <QCoreApplication>
#include <QDebug>

// The checkout's printing steps: each hands this sale's cart and order record to the
// builders and senders of printing/.

void TKioskCheckout::CashReturnReceipt()
{
    ::CashReturnReceipt(m_devices.serial, VoucherForm::Full);
}

void TKioskCheckout::CautionPrn(const QString &reason)
{
    const TSettings &s = settings();
    const QString job = kitchenJobPayload(kioskSettings().CAUTION_CALL_PORTNO, s.CurPosNO, cautionTicketText(reason),
                                          s.PosGrNo);
    const DeviceSendResult r = sendKitchenJobByRoute(devices(), job);
    if (r.sent == 0 && r.failed > 0)
        SetErrorLog(QStringLiteral("출력메세지 전송중 오류:%1:").arg(kioskSettings().CAUTION_CALL_PORTNO) + job);
}

void TKioskCheckout::AdvKitPrnEx()
{
    SetErrorLog(QStringLiteral("kit DrvPrint Start"));
    static const std::vector<CartLine> none;
    const ICart *c = cart();
    const bool grid = c && !c->model.listMode;
    const TCheckoutScreen *main = c ? c->screen() : nullptr;
    const DriverTicketSet t = buildDriverTickets(grid ? c->model.lines() : none, main ? main->iSelTableNo : 0);
    for (int k : t.printing()) {
        SetErrorLog(QStringLiteral("DriverName : ") + t.names[k]);
        DriverPrintkit(t.completed(k), t.names[k]);
    }
}

void TKioskCheckout::PrintTakeoutLabels()
{
    static const std::vector<CartLine> none;
    const ICart *c = cart();
    QtLabelPrinter lk;
    PrintWindowsFont_KitLabel2(lk, kLabelPrinterName, c && !c->model.listMode ? c->model.lines() : none, false, 10);
}

void TKioskCheckout::LEETEKCall()
{
    pagerCall(devices().serial, ORDER_REC_AMT.ORDNO);
}

void TKioskCheckout::TicketPrn()
{
    SetErrorLog(QStringLiteral("Ticket Print Start"));
    static const std::vector<CartLine> none;
    const ICart *c = cart();
    sendMealTickets(devices().serial, buildMealTickets(c ? c->model.lines() : none, c && c->model.listMode));
}

void TKioskCheckout::PrePhisTicketPrn()
{
    SetErrorLog(QStringLiteral("Ticket Print Start"));
    sendPrepaidTickets(devices().serial, prepaidTicketText(), ORDER_REC_AMT.ADV_QTY);
}
