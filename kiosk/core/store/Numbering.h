#pragma once

#include <QSqlDatabase>
#include <QString>

// Order numbers, bill sequences and table keys. Each returns -1 on failure (callers test
// for it) and never stores -1. Without a connection argument they use the data module's.

// Next order number of the business day SALEORIGIN from HORDNO (INITORDNO,
// useOrdnoRotate, ordNoRotateMax). Several kiosks may draw at once: the number is taken in one
// statement that the server runs whole, in a transaction of its own committed before the
// statement answers, so the day's row is never held while a kiosk is between round trips (a kiosk
// stopped or cut off anywhere keeps no other kiosk from its number), two kiosks never get the same
// number, and a number handed out stays used whatever becomes of the caller's transaction. A
// draw that meets the row held for the whole lock time-out gives up (-1).
int GetOrdNo(QSqlDatabase db = QSqlDatabase());

// Next bill sequence of SALEORIGIN and this POS: highest PSEQ of hSaleTotal + 1, else of
// WHSALETOTAL + 1, else 1.
int MaxBillNo(QSqlDatabase db = QSqlDatabase());

// Next key of a table's column, only for the keys the kiosk draws: Van.iSeq, hTable.iSeq,
// hReadyTable.iSeq, CloseSale.iSeq, HCASHRECPAPPR.RegNo, HDC.ISEQ, HPTAPPR.REGNO (names without regard to
// case). Runs in the caller's transaction, so rows it inserted earlier count, and takes
// the number from a database generator so that two kiosks never get the same key.
int NextSeq(const QString &table, const QString &column, QSqlDatabase db = QSqlDatabase());

// The first of `count` consecutive keys of the same table and column, drawn at once (one
// statement for the rows of a whole order); the same rules as NextSeq. -1 on error.
int NextSeqs(const QString &table, const QString &column, int count, QSqlDatabase db = QSqlDatabase());
