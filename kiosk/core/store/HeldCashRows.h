#pragma once

#include "core/store/CashJournal.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// Cash journal rows that must outlive an unreachable store database (change the machine has
// paid out, for one). Each row is written to a file of its own in `folder`, flushed to disk
// with its folder entry, before the row is tried; the file goes once the row has committed.
// Held rows are tried again until they commit (at every flush, and at start-up): the journal
// gets each row exactly once, a row found already there only loses its file.
class HeldCashRows
{
public:
    struct Entry
    {
        QString file;
        CashRow row;
        QDateTime at; // the row's CRT_DATE
    };

    // The program folder's "held-cash-rows" (as it is when used) unless told.
    explicit HeldCashRows(QString folder = QString());

    QString folder() const;

    // Makes the row durable; false (logged) when the file could not be written and synced.
    bool hold(const CashRow &row, const QDateTime &at, QString *file);
    // The row committed: its file goes.
    void release(const QString &file);

    // The rows held now, oldest first; unreadable files are logged and left for staff.
    QList<Entry> pending() const;

    // Tries every held row on `db`, each in a transaction of its own: inserted unless the
    // journal has it already, then its file goes. Returns how many stay held.
    int flush(QSqlDatabase db);

private:
    QString m_folder;
};
