#pragma once

#include "core/store/OrderRecord.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

struct TRec;

// The printouts of a paid pre-order, built as ESC/POS text from the order record, the
// pre-order's item rows and the settings of the moment.
namespace prepay {

// One stored row (item or set part) of a pre-order.
struct ItemRow
{
    QString name, kitPrn, vatGb, stockCode;
    int qty = 0;
    qint64 amount = 0, danga = 0;
};

struct ReceiptOut
{
    QStringList receipt; // sent RecpCnt times
    QStringList extra;   // the remark printout, sent once; empty when it is off
};

// The customer receipt, with the order's own Vorla approval, in English when `english` (the staff work in English); `now` is the time
// of printing.
ReceiptOut buildPreorderReceipt(const TORDER_REC_AMT &rec, const std::vector<ItemRow> &items, const QDateTime &now,
                                bool english = false);

// The meal tickets of the rows in one text (empty when there are no rows), and the part
// logged for KitPrtOpt 0 (the item lines before the frame is added).
struct TicketsOut
{
    QString text;
    QString logged;
};
TicketsOut buildPreorderTickets(const TORDER_REC_AMT &rec, const std::vector<ItemRow> &items);

} // namespace prepay
