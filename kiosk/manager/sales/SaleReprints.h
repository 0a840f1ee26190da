#pragma once

#include "checkout/KioskCheckout.h"
#include "manager/sales/TfmMNG03.h"

#include <QStringList>

// The reprints of the sales screen on the devices of this kiosk: the receipt and the order
// and meal tickets on the receipt printer, the kitchen cancel ticket by the kitchen-job
// route. Printing failures end a printout quietly; only the kitchen route shows its notice.
class TSaleReprints : public ISaleReprints
{
public:
    explicit TSaleReprints(CheckoutDevices devices)
        : m_devices(devices)
    {
    }

    void PrintReceipt(const SaleRow &row, const SaleDetail &detail) override;
    void en_PrintReceipt(const SaleRow &row, const SaleDetail &detail) override;
    void reKitPrn(const SaleRow &row, const SaleDetail &detail) override;
    void KitPrn(const SaleRow &row, const SaleDetail &detail) override;
    void ticketPrn(const SaleRow *row, const SaleDetail &detail) override;

    // The lines of the last receipt, as the preview shows them.
    const QStringList &previewLines() const { return m_preview; }

private:
    void printReceipt(const SaleRow &row, const SaleDetail &detail, bool english);

    CheckoutDevices m_devices;
    QStringList m_preview;
};
