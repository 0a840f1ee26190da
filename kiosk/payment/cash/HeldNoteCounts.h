#pragma once

#include "core/store/CashJournal.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The notes a cash acceptance counted while the store could not take them, and the settle of
// its record, kept on the kiosk's own disk (a file per acceptance, synced with its folder entry)
// until the store has them. Once anything of an acceptance is held, its later counts are held
// too, so the note log gets them in the order they were counted; only the newest count is kept,
// since each is the order's running total. The flush puts the count into the note log and
// settles the record in one transaction, then the file goes.
class HeldNoteCounts
{
public:
    struct Entry
    {
        QString file;
        bool hasCount = false;
        CashLogRow count;  // the acceptance's newest count (ORDNO the order's stamp)
        qint64 record = 0; // the acceptance's intent record
        bool ended = false;
        QString settle; // the record's result, once the acceptance ended
    };

    // The program folder's "held-note-counts" (as it is when used) unless told.
    explicit HeldNoteCounts(QString folder = QString());
    QString folder() const;

    // Anything of the acceptance `record` of the order `orderStamp` is held.
    bool holds(const QString &orderStamp, qint64 record) const;
    // Anything of the order `orderStamp` is held, whatever its acceptance.
    bool holdsOrder(const QString &orderStamp) const;
    // The count goes to disk in place of an older one; false (logged) when it could not be written.
    bool holdCount(const CashLogRow &count, qint64 record);
    // The acceptance ended: its record is settled with `result` once its counts are in.
    bool holdEnd(const QString &orderStamp, int posNo, qint64 record, const QString &result);

    // What is held now; unreadable files are logged and left for staff.
    QList<Entry> pending() const;
    // Tries every held acceptance on `db`, each in a transaction of its own: its count into the
    // note log (unless the log has it or a later one), its record settled when it ended, then its
    // file goes. Returns how many stay held.
    int flush(QSqlDatabase db);

private:
    QString fileOf(const QString &orderStamp, int posNo, qint64 record) const;
    bool read(const QString &file, Entry *e) const;
    bool write(const Entry &e);

    QString m_folder;
};
