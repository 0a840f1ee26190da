#include "sale/SqlSteps.h"

#include <QEventLoop>
#include <QTimer>

namespace sqlsteps {

void bind(QSqlQuery &q, std::initializer_list<Binding> values)
{
    for (const Binding &b : values) {
        // A text left empty is stored as an empty text: the kitchen's programs read these
        // tables and take no value for something else. A NULL is written as NULL in the SQL.
        const bool emptyText = b.second.typeId() == QMetaType::QString && b.second.toString().isNull();
        q.bindValue(QLatin1Char(':') + QLatin1String(b.first), emptyText ? QVariant(QStringLiteral("")) : b.second);
    }
}

bool exec(QSqlQuery &q, std::initializer_list<Binding> values, QString *error)
{
    bind(q, values);
    if (q.exec())
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

bool run(QSqlDatabase db, const QString &sql, std::initializer_list<Binding> values, QString *error,
         QSqlError *sqlError)
{
    QSqlQuery q(db);
    bool ok = q.prepare(sql);
    if (ok) {
        bind(q, values);
        ok = q.exec();
    }
    if (!ok) {
        if (error)
            *error = q.lastError().text();
        if (sqlError)
            *sqlError = q.lastError();
    }
    return ok;
}

void waitMs(int ms)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace sqlsteps
