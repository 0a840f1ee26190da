/*
 * Reads the trimmed VAT column of a fixed HSTOCK row through the given connection, or through
 * storeDb() when the default, invalid QSqlDatabase is passed. The fixed fallback text is returned
 * when the query fails, which is logged, or when the row does not exist.
 */
#include "core/store/TakeoutFeeVat.h"

#include "core/runtime/Log.h"
#include "core/store/DataModule.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

QString GetTAKEOUT_PREORDER_ADD_AMOUNT_VAT(QSqlDatabase db)
{
    const QString fallback = QStringLiteral("과세");
    if (!db.isValid())
        db = storeDb();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT VAT FROM HSTOCK WHERE STOCKCODE = :S"));
    q.bindValue(QStringLiteral(":S"), QStringLiteral("00000000"));
    if (!q.exec()) {
        SetErrorLog(QStringLiteral("GetTAKEOUT_PREORDER_ADD_AMOUNT_VAT:") + q.lastError().text());
        return fallback;
    }
    if (!q.next())
        return fallback;
    // A NULL VAT gives an empty string, not the fallback.
    return q.value(0).toString().trimmed();
}
