#pragma once

#include "core/store/OrderRecord.h"
#include "cart/CartModel.h"

#include <QDateTime>
#include <QStringList>
#include <vector>

struct TCatalogue;

// Everything a customer receipt prints besides the settings and language tables: the stored
// order (with its Vorla approval), the cart and the main window's counters. Nothing is computed anew.
struct ReceiptInput
{
    TORDER_REC_AMT rec;
    std::vector<CartLine> lines; // cart lines in screen order
    bool listMode = false;       // KIOSK_Sale_TYPE 1
    const TCatalogue *cat = nullptr;
    qint64 totalQty = 0; // the cart's total quantity
    qint64 fee = 0;      // packing fee shown on the ordering screen
    QString feeVat;      // tax kind of the packing fee
    int tableNo = 0;     // chosen table
    int bellCount = 0;   // the pager's answer to the order's call; below 0: no pager handed out
    QDateTime now;       // sale time
};

struct ReceiptPrintout
{
    QStringList receipt;
    QStringList extra; // the extra printout; empty when it is off
};

enum class ReceiptLanguage { Korean, English };

// The customer receipt and its extra printout, built from the settings, the language tables
// and the input. English takes its labels from the common messages and ends with the
// partial cut whatever the cut setting says.
ReceiptPrintout buildReceipt(const ReceiptInput &in, ReceiptLanguage language = ReceiptLanguage::Korean);

// "YYYY-MM-DD HH:NN:SS" poured from a YYYYMMDDHHNNSS text; places beyond a shorter text stay blank.
QString receiptApprovalTime(const QString &cardDate);
