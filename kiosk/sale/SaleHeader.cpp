/*
 * Writes and reads the sale header table HSALETOTAL from one column table. Each entry pairs a
 * column name with a function that binds the matching SaleHeader field and one that reads it back.
 * The same list, in table order, builds the INSERT text, the SELECT text of readSaleHeader and the
 * list callers get from saleHeaderColumns. saleHeaderAt reads values by position, so any query it
 * reads must select these columns first and in exactly this order.
 */
#include "sale/SaleHeader.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <iterator>
#include <type_traits>

namespace salesave {

namespace {

// Each column once: its name, how its field is bound and how it is read back.
struct Column
{
    const char *name;
    QVariant (*get)(const SaleHeader &);
    void (*set)(SaleHeader &, const QVariant &);
};

template <auto Field> QVariant fieldValue(const SaleHeader &h)
{
    // Field is a pointer to member, so each column gets its own instance of this function,
    // reaching the field through h.*Field.
    const auto &v = h.*Field;
    // A text left empty is stored as an empty text, never as NULL.
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, QString>)
        return v.isNull() ? QVariant(QStringLiteral("")) : QVariant(v);
    else
        return QVariant::fromValue(v);
}

template <auto Field> void readField(SaleHeader &h, const QVariant &v)
{
    auto &f = h.*Field;
    using T = std::decay_t<decltype(f)>;
    // Texts are trimmed, so blanks padding a fixed-width column do not come back; a NULL number
    // reads as 0 through toLongLong or toInt.
    if constexpr (std::is_same_v<T, QString>)
        f = v.toString().trimmed();
    else if constexpr (std::is_same_v<T, qint64>)
        f = v.toLongLong();
    else
        f = v.toInt();
}

// Unformatted: clang-format takes the template arguments for comparisons and splits the macro.
// clang-format off
#define SALE_COLUMN(name) Column{#name, &fieldValue<&SaleHeader::name>, &readField<&SaleHeader::name>}

// The order of these entries is the order of every column list and of the positions saleHeaderAt
// reads; a reordered entry shifts all the values after it.
const Column kColumns[] = {
    SALE_COLUMN(POSNO),    SALE_COLUMN(PNDT),     SALE_COLUMN(PSEQ),      SALE_COLUMN(MJDT),
    SALE_COLUMN(TOTALAMT), SALE_COLUMN(CASH),     SALE_COLUMN(CREDIT),    SALE_COLUMN(ADVAMT),
    SALE_COLUMN(GIFTAMT),  SALE_COLUMN(POINTAMT), SALE_COLUMN(DIVAMT),    SALE_COLUMN(SALEAMT),
    SALE_COLUMN(ACCEPTAMT), SALE_COLUMN(RECVAMT), SALE_COLUMN(SENDAMT),   SALE_COLUMN(VATGB),
    SALE_COLUMN(VAT),      SALE_COLUMN(SVCAMT),   SALE_COLUMN(PANMEGB),   SALE_COLUMN(GJGB),
    SALE_COLUMN(GAKCH),    SALE_COLUMN(GAKSU),    SALE_COLUMN(CHECKIN),   SALE_COLUMN(CHECKOUT),
    SALE_COLUMN(CARDNO),   SALE_COLUMN(REGNO),    SALE_COLUMN(REGSEQ),    SALE_COLUMN(POINTCARD),
    SALE_COLUMN(PREGNO),   SALE_COLUMN(PREGSEQ),  SALE_COLUMN(ADVCARD),   SALE_COLUMN(AREGNO),
    SALE_COLUMN(AREGSEQ),  SALE_COLUMN(GIFTCARD), SALE_COLUMN(GREGNO),    SALE_COLUMN(GREGSEQ),
    SALE_COLUMN(INPUTID),  SALE_COLUMN(INPUTDT),  SALE_COLUMN(SALEAMT2),  SALE_COLUMN(GAKSUSEQ),
    SALE_COLUMN(TABLENO),  SALE_COLUMN(TABLENM),  SALE_COLUMN(ORDPOS),    SALE_COLUMN(ORDNO),
    SALE_COLUMN(SMAN),     SALE_COLUMN(DTIME),    SALE_COLUMN(ITIME),     SALE_COLUMN(OTIME),
    SALE_COLUMN(DSEQ),     SALE_COLUMN(SENDGB),   SALE_COLUMN(ASEQ),
};
// clang-format on

#undef SALE_COLUMN

QStringList columnNames()
{
    QStringList names;
    for (const Column &c : kColumns)
        names << QLatin1String(c.name);
    return names;
}

} // namespace

QString saleHeaderColumns()
{
    return columnNames().join(QStringLiteral(", "));
}

int saleHeaderColumnCount()
{
    return int(std::size(kColumns));
}

SaleHeader saleHeaderAt(const QSqlQuery &q)
{
    SaleHeader h;
    int i = 0;
    for (const Column &c : kColumns)
        c.set(h, q.value(i++));
    return h;
}

bool insertSaleHeader(QSqlDatabase db, const SaleHeader &h, QString *error)
{
    // Built once, on the first call. The second join puts ", :" between the names, so the VALUES
    // list reads ":POSNO, :PNDT, ..." to match the column list.
    static const QString sql = [] {
        const QStringList names = columnNames();
        return QStringLiteral("INSERT INTO HSALETOTAL (%1) VALUES (:%2)")
            .arg(names.join(QStringLiteral(", ")), names.join(QStringLiteral(", :")));
    }();
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    // Each value is bound by its placeholder name, the column name with ':' before it, so binding
    // does not depend on position.
    for (const Column &c : kColumns)
        q.bindValue(QLatin1Char(':') + QLatin1String(c.name), c.get(h));
    if (q.exec())
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

bool readSaleHeader(QSqlDatabase db, int posNo, const QString &mjdt, int pseq, SaleHeader *h, QString *error)
{
    static const QString sql = QStringLiteral("SELECT %1 FROM HSALETOTAL WHERE POSNO = :P AND MJDT = :D AND PSEQ = :Q")
                                   .arg(saleHeaderColumns());
    QSqlQuery q(db);
    q.prepare(sql);
    q.bindValue(QStringLiteral(":P"), posNo);
    q.bindValue(QStringLiteral(":D"), mjdt);
    q.bindValue(QStringLiteral(":Q"), pseq);
    // When there is no database error, the query ran but matched no row, so the message names the
    // sale as "sale <mjdt>/<pseq> not found".
    if (!q.exec() || !q.next()) {
        if (error)
            *error = q.lastError().type() != QSqlError::NoError
                         ? q.lastError().text()
                         : QStringLiteral("sale %1/%2 not found").arg(mjdt).arg(pseq);
        return false;
    }
    *h = saleHeaderAt(q);
    return true;
}

} // namespace salesave
