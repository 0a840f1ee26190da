#pragma once

#include "core/store/CashJournal.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The change rows journalled for the order of `stamp` (its first 14 characters) on `posNo`,
// oldest first: change paid out ("3") and change owed on a voucher ("1"), each with its voucher
// number, what was asked, what is owed and the coins and notes paid. False (logged) when the
// journal could not be read; what each caller makes of the rows is its own.
bool changeJournalRows(QSqlDatabase db, const QString &posNo, const QString &stamp, QList<CashRow> *rows);
