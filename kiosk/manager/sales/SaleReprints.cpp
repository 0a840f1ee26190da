#include "manager/sales/SaleReprints.h"

#include "printing/KitchenRoute.h"
#include "core/runtime/Log.h"
#include "core/settings/Settings.h"
#include "core/devices/Frames.h"
#include "core/devices/SerialDevices.h"
#include "printing/SaleReprintReceipt.h"
#include "printing/SaleReprintTickets.h"

void TSaleReprints::PrintReceipt(const SaleRow &row, const SaleDetail &detail)
{
    printReceipt(row, detail, false);
}

void TSaleReprints::en_PrintReceipt(const SaleRow &row, const SaleDetail &detail)
{
    printReceipt(row, detail, true);
}

void TSaleReprints::printReceipt(const SaleRow &row, const SaleDetail &detail, bool english)
{
    m_preview = salereceipt::receiptLines(row, detail, english);
    if (!m_devices.serial)
        return;
    // One copy; a failed line ends the printout without a word.
    m_devices.serial->SendReceiptLines(salereceipt::receiptJob(m_preview, detail),
                                       salereceipt::sensitiveValues(detail));
}

void TSaleReprints::reKitPrn(const SaleRow &row, const SaleDetail &detail)
{
    const TSettings &s = settings();
    for (const saletickets::KitchenTicket &t : saletickets::cancelTickets(row, detail)) {
        // Its receivers count the frame's bytes, unlike every other kitchen job.
        const DeviceSendResult r = sendKitchenJobByRoute(
            m_devices, kitchenJobPayload(t.printer, s.CurPosNO, t.text, s.PosGrNo), Len5Count::Bytes);
        if (!r.ok())
            SetErrorLog(QStringLiteral("kitprn: cancel ticket of printer %1 not printed everywhere").arg(t.printer));
    }
}

void TSaleReprints::KitPrn(const SaleRow &row, const SaleDetail &detail)
{
    for (const saletickets::KitchenTicket &t : saletickets::orderTickets(row, detail))
        if (m_devices.serial) // a closed port drops it with its log line, no notice
            m_devices.serial->SendReceiptText(t.text);
}

void TSaleReprints::ticketPrn(const SaleRow *row, const SaleDetail &detail)
{
    if (!row)
        return; // no sale chosen: nothing to reprint
    const QString text = saletickets::mealTickets(*row, detail);
    if (!text.isEmpty() && m_devices.serial)
        m_devices.serial->SendReceiptText(text);
}
