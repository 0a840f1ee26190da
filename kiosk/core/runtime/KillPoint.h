#pragma once

#include <QString>

// Test hook of the real program: KIOSK_KILL_AT="<step>" or "<step>#<n>" kills the process
// with SIGKILL right after the n-th (default the first) pass of that step, to prove that
// what was committed before survives and the rest is redone after a restart. Without the
// variable every call does nothing. Steps: "order.commit" (open order stored),
// "payment.commit" (a payment row and its key), "cashlog.commit" (counted notes),
// "journal.commit" (cash journal row), "sale.commit" (the sale), "cash.$NN" (a cash
// machine command written to the link), "payback.answer" (the machine answered a pay-back of
// an order's cash, nothing of its outcome committed yet), "output.done" (one output of a sale
// run and marked done).
void killPoint(const QString &step);
