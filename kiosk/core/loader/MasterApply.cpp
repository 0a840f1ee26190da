/*
 * Applies the records of a master reply to the local database in table blocks. run() walks the
 * records in order. A header record commits the open block, may empty its table and resets the
 * progress. A row record listed in kRows deletes the old row by its key and, unless it is marked
 * as a deletion, runs its filtered statement. Each row runs in its own savepoint inside the
 * block's StoreTransaction, so a failure undoes only that row.
 */
#include "core/loader/MasterApply.h"

#include "core/text/Common.h"
#include "core/store/DataModule.h"
#include "core/runtime/Log.h"
#include "core/loader/MasterReply.h"
#include "core/loader/StatementFilter.h"
#include "core/store/StoreTransaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <memory>
#include <optional>

namespace {

// Describes one row-record word: its table, one or two key columns with the fields holding their
// values, the statement field, an optional field whose "D" means delete only, the status prefix
// shown before the progress position, and the label and field used in the error line. Field
// numbers count from 1 as in CutString_s. In records cut by splitReply, field 1 is "ApplyOK" and
// field 2 is the word.
struct RowRecord
{
    const char *word;
    const char *table;
    const char *key1;
    int keyField1;
    const char *key2; // nullptr: one key column
    int keyField2;
    int statementField;
    int deleteOnlyField; // 0: none
    const char *status;
    const char *label;
    int errorField;
};

// clang-format off
const RowRecord kRows[] = {
    {"RMN", "HSTOCK", "STOCKCODE", 3, nullptr, 0, 4, 0, "STOCKCODE LOADING..", "상품등록(", 4},
    {"RAC", "ACCCODE", "ISEQ", 3, nullptr, 0, 4, 0, "ACCCODE LOADING..", "입출금코드(", 4},
    {"RCC", "CANCELCODE", "ISEQ", 3, nullptr, 0, 4, 0, "CANCELCODE LOADING..", "취소코드(", 4},
    {"ROD", "OPENDANGA", "ISEQ", 3, nullptr, 0, 4, 0, "OPENDANGA LOADING..", "오픈단가코드(", 4},
    {"RGF", "HGIFTCODE", "GIFTCODE", 3, nullptr, 0, 4, 0, "GIFTCODE LOADING..", "상품권코드(", 4},
    {"RGS", "GAKSUCODE", "GAKSUCD", 3, nullptr, 0, 4, 0, "GAKSUCODE LOADING..", "객수코드(", 4},
    {"RMG", "HSTOCKGOO", "GUBUNCODE", 3, nullptr, 0, 6, 0, "STOCK KIND LOADING..", "상품구분등록(", 4},
    {"RST", "HSET", "SETCODE", 3, nullptr, 0, 4, 0, "SET LOADING..", "세트등록(", 4},
    {"RSM", "HSETMENU", "ISEQ", 3, "SETCODE", 4, 5, 0, "SETMENU LOADING..", "세트메뉴등록(", 5},
    {"RCP", "CHIP", "ISEQ", 3, nullptr, 0, 4, 0, "CHIP LOADING..", "쿠폰등록(", 4},
    {"RCS", "CHIPSTOCK", "ISEQ", 3, "STOCKCODE", 4, 5, 0, "CHIPSTOCK LOADING..", "쿠폰상품등록(", 5},
    {"HMN", "HMENU", "ISEQ", 3, "MENUNO", 4, 5, 6, "HMENU LOADING..", "메뉴배치등록(", 5},
    {"HMG", "HMENUGUBUN", "ISEQ", 3, nullptr, 0, 4, 5, "HMENU LOADING..", "메뉴배치구분등록(", 4},
};
// clang-format on

struct Header
{
    const char *word;
    const char *table;
};
// Header words whose table is fixed here, with their status text in field 4; RCN names its table
// in field 6 instead.
const Header kHeaders[] = {
    {"ACN", "ACCCODE"}, {"CCN", "CANCELCODE"}, {"ODN", "OPENDANGA"}, {"GFN", "HGIFTCODE"}, {"GSN", "GAKSUCODE"}};

// The driver turns text bound to a numeric parameter into 0 when it cannot read it. Typed
// as text, every value reaches the database as the literal it was, and the database converts
// it ('3500.00' -> 3500) or refuses it. Placeholders are the only '?' of a filtered statement.
QString textParameters(const QString &sql)
{
    QString out = sql;
    // Every '?' is replaced, including those of the key deletes built in row(), and the bind order
    // does not change.
    return out.replace(QLatin1Char('?'), QStringLiteral("CAST(? AS VARCHAR(8191))"));
}

QString shortened(const QString &record)
{
    constexpr int kLogChars = 200;
    return record.size() <= kLogChars ? record : record.left(kLogChars) + QStringLiteral("...");
}

// m_block is the current table block's transaction, opened by its first write and committed by the
// next header or by the end of run(). m_v is a reference, so the view must outlive the Applier.
class Applier
{
public:
    Applier(QSqlDatabase db, int useAutoDown, const MasterApplyView &v)
        : m_db(db)
        , m_mode(useAutoDown)
        , m_v(v)
    {
    }

    MasterApplyResult run(const QStringList &records)
    {
        for (const QString &record : records) {
            SetErrorLog(QStringLiteral("MasterRecord: ") + shortened(record));
            const QString word = CutString_s(record, 2).trimmed();
            if (word == QLatin1String("RCT"))
                break; // records after the end are not read
            // A record that is too long is skipped without being parsed, and it counts as failed
            // only for a row word. A long header is dropped, so the rows after it stay in the
            // block that is still open.
            if (record.size() > kMaxRecordChars) {
                SetErrorLog(QStringLiteral("MasterRecord refused: longer than %1 characters").arg(kMaxRecordChars));
                if (rowRecord(word))
                    ++m_result.failed;
                continue;
            }
            // RCN passes a null status text, so header() shows no status and shows the progress
            // only when the count is above zero. In mode 2 an HSTOCK header also hands field 7 to
            // newCCode.
            if (word == QLatin1String("RCN")) {
                header(record, CutString_s(record, 6).trimmed().toUpper(), QString());
                if (m_mode == 2
                    && CutString_s(record, 6).trimmed().compare(QLatin1String("HSTOCK"), Qt::CaseInsensitive) == 0
                    && m_v.newCCode)
                    m_v.newCCode(CutString_s(record, 7).trimmed());
            } else if (const Header *h = headerRecord(word)) {
                header(record, QLatin1String(h->table), CutString_s(record, 4));
            } else if (const RowRecord *r = rowRecord(word)) {
                row(*r, record);
            }
        }
        endBlock();
        return m_result;
    }

private:
    static const RowRecord *rowRecord(const QString &word)
    {
        for (const RowRecord &r : kRows)
            if (word == QLatin1String(r.word))
                return &r;
        return nullptr;
    }
    static const Header *headerRecord(const QString &word)
    {
        for (const Header &h : kHeaders)
            if (word == QLatin1String(h.word))
                return &h;
        return nullptr;
    }

    void status(const QString &s)
    {
        if (m_v.status)
            m_v.status(s);
    }

    // A failed begin leaves m_block empty, so the row fails and the next record tries to begin
    // again.
    bool beginBlock()
    {
        if (m_block)
            return true;
        // Joins a StoreTransaction already open on the connection (which then commits the block).
        auto block = std::make_unique<StoreTransaction>(m_db);
        if (!block->began()) {
            SetErrorLog(QStringLiteral("MasterRecord: no transaction: ") + block->errorText());
            return false;
        }
        m_block = std::move(block);
        return true;
    }

    void endBlock()
    {
        if (!m_block)
            return;
        const std::unique_ptr<StoreTransaction> block = std::move(m_block);
        // a refused commit leaves nothing open that would hold master rows from other kiosks
        if (!block->commit())
            SetErrorLog(QStringLiteral("MasterRecord: commit failed: ") + block->errorText());
    }

    // Values bind by position, so the list must match the '?' from left to right; on failure the
    // driver's message goes to *error.
    bool exec(const QString &sql, const QStringList &values, QString *error)
    {
        QSqlQuery q(m_db);
        if (!q.prepare(textParameters(sql))) {
            *error = q.lastError().text();
            return false;
        }
        for (const QString &v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            *error = q.lastError().text();
            return false;
        }
        return true;
    }

    static void rollBack(StoreSavepoint &sp)
    {
        if (!sp.rollback())
            SetErrorLog(QStringLiteral("MasterRecord: rollback failed: ") + sp.error());
    }

    // Each header commits the previous block first. A wipe count above zero in field 5 empties the
    // table, but only for a name in masterTables(). Field 3, the row count, resets the progress:
    // for example, an RCN with count 0 resets it hidden, while a kHeaders header always shows it.
    void header(const QString &record, const QString &table, const QString &statusText)
    {
        endBlock();
        if (!statusText.isNull())
            status(statusText);
        const int wipe = CutString_i(record, 5);
        if (wipe > 0) {
            if (!masterTables().contains(table)) {
                SetErrorLog(QStringLiteral("MasterRecord: wipe of table %1 refused").arg(shortened(table)));
            } else if (beginBlock()) {
                StoreSavepoint sp(m_db, "MASTER_REC");
                QString error;
                // The table name is one of our own constants, checked above.
                if (sp.ok() && !exec(QStringLiteral("DELETE FROM ") + table, {}, &error)) {
                    rollBack(sp);
                    SetErrorLog(error);
                }
                // Release runs after a rollback too, and the block stays open for the rows that
                // follow.
                sp.release();
            }
        }
        const int count = CutString_i(record, 3);
        if (m_v.progressReset)
            m_v.progressReset(count, statusText.isNull() ? count > 0 : true);
    }

    // The old row is always deleted first by its key, then rewritten by the record's statement
    // unless the delete-only field reads "D". For RSM the delete is "DELETE FROM HSETMENU WHERE
    // ISEQ = ? AND SETCODE = ?", bound to fields 3 and 4 trimmed; then field 5 is filtered and
    // run.
    void row(const RowRecord &r, const QString &record)
    {
        if (m_v.progressStep)
            m_v.progressStep();
        const int pos = m_v.progressPosition ? m_v.progressPosition() : 0;
        status(QLatin1String(r.status) + QString::number(pos));
        if (m_v.letEventsRun)
            m_v.letEventsRun();

        QString error;
        std::optional<StoreSavepoint> sp;
        bool ok = beginBlock();
        if (ok) {
            sp.emplace(m_db, "MASTER_REC");
            ok = sp->ok();
        }
        if (!ok)
            error = m_db.lastError().text();
        if (ok) {
            QString sql =
                QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(QLatin1String(r.table), QLatin1String(r.key1));
            QStringList keys{CutString_s(record, r.keyField1).trimmed()};
            if (r.key2) {
                sql += QStringLiteral(" AND %1 = ?").arg(QLatin1String(r.key2));
                keys << CutString_s(record, r.keyField2).trimmed();
            }
            ok = exec(sql, keys, &error);
        }
        // Only HMN (field 6) and HMG (field 5) have a delete-only field; for them, "D" keeps the
        // delete and skips the statement.
        const bool deleteOnly =
            r.deleteOnlyField && CutString_s(record, r.deleteOnlyField).trimmed() == QLatin1String("D");
        if (ok && !deleteOnly) {
            // Only statements on tables in masterTables() pass. A refusal counts as a failure and
            // rolls back the delete, so the old row survives.
            const FilteredStatement st = filterStatement(CutString_s(record, r.statementField), masterTables());
            if (!st.ok) {
                ok = false;
                error = QStringLiteral("statement refused: ") + st.error;
            } else {
                // Names and codes are one-line texts: a line break or control byte from the
                // server would split a receipt line or command a printer.
                QStringList values = st.values;
                for (int n = 0; n < st.writtenValues && n < values.size(); ++n)
                    values[n] = singleLineName(values[n]);
                ok = exec(st.sql, values, &error);
            }
        }
        if (ok) {
            sp->release();
            ++m_result.applied;
            return;
        }
        // The error line joins the label, the errorField value and the driver message; only a
        // failed RST also shows it as status.
        ++m_result.failed;
        if (sp)
            rollBack(*sp);
        const QString line =
            QString::fromUtf8(r.label) + CutString_s(record, r.errorField) + QStringLiteral(")중 오류") + error;
        SetErrorLog(shortened(line));
        if (QLatin1String(r.word) == QLatin1String("RST"))
            status(line);
    }

    QSqlDatabase m_db;
    int m_mode;
    const MasterApplyView &m_v;
    std::unique_ptr<StoreTransaction> m_block; // the table block's, between two headers
    MasterApplyResult m_result;
};

} // namespace

// Each call builds a fresh Applier, so no block or count carries over between replies.
MasterApplyResult applyMasterRecords(QSqlDatabase db, const QStringList &records, int useAutoDown,
                                     const MasterApplyView &view)
{
    return Applier(db, useAutoDown, view).run(records);
}
