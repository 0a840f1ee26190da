// The counted notes of an acceptance kept on disk through a store outage (HeldNoteCounts.h).
#include "payment/cash/HeldNoteCounts.h"
#include "core/store/HeldScreen.h"

#include "core/runtime/Log.h"
#include "core/runtime/Paths.h"
#include "core/store/HeldFiles.h"
#include "core/store/StoreTransaction.h"
#include "sale/MoneyGuard.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Accepts only a JSON number that is whole and between 0 and 1000000, so 2.5, -1 or a quoted "3"
// fail and the whole entry is refused.
bool wholeNumber(const QJsonValue &v, int *out)
{
    const double d = v.toDouble();
    if (!v.isDouble() || d != double(qint64(d)) || d < 0 || d > 1000000)
        return false;
    *out = int(d);
    return true;
}

// The note log has this count, or one counted after it, for the order.
bool logHasIt(QSqlDatabase &db, const CashLogRow &c, QSqlError *error)
{
    // Counts rows of the same POS, table and order stamped later than this count, or at the same
    // stamp with the same three note counts; either means the store already holds this count or
    // has moved past it, so flush inserts nothing.
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH_LOG WHERE POSNO = :P AND TABLENO = :T AND ORDNO = :O "
                             "AND (INPUTDT > :D OR (INPUTDT = :D2 AND INPUT_10000 = :A AND INPUT_5000 = :B AND "
                             "INPUT_1000 = :C))"));
    q.bindValue(QStringLiteral(":P"), c.POSNO);
    q.bindValue(QStringLiteral(":T"), c.TABLENO);
    q.bindValue(QStringLiteral(":O"), c.ORDNO.left(14));
    q.bindValue(QStringLiteral(":D"), c.INPUTDT.left(14));
    q.bindValue(QStringLiteral(":D2"), c.INPUTDT.left(14));
    q.bindValue(QStringLiteral(":A"), c.INPUT_10000);
    q.bindValue(QStringLiteral(":B"), c.INPUT_5000);
    q.bindValue(QStringLiteral(":C"), c.INPUT_1000);
    // False alone does not mean absent: when the query fails, *error is set, and callers must
    // check it before trusting the answer.
    if (!q.exec() || !q.next()) {
        *error = q.lastError();
        return false;
    }
    return q.value(0).toInt() > 0;
}

// The files of the held counts, where they are now.
HeldFiles files(const HeldNoteCounts &held)
{
    // Each held entry is one file with the ".notes" suffix in folder(); HeldFiles stores, lists
    // and releases them.
    return HeldFiles(held.folder(), QStringLiteral(".notes"), QStringLiteral("note count"));
}

// Any missing or malformed field makes the whole entry unreadable; RECORD is kept as text so a
// large record number keeps all its digits, and ORDNO must be exactly 14 characters.
bool decode(const QByteArray &content, HeldNoteCounts::Entry *e)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(content, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    bool read = false;
    e->record = o.value(QStringLiteral("RECORD")).toString().toLongLong(&read);
    if (!read || e->record < 0)
        return false;
    CashLogRow &c = e->count;
    c.ORDNO = o.value(QStringLiteral("ORDNO")).toString();
    c.INPUTDT = o.value(QStringLiteral("INPUTDT")).toString();
    c.MJDT = o.value(QStringLiteral("MJDT")).toString();
    if (c.ORDNO.size() != 14 || !wholeNumber(o.value(QStringLiteral("POSNO")), &c.POSNO)
        || !wholeNumber(o.value(QStringLiteral("TABLENO")), &c.TABLENO))
        return false;
    e->hasCount = o.value(QStringLiteral("COUNTED")).toBool();
    // a count that cannot be read whole is left for staff, never read as no notes
    if (e->hasCount
        && (c.INPUTDT.size() != 14 || !wholeNumber(o.value(QStringLiteral("INPUT_10000")), &c.INPUT_10000)
            || !wholeNumber(o.value(QStringLiteral("INPUT_5000")), &c.INPUT_5000)
            || !wholeNumber(o.value(QStringLiteral("INPUT_1000")), &c.INPUT_1000)))
        return false;
    // An entry that only holds a count has no ENDED or SETTLE, which read as false and an empty
    // string.
    e->ended = o.value(QStringLiteral("ENDED")).toBool();
    e->settle = o.value(QStringLiteral("SETTLE")).toString();
    return true;
}

} // namespace

HeldNoteCounts::HeldNoteCounts(QString folder)
    : m_folder(std::move(folder))
{
}

QString HeldNoteCounts::folder() const
{
    // An empty folder given to the constructor means the default "held-note-counts" path from
    // Paths::programFile.
    return m_folder.isEmpty() ? Paths::programFile(QStringLiteral("held-note-counts")) : m_folder;
}

QString HeldNoteCounts::fileOf(const QString &orderStamp, int posNo, qint64 record) const
{
    // One file per POS, order and acceptance record: POS 3 and record 42 give "<folder>/3-<first
    // 14 of the stamp>-42.notes", so a later hold of the same record rewrites the same file.
    return QStringLiteral("%1/%2-%3-%4.notes").arg(folder()).arg(posNo).arg(orderStamp.left(14)).arg(record);
}

bool HeldNoteCounts::holds(const QString &orderStamp, qint64 record) const
{
    // Reads every pending file on each call; a file that cannot be decoded is never found, so it
    // never counts as held.
    for (const Entry &e : pending())
        if (e.count.ORDNO.left(14) == orderStamp.left(14) && e.record == record)
            return true;
    return false;
}

bool HeldNoteCounts::holdsOrder(const QString &orderStamp) const
{
    if (orderStamp.isEmpty())
        return false;
    for (const Entry &e : pending())
        if (e.count.ORDNO.left(14) == orderStamp.left(14))
            return true;
    return false;
}

bool HeldNoteCounts::read(const QString &file, Entry *e) const
{
    QFile f(file);
    // The entry's file path is set only when the content decoded.
    if (!f.open(QIODevice::ReadOnly) || !decode(f.readAll(), e))
        return false;
    e->file = file;
    return true;
}

bool HeldNoteCounts::write(const Entry &e)
{
    QJsonObject o;
    o.insert(QStringLiteral("RECORD"), QString::number(e.record));
    o.insert(QStringLiteral("ORDNO"), e.count.ORDNO.left(14));
    o.insert(QStringLiteral("POSNO"), e.count.POSNO);
    o.insert(QStringLiteral("TABLENO"), e.count.TABLENO);
    o.insert(QStringLiteral("MJDT"), e.count.MJDT);
    o.insert(QStringLiteral("COUNTED"), e.hasCount);
    // Count fields are written only with COUNTED, so an end held before any count writes no counts
    // and decode does not ask for them.
    if (e.hasCount) {
        o.insert(QStringLiteral("INPUTDT"), e.count.INPUTDT.left(14));
        o.insert(QStringLiteral("INPUT_10000"), e.count.INPUT_10000);
        o.insert(QStringLiteral("INPUT_5000"), e.count.INPUT_5000);
        o.insert(QStringLiteral("INPUT_1000"), e.count.INPUT_1000);
    }
    o.insert(QStringLiteral("ENDED"), e.ended);
    o.insert(QStringLiteral("SETTLE"), e.settle);
    return files(*this).put(e.file, QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool HeldNoteCounts::holdCount(const CashLogRow &count, qint64 record)
{
    heldscreen::keep(folder(), count.ORDNO); // the customer's screen beside the notes, first
    Entry e;
    const QString file = fileOf(count.ORDNO, count.POSNO, record);
    // An existing file is read first so that its end and settle survive the new count; one that
    // cannot be read is left as it is and the hold fails, rather than being overwritten.
    if (QFile::exists(file) && !read(file, &e)) {
        SetErrorLog(QStringLiteral("held note count unreadable, left for staff: ") + file);
        return false;
    }
    e.file = file;
    e.record = record;
    // The new count replaces the held one; rows are the order's running totals, so the latest
    // count covers the earlier ones.
    e.count = count;
    e.hasCount = true;
    SetErrorLog(QStringLiteral("note count held until the store takes it: order %1, %2/%3/%4")
                    .arg(count.ORDNO)
                    .arg(count.INPUT_10000)
                    .arg(count.INPUT_5000)
                    .arg(count.INPUT_1000));
    return write(e);
}

bool HeldNoteCounts::holdEnd(const QString &orderStamp, int posNo, qint64 record, const QString &result)
{
    heldscreen::keep(folder(), orderStamp);
    Entry e;
    const QString file = fileOf(orderStamp, posNo, record);
    if (QFile::exists(file) && !read(file, &e)) {
        SetErrorLog(QStringLiteral("held note count unreadable, left for staff: ") + file);
        return false;
    }
    // An end held before any count starts from an empty entry, so the stamp and POS are filled in
    // for the file to decode later; a count already held is kept as it is.
    if (e.count.ORDNO.isEmpty()) {
        e.count.ORDNO = orderStamp.left(14);
        e.count.POSNO = posNo;
    }
    e.file = file;
    e.record = record;
    e.ended = true;
    e.settle = result;
    SetErrorLog(
        QStringLiteral("acceptance %1 of order %2 settles once the store takes it").arg(record).arg(orderStamp));
    return write(e);
}

QList<HeldNoteCounts::Entry> HeldNoteCounts::pending() const
{
    QList<Entry> out;
    for (const HeldFiles::File &f : files(*this).pending()) {
        Entry e;
        if (!decode(f.content, &e)) {
            SetErrorLog(QStringLiteral("held note count unreadable, left for staff: ") + f.path);
            continue;
        }
        e.file = f.path;
        out << e;
    }
    return out;
}

int HeldNoteCounts::flush(QSqlDatabase db)
{
    int left = 0;
    // Each entry commits in its own retried transaction; the return value is how many entries are
    // still on disk.
    for (const Entry &e : pending()) {
        const QSqlError error = StoreTransaction::retried(db, QStringLiteral("held note count"), [&](QSqlDatabase &d) {
            // The row is inserted only when logHasIt finds neither it nor a later row, so flushing
            // again after a commit that went unreported does not add it twice.
            if (e.hasCount) {
                QSqlError found;
                const bool there = logHasIt(d, e.count, &found);
                if (found.type() != QSqlError::NoError)
                    return found;
                if (!there)
                    if (const QSqlError in = insertCashLogRowIn(d, e.count); in.type() != QSqlError::NoError)
                        return in;
            }
            // Only a record above zero is settled; a refused settlement is logged without rolling
            // back, so the count still commits and the file is released.
            if (e.ended && e.record > 0) {
                QString why;
                // a record already settled (by staff, say) keeps their word: logged
                if (!moneyguard::MoneyGuard(d).settleIn(d, e.record, payintent::State::Done, e.settle, 0, &why))
                    SetErrorLog(QStringLiteral("acceptance record %1 not settled: ").arg(e.record) + why);
            }
            return QSqlError();
        });
        // A failed entry keeps its file for the next flush, and the remaining entries are still
        // tried.
        if (error.type() != QSqlError::NoError) {
            SetErrorLog(QStringLiteral("held note count still not in the store (%1): %2").arg(e.file, error.text()));
            ++left;
            continue;
        }
        SetErrorLog(QStringLiteral("held note count in the store: order %1, %2/%3/%4%5")
                        .arg(e.count.ORDNO)
                        .arg(e.count.INPUT_10000)
                        .arg(e.count.INPUT_5000)
                        .arg(e.count.INPUT_1000)
                        .arg(e.ended ? QStringLiteral(", acceptance settled") : QString()));
        // The file is removed only after the commit, so a crash before this line leaves it to be
        // flushed again, and logHasIt keeps that from adding the row twice.
        files(*this).release(e.file);
    }
    return left;
}
