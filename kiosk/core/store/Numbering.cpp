#include "core/store/Numbering.h"

#include "core/store/BusinessDay.h"
#include "core/text/Common.h"
#include "core/store/DataModule.h"
#include "core/store/Database.h"
#include "core/runtime/Log.h"
#include "core/settings/Settings.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

namespace {

constexpr int kOrdNoAttempts = 50;
// Increments of the number row in one transaction while the kiosks holding it before this one
// keep committing under it.
constexpr int kOrdNoRetakes = 20;
const QString kOrdNoSuffix = QStringLiteral("#ordno");

QSqlDatabase connectionOrDefault(QSqlDatabase db)
{
    return db.isValid() ? db : storeDb();
}

// The second connection of GetOrdNo: one per connection and thread (Qt connections are
// bound to the thread that made them).
QSqlDatabase numberingConnection(const QSqlDatabase &db)
{
    const QString name = db.connectionName() + kOrdNoSuffix
                         + QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
    QSqlDatabase nd = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::cloneDatabase(db, name);
    if (!nd.isOpen())
        nd.open();
    return nd;
}

} // namespace

void releaseNumberingConnections(const QString &connectionName)
{
    const QString prefix = connectionName + kOrdNoSuffix;
    for (const QString &name : QSqlDatabase::connectionNames()) {
        if (!name.startsWith(prefix))
            continue;
        {
            QSqlDatabase d = QSqlDatabase::database(name, false);
            if (d.isOpen())
                d.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

int GetOrdNo(QSqlDatabase db)
{
    db = connectionOrDefault(db);
    const QString day = businessDay().SALEORIGIN;
    if (!isBusinessDate(day)) {
        SetErrorLog(QStringLiteral("GetORdNO:business date is not set (") + day + QLatin1Char(')'));
        return -1;
    }
    const TSettings &s = settings();
    QSqlDatabase nd = numberingConnection(db);
    if (!nd.isOpen()) {
        SetErrorLog(QStringLiteral("GetORdNO:") + nd.lastError().text());
        if (DM)
            DM->reportDatabaseError(nd.lastError());
        return -1;
    }
    QString lastError;
    bool reopened = false;
    // The numbering connection outlives a server restart only as a dead handle: reopened
    // once when the connection is found lost.
    auto reopen = [&](const QSqlError &e) {
        if (reopened || !StoreDatabase::isConnectionLost(e))
            return false;
        reopened = true;
        nd.close();
        return nd.open();
    };
    for (int attempt = 0; attempt < kOrdNoAttempts; ++attempt) {
        // Read committed: a kiosk that waited for another's increment takes the number after it
        // at once, in the same transaction, where a snapshot could only fail and start over.
        if (!StoreDatabase::beginTransaction(nd, StoreDatabase::Isolation::ReadCommitted,
                                             StoreDatabase::LockWait::Bounded)) {
            lastError = nd.lastError().text();
            if (reopen(nd.lastError()))
                continue;
            break;
        }
        QSqlError error;
        int result = -1;
        QElapsedTimer waited;
        waited.start();
        {
            // The increment (or the restart of a wrapped number) is one statement; the row
            // lock it takes covers the read-back.
            QSqlQuery up(nd);
            up.prepare(QStringLiteral(
                "UPDATE HORDNO SET ISEQ = CASE WHEN :ROT = 1 AND (ISEQ + 1 > :RMAX OR ISEQ < :INIT1) "
                "THEN :INIT2 ELSE ISEQ + 1 END WHERE SALEDT = :D AND COALESCE(ISEQ, 0) <> 0"));
            up.bindValue(QStringLiteral(":ROT"), s.useOrdnoRotate ? 1 : 0);
            up.bindValue(QStringLiteral(":RMAX"), s.ordNoRotateMax);
            up.bindValue(QStringLiteral(":INIT1"), s.INITORDNO);
            up.bindValue(QStringLiteral(":INIT2"), s.INITORDNO);
            up.bindValue(QStringLiteral(":D"), day);
            bool updated = false;
            for (int take = 1; take <= kOrdNoRetakes; ++take) {
                waited.restart();
                if (up.exec()) {
                    updated = true;
                    break;
                }
                error = up.lastError();
                // Woken by the holder's commit: the row is free and its committed number is the
                // one to raise now. A wait for the whole lock time-out ends the attempt.
                if (!StoreDatabase::isConflict(error) || StoreDatabase::waitedOutLock(waited.elapsed()))
                    break;
            }
            if (updated && up.numRowsAffected() > 0) {
                error = QSqlError();
                QSqlQuery read(nd);
                read.prepare(QStringLiteral("SELECT ISEQ FROM HORDNO WHERE SALEDT = :D"));
                read.bindValue(QStringLiteral(":D"), day);
                if (read.exec() && read.next())
                    result = read.value(0).toInt();
                else
                    error = read.lastError();
            } else if (updated) {
                error = QSqlError();
                // First number of the day (or a row left at 0). Read committed sees another
                // kiosk's first number as soon as it commits, so nothing here may overwrite a
                // number already taken: the row left at 0 is taken only while it is still 0 (a
                // kiosk that changed it meanwhile makes this a conflict), and a new row is
                // inserted, never merged (a second insert of the date is refused by its unique
                // key). Either refusal starts the attempt again, which then raises the number.
                QSqlQuery first(nd);
                first.prepare(QStringLiteral(
                    "UPDATE HORDNO SET ISEQ = :INIT WHERE SALEDT = :D AND COALESCE(ISEQ, 0) = 0"));
                first.bindValue(QStringLiteral(":INIT"), s.INITORDNO);
                first.bindValue(QStringLiteral(":D"), day);
                QSqlQuery ins(nd);
                ins.prepare(QStringLiteral("INSERT INTO HORDNO (SALEDT, ISEQ) VALUES (:D, :INIT)"));
                ins.bindValue(QStringLiteral(":D"), day);
                ins.bindValue(QStringLiteral(":INIT"), s.INITORDNO);
                QSqlQuery del(nd);
                del.prepare(QStringLiteral("DELETE FROM HORDNO WHERE SALEDT < :D"));
                del.bindValue(QStringLiteral(":D"), day);
                if (!first.exec())
                    error = first.lastError();
                else if (first.numRowsAffected() == 0 && !ins.exec())
                    error = ins.lastError();
                else if (!del.exec())
                    error = del.lastError();
                else
                    result = s.INITORDNO;
            }
        }
        if (error.type() == QSqlError::NoError && result >= 0) {
            // A refused commit leaves nothing open that would hold the row from other kiosks.
            error = StoreDatabase::commitOrRollBackError(nd);
            if (error.type() == QSqlError::NoError)
                return result;
        } else {
            nd.rollback();
        }
        lastError = error.text();
        if (reopen(error))
            continue;
        if (!StoreDatabase::isConflict(error)) {
            if (DM)
                DM->reportDatabaseError(error);
            break;
        }
        // The row stayed held for the whole lock time-out: its holder is not finishing, and
        // each further attempt would wait as long again.
        if (StoreDatabase::waitedOutLock(waited.elapsed()))
            break;
        StoreDatabase::pauseAfterConflict();
    }
    SetErrorLog(QStringLiteral("GetORdNO:") + lastError);
    return -1;
}

int MaxBillNo(QSqlDatabase db)
{
    db = connectionOrDefault(db);
    const QString day = businessDay().SALEORIGIN;
    bool numeric = false;
    const int pos = settings().CurPosNO.trimmed().toInt(&numeric);
    if (!isBusinessDate(day) || !numeric)
        return -1;
    for (const char *table : {"HSALETOTAL", "WHSALETOTAL"}) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT MAX(PSEQ) FROM %1 WHERE MJDT = :D AND POSNO = :P")
                      .arg(QLatin1String(table)));
        q.bindValue(QStringLiteral(":D"), day);
        q.bindValue(QStringLiteral(":P"), pos);
        if (!q.exec() || !q.next()) {
            if (DM)
                DM->reportDatabaseError(q.lastError());
            return -1;
        }
        if (!q.value(0).isNull())
            return q.value(0).toInt() + 1;
    }
    return 1;
}

namespace {
struct KeyColumn {
    const char *table;
    const char *column;
    const char *generator;
};
// The only keys NextSeq hands out; names never come from outside this list.
constexpr KeyColumn kKeys[] = {
    {"VAN", "ISEQ", "GEN_VAN_ISEQ"},
    {"HTABLE", "ISEQ", "GEN_HTABLE_ISEQ"},
    {"HREADYTABLE", "ISEQ", "GEN_HREADYTABLE_ISEQ"},
    {"CLOSESALE", "ISEQ", "GEN_CLOSESALE_ISEQ"},
    {"HCASHRECPAPPR", "REGNO", "GEN_HCASHRECPAPPR_REGNO"},
    {"HDC", "ISEQ", "GEN_HDC_ISEQ"},
    {"HPTAPPR", "REGNO", "GEN_HPTAPPR_REGNO"},
};
} // namespace

int NextSeq(const QString &table, const QString &column, QSqlDatabase db)
{
    return NextSeqs(table, column, 1, db);
}

int NextSeqs(const QString &table, const QString &column, int count, QSqlDatabase db)
{
    db = connectionOrDefault(db);
    const KeyColumn *key = nullptr;
    for (const KeyColumn &k : kKeys)
        if (table.trimmed().compare(QLatin1String(k.table), Qt::CaseInsensitive) == 0
            && column.trimmed().compare(QLatin1String(k.column), Qt::CaseInsensitive) == 0)
            key = &k;
    if (!key) {
        SetErrorLog(QStringLiteral("NextSeq: no key for ") + table + QLatin1Char('.') + column);
        return -1;
    }
    if (count < 1 || count > 10000) {
        SetErrorLog(QStringLiteral("NextSeq: %1 keys asked for").arg(count));
        return -1;
    }
    // The generator is raised past the highest key this transaction can see (its own
    // rows included) by `count`: the keys up to the value it returns are this caller's alone,
    // as every draw of a generator is unique across connections.
    QSqlQuery q(db);
    const QString sql = QStringLiteral(
        "SELECT GEN_ID(%1, MAXVALUE(%4, COALESCE((SELECT MAX(%2) FROM %3), 0) + %4 - GEN_ID(%1, 0))) "
        "FROM RDB$DATABASE")
        .arg(QLatin1String(key->generator), QLatin1String(key->column), QLatin1String(key->table))
        .arg(count);
    if (!q.exec(sql) || !q.next()) {
        if (DM)
            DM->reportDatabaseError(q.lastError());
        return -1;
    }
    const qint64 last = q.value(0).toLongLong();
    const qint64 first = last - count + 1;
    return first > 0 && last <= INT_MAX ? static_cast<int>(first) : -1;
}
