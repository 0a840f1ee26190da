/*
 * Keeps cash journal rows on disk until the store has them. hold writes the customer's screen
 * file, then the row as compact JSON through HeldFiles. pending reads every held file back through
 * decode. flush runs each row in its own store transaction: it inserts the row unless inJournal
 * finds it there, calls the caller's extra work, and releases the file only on success. Files are
 * named by the row's time, so they come back oldest first.
 */
#include "core/store/HeldCashRows.h"
#include "core/store/HeldScreen.h"

#include "core/store/Database.h"
#include "core/runtime/Log.h"
#include "core/runtime/Paths.h"
#include "core/store/HeldFiles.h"
#include "core/store/StoreTransaction.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const char *const kStamp = "yyyyMMddHHmmsszzz";

// Text and integer columns of a row, by name, in the order of the journal.
struct TextField
{
    const char *name;
    QString CashRow::*field;
};
struct IntField
{
    const char *name;
    int CashRow::*field;
};
// Each table pairs a JSON key with a member pointer, so encode and decode walk the same list and a
// new column needs one entry here.
const TextField kTexts[] = {{"BARCODENO", &CashRow::BARCODENO},
                            {"SALEGB", &CashRow::SALEGB},
                            {"MJDT", &CashRow::MJDT},
                            {"POSNO", &CashRow::POSNO},
                            {"ORDSTAMP", &CashRow::ORDSTAMP}};
const IntField kInts[] = {{"TOTALAMT", &CashRow::TOTALAMT},
                          {"RECVAMT", &CashRow::RECVAMT},
                          {"SENDAMT", &CashRow::SENDAMT},
                          {"ORDNO", &CashRow::ORDNO},
                          {"PSEQ", &CashRow::PSEQ},
                          {"REQ_AMT", &CashRow::REQ_AMT},
                          {"RETURN_100", &CashRow::RETURN_100},
                          {"RETURN_1000", &CashRow::RETURN_1000},
                          {"RETURN_500", &CashRow::RETURN_500},
                          {"RETURN_5000", &CashRow::RETURN_5000},
                          {"RES_AMT", &CashRow::RES_AMT},
                          {"INPUT_10000", &CashRow::INPUT_10000},
                          {"INPUT_5000", &CashRow::INPUT_5000},
                          {"INPUT_1000", &CashRow::INPUT_1000}};

// RECORD is written as a string because JSON numbers are doubles, and a string keeps every digit
// of a large qint64. RECORD and SETTLE appear only when record is positive.
QByteArray encode(const CashRow &row, const QDateTime &at, qint64 record, const QString &settle)
{
    QJsonObject o;
    o.insert(QStringLiteral("AT"), at.toString(QLatin1String(kStamp)));
    if (record > 0) {
        o.insert(QStringLiteral("RECORD"), QString::number(record));
        o.insert(QStringLiteral("SETTLE"), settle);
    }
    for (const TextField &f : kTexts)
        o.insert(QLatin1String(f.name), row.*f.field);
    for (const IntField &f : kInts)
        o.insert(QLatin1String(f.name), row.*f.field);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool decode(const QByteArray &bytes, HeldCashRows::Entry *e)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    e->at = QDateTime::fromString(o.value(QStringLiteral("AT")).toString(), QLatin1String(kStamp));
    if (!e->at.isValid())
        return false;
    for (const TextField &f : kTexts)
        e->row.*f.field = o.value(QLatin1String(f.name)).toString();
    if (o.contains(QStringLiteral("RECORD"))) {
        bool read = false;
        e->record = o.value(QStringLiteral("RECORD")).toString().toLongLong(&read);
        // A RECORD that is present but not a positive number fails the whole file rather than
        // being read as none.
        if (!read || e->record <= 0)
            return false;
        e->settle = o.value(QStringLiteral("SETTLE")).toString();
    }
    // a money field missing or not a whole number makes the file unreadable (for staff),
    // never a row of 0
    for (const IntField &f : kInts) {
        const QJsonValue v = o.value(QLatin1String(f.name));
        const double d = v.toDouble();
        // The value must be a JSON number, whole and within int: 1500 passes, while 1500.5, "1500"
        // or a missing key fail.
        if (!v.isDouble() || d != double(qint64(d)) || d < -2147483648.0 || d > 2147483647.0)
            return false;
        e->row.*f.field = int(d);
    }
    return true;
}

// The journal has the row already: a commit whose file was not removed before a crash.
bool inJournal(QSqlDatabase &db, const HeldCashRows::Entry &e, QSqlError *error)
{
    QSqlQuery q(db);
    // Matches on kind, POS, the order stamp's first 14 characters (a NULL stamp compares as
    // empty), the row time and both amounts. The time is cut to seconds because at carries
    // milliseconds and is compared here with the 14-digit form.
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH WHERE SALEGB = :G AND POSNO = :P AND "
                             "COALESCE(ORDSTAMP, '') = :S AND CRT_DATE = :C AND REQ_AMT = :R AND RES_AMT = :U"));
    q.bindValue(QStringLiteral(":G"), e.row.SALEGB);
    q.bindValue(QStringLiteral(":P"), e.row.POSNO);
    q.bindValue(QStringLiteral(":S"), e.row.ORDSTAMP.left(14));
    q.bindValue(QStringLiteral(":C"), e.at.toString(QStringLiteral("yyyyMMddHHmmss")));
    q.bindValue(QStringLiteral(":R"), e.row.REQ_AMT);
    q.bindValue(QStringLiteral(":U"), e.row.RES_AMT);
    // On failure the error is handed back with false; the caller checks the error before trusting
    // false.
    if (!q.exec() || !q.next()) {
        *error = q.lastError();
        return false;
    }
    return q.value(0).toInt() > 0;
}

} // namespace

HeldCashRows::HeldCashRows(QString folder)
    : m_folder(std::move(folder))
{
}

QString HeldCashRows::folder() const
{
    // Resolved on every call, so an empty folder follows the program path as it is at that moment.
    return m_folder.isEmpty() ? Paths::programFile(QStringLiteral("held-cash-rows")) : m_folder;
}

namespace {

// The files of the held rows, where they are now.
HeldFiles files(const HeldCashRows &held)
{
    return HeldFiles(held.folder(), QStringLiteral(".row"), QStringLiteral("cash row"));
}

} // namespace

bool HeldCashRows::hold(const CashRow &row, const QDateTime &at, QString *file, qint64 record, const QString &settle)
{
    // the customer's screen beside it first: a payment on disk is never without it
    heldscreen::keep(folder(), row.ORDSTAMP);
    // The file's stamp is the row time to the millisecond, which sets its place in pending().
    return files(*this).hold(encode(row, at, record, settle), at.toString(QLatin1String(kStamp)), file);
}

void HeldCashRows::release(const QString &file)
{
    files(*this).release(file);
}

QList<HeldCashRows::Entry> HeldCashRows::pending() const
{
    QList<Entry> out;
    // A file that cannot be read was already logged by HeldFiles and is absent here. One that
    // reads but does not decode is logged here and skipped. Both stay on disk.
    for (const HeldFiles::File &f : files(*this).pending()) {
        Entry e;
        e.file = f.path;
        if (!decode(f.content, &e)) {
            SetErrorLog(QStringLiteral("held cash row unreadable, left for staff: ") + e.file);
            continue;
        }
        out << e;
    }
    return out;
}

int HeldCashRows::flush(QSqlDatabase db, const Also &also)
{
    int left = 0;
    // pending() is read once at the start; rows held during the flush wait for the next one.
    for (const Entry &e : pending()) {
        // A row already in the journal skips the insert but still runs also, so a row committed
        // before a crash, whose file was never removed, is finished without a second journal
        // entry. Any error returned fails the whole attempt.
        const QSqlError error = StoreTransaction::retried(db, QStringLiteral("held cash row"), [&](QSqlDatabase &d) {
            QSqlError found;
            const bool there = inJournal(d, e, &found);
            if (found.type() != QSqlError::NoError)
                return found;
            if (!there)
                if (const QSqlError in = insertCashRow(d, e.row, e.at); in.type() != QSqlError::NoError)
                    return in;
            return also ? also(d, e) : QSqlError();
        });
        if (error.type() != QSqlError::NoError) {
            SetErrorLog(QStringLiteral("held cash row still not journalled (%1): %2").arg(e.file, error.text()));
            // left counts only rows that failed this time; unreadable files are not counted, since
            // pending() skipped them.
            ++left;
            continue;
        }
        SetErrorLog(QStringLiteral("held cash row journalled: kind %1, %2 asked, %3 owed, order %4")
                        .arg(e.row.SALEGB)
                        .arg(e.row.REQ_AMT)
                        .arg(e.row.RES_AMT)
                        .arg(e.row.ORDSTAMP));
        // The file goes only after the transaction has committed, so a crash between the two
        // leaves a file that inJournal recognises next time.
        release(e.file);
    }
    return left;
}
