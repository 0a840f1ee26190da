#include "core/store/Numbering.h"

#include "core/store/BusinessDay.h"
#include "core/text/Common.h"
#include "core/store/DataModule.h"
#include "core/store/Database.h"
#include "core/runtime/Log.h"
#include "core/settings/Settings.h"

#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace {

QSqlDatabase connectionOrDefault(QSqlDatabase db)
{
    return db.isValid() ? db : storeDb();
}

// The draw, whole inside the server in one statement: each try takes the number in a transaction
// of its own (autonomous) that is committed before the statement answers, so the day's row is
// locked only while the server works on it and never while the kiosk (stopped, cut off, or just
// slow) is between two round trips. Another kiosk's draw holding the row meanwhile makes the try
// conflict once that draw commits; the next try takes the number after it. A try that waited for
// the row longer than WAITED_OUT ms met a holder that is not finishing (no draw holds it that
// long): the draw gives up, as it does after LIMIT ms or 100 tries in all. Rotation and the first
// number of a day as before; the first number inserts the day's row (never merged: a second
// insert of the date is refused by its unique key and tried again) and drops earlier days.
// The values are written into the block (the driver binds no parameters of a block); they are
// numbers and the date, checked to be eight digits. The statement is run as it stands (never
// prepared with bound values, which would take the block's variables for placeholders).
const char *const kDrawSql =
    "EXECUTE BLOCK RETURNS (N INTEGER) AS "
    "DECLARE D VARCHAR(8) = '%1'; "
    "DECLARE INIT_NO INTEGER = %2; "
    "DECLARE ROT SMALLINT = %3; "
    "DECLARE RMAX INTEGER = %4; "
    "DECLARE WAITED_OUT INTEGER = %5; "
    "DECLARE LIMIT_MS INTEGER = %6; "
    "DECLARE TRIES INTEGER = 0; "
    "DECLARE FIRST_TRY TIMESTAMP; "
    "DECLARE THIS_TRY TIMESTAMP; "
    "BEGIN "
    "  FIRST_TRY = CAST('NOW' AS TIMESTAMP); "
    "  N = NULL; "
    "  WHILE (N IS NULL) DO "
    "  BEGIN "
    "    TRIES = TRIES + 1; "
    "    THIS_TRY = CAST('NOW' AS TIMESTAMP); "
    "    IN AUTONOMOUS TRANSACTION DO "
    "    BEGIN "
    "      UPDATE HORDNO SET ISEQ = CASE WHEN :ROT = 1 AND (ISEQ + 1 > :RMAX OR ISEQ < :INIT_NO) THEN :INIT_NO "
    "        ELSE ISEQ + 1 END WHERE SALEDT = :D AND COALESCE(ISEQ, 0) <> 0 RETURNING ISEQ INTO :N; "
    "      IF (ROW_COUNT = 0) THEN "
    "      BEGIN "
    "        UPDATE HORDNO SET ISEQ = :INIT_NO WHERE SALEDT = :D AND COALESCE(ISEQ, 0) = 0; "
    "        IF (ROW_COUNT = 0) THEN INSERT INTO HORDNO (SALEDT, ISEQ) VALUES (:D, :INIT_NO); "
    "        DELETE FROM HORDNO WHERE SALEDT < :D; "
    "        N = INIT_NO; "
    "      END "
    "    END "
    "    WHEN ANY DO "
    "    BEGIN "
    "      N = NULL; "
    "      IF (GDSCODE NOT IN (335544336, 335544345, 335544510, 335544665, 335544349) OR TRIES >= 100 "
    "          OR DATEDIFF(MILLISECOND FROM THIS_TRY TO CAST('NOW' AS TIMESTAMP)) >= WAITED_OUT "
    "          OR DATEDIFF(MILLISECOND FROM FIRST_TRY TO CAST('NOW' AS TIMESTAMP)) >= LIMIT_MS) THEN "
    "        EXCEPTION; "
    "    END "
    "  END "
    "  SUSPEND; "
    "END";

} // namespace

int GetOrdNo(QSqlDatabase db)
{
    db = connectionOrDefault(db);
    const QString day = businessDay().SALEORIGIN;
    if (!isBusinessDate(day)) {
        SetErrorLog(QStringLiteral("GetORdNO:business date is not set (") + day + QLatin1Char(')'));
        return -1;
    }
    const TSettings &s = settings();
    const int lockTimeoutMs = StoreDatabase::lockTimeoutSeconds() * 1000;
    // A wait that ended with the lock time-out (the server ends it up to a second early); never
    // below half a second, which no draw takes.
    const int waitedOutMs = std::max(lockTimeoutMs - 1100, 500);
    QSqlQuery q(db);
    if (q.exec(QString::fromLatin1(kDrawSql)
                   .arg(day)
                   .arg(s.INITORDNO)
                   .arg(s.useOrdnoRotate ? 1 : 0)
                   .arg(s.ordNoRotateMax)
                   .arg(waitedOutMs)
                   .arg(lockTimeoutMs))
        && q.next() && !q.value(0).isNull())
        return q.value(0).toInt();
    const QSqlError error = q.lastError();
    SetErrorLog(QStringLiteral("GetORdNO:") + error.text());
    if (DM && error.type() != QSqlError::NoError)
        DM->reportDatabaseError(error);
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
        q.prepare(QStringLiteral("SELECT MAX(PSEQ) FROM %1 WHERE MJDT = :D AND POSNO = :P").arg(QLatin1String(table)));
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
struct KeyColumn
{
    const char *table;
    const char *column;
    const char *generator;
};
// The only keys NextSeq hands out; names never come from outside this list.
// clang-format off
constexpr KeyColumn kKeys[] = {
    {"VAN", "ISEQ", "GEN_VAN_ISEQ"},
    {"HTABLE", "ISEQ", "GEN_HTABLE_ISEQ"},
    {"HREADYTABLE", "ISEQ", "GEN_HREADYTABLE_ISEQ"},
    {"CLOSESALE", "ISEQ", "GEN_CLOSESALE_ISEQ"},
    {"HCASHRECPAPPR", "REGNO", "GEN_HCASHRECPAPPR_REGNO"},
    {"HDC", "ISEQ", "GEN_HDC_ISEQ"},
    {"HPTAPPR", "REGNO", "GEN_HPTAPPR_REGNO"},
};
// clang-format on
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
    const QString sql =
        QStringLiteral("SELECT GEN_ID(%1, MAXVALUE(%4, COALESCE((SELECT MAX(%2) FROM %3), 0) + %4 - GEN_ID(%1, 0))) "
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
