#pragma once

#include "core/store/CashJournal.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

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
        // The intent record the row ends (0: none) and what it is settled with: it goes into the
        // store in the row's transaction.
        qint64 record = 0;
        QString settle;
    };
    // Work done in a held row's transaction once it is in the journal (or found there).
    using Also = std::function<QSqlError(QSqlDatabase &, const Entry &)>;

    // The program folder's "held-cash-rows" (as it is when used) unless told.
    explicit HeldCashRows(QString folder = QString());

    QString folder() const;

    // Makes the row durable; false (logged) when the file could not be written and synced.
    bool hold(const CashRow &row, const QDateTime &at, QString *file, qint64 record = 0,
              const QString &settle = QString());
    // The row committed: its file goes.
    void release(const QString &file);

    // The rows held now, oldest first; unreadable files are logged and left for staff.
    QList<Entry> pending() const;

    // Tries every held row on `db`, each in a transaction of its own: inserted unless the
    // journal has it already, with `also`, then its file goes. Returns how many stay held.
    int flush(QSqlDatabase db, const Also &also = {});

private:
    QString m_folder;
};
