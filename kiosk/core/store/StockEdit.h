#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

// An item's stock columns in HSTOCK as a person saw them on a screen and as they left them.
// Other kiosks sell from the same rows meanwhile, so a save never puts back what was read:
// it writes only what the person changed, as a change to the row as it stands now.
struct StockEdit
{
    QString stockCode;
    bool readMark = false, mark = false; // sold out: bit 0 of QTY
    int readDayStock = 0, dayStock = 0;  // NOWMAEIP, an empty one read as 0

    bool markChanged() const { return readMark != mark; }
    bool dayStockChanged() const { return readDayStock != dayStock; }
};

// Writes the edits in the caller's open transaction, each in one statement:
// - the day stock moves by (dayStock - readDayStock), so units sold since it was read stay sold;
// - the sold-out mark, when it was changed, sets bit 0 of QTY and keeps bits 1 and 2 as they
//   stand now (a QTY outside 0 to 7 becomes 1 or 0);
// - an edit that changed neither writes nothing, and neither does an edit without a code.
// Stops at the first error and returns it (NoError when every edit was written).
QSqlError applyStockEdits(QSqlDatabase db, const QList<StockEdit> &edits);
