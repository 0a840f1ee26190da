#pragma once

#include "cart/CartModel.h"
#include "core/store/OrderRecord.h"

#include <QString>
#include <vector>

class ILabelPrinter;

// Prints a take-out label for every unit of each cart line whose item is marked for labels,
// in the layout TakeoutLabelType (0, 1, 2 or 6; another value makes empty pages without
// set-up), with the order number of `rec`. The printer is the first installed one whose name or
// description holds sParam, else sParam itself. The flag and iStock are not used.
void PrintWindowsFont_KitLabel2(ILabelPrinter &lk, const QString &sParam, const TORDER_REC_AMT &rec,
                                const std::vector<CartLine> &lines, bool flag = false, int iStock = 10);

inline const QString kLabelPrinterName = QStringLiteral("SEWOO Label Printer");
