#pragma once

#include <QSqlDatabase>
#include <QString>

// Order numbers, bill sequences and table keys. Each returns -1 on failure (callers test
// for it) and never stores -1. Without a connection argument they use the data module's.

// Next order number of the business day SALEORIGIN from HORDNO (INITORDNO,
// useOrdnoRotate, ordNoRotateMax). Several kiosks may draw at once: the number is taken
// and committed in a short transaction of its own on a second connection to the same
// database, retried a bounded number of times on an update conflict (not after a wait for the
// whole lock time-out), so two kiosks never get the same number and the caller's transaction
// holds no lock on HORDNO.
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

// Closes the extra connections GetOrdNo opened for `connectionName` (before it is removed).
void releaseNumberingConnections(const QString &connectionName);
