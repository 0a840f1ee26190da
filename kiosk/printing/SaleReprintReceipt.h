#pragma once

#include "sale/StoredSale.h"

#include <QStringList>

// The customer receipt of a listed sale printed again, built from the stored sale as the
// sales screen holds it. Lines as the preview shows them; the job adds the printer's
// start sequence in front.
namespace salereceipt {

// The receipt lines, Korean or with the English labels of the common messages.
QStringList receiptLines(const SaleRow &row, const SaleDetail &detail, bool english);

// ESC @, GS ! 0, the stored logo (UseLogoPrn1), the Vorla banner for a Vorla sale, then
// the lines.
QStringList receiptJob(const QStringList &lines, const SaleDetail &detail);

// Values that may only reach the log masked (card and member numbers).
QStringList sensitiveValues(const SaleDetail &detail);

} // namespace salereceipt
