#include "sale/PaymentIntents.h"

#include "core/runtime/Clock.h"
#include "core/store/DataModule.h"
#include "core/runtime/Log.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace payintent {
namespace {

struct Word
{
    Kind kind;
    const char *word;
};
constexpr Word kKinds[] = {{Kind::Card, "CARD"},       {Kind::CashReceipt, "CASHRCPT"}, {Kind::Vorla, "VORLA"},
                           {Kind::Prepaid, "PREPAID"}, {Kind::Points, "POINTS"},        {Kind::Payout, "PAYOUT"},
                           {Kind::Accept, "ACCEPT"},   {Kind::Outputs, "OUTPUTS"}};

struct StateName
{
    State state;
    const char *word;
};
constexpr StateName kStates[] = {{State::Open, "OPEN"},       {State::Done, "DONE"},       {State::Refused, "REFUSED"},
                                 {State::Staff, "STAFF"},     {State::Settled, "SETTLED"}, {State::Working, "WORKING"}};

QString stampNow()
{
    return Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
}

const QString kColumns = QStringLiteral("ID, POSNO, TABLENO, KIND, ORDSTAMP, ORDNO, AMOUNT, NETWORK, REQKEYS, STATE, "
                                        "RESULT, ROWKEY, CRT_DATE, UPD_DATE");

Intent fromQuery(const QSqlQuery &q)
{
    Intent i;
    i.id = q.value(0).toLongLong();
    i.posNo = q.value(1).toString().trimmed();
    i.tableNo = q.value(2).toInt();
    i.kindText = q.value(3).toString().trimmed();
    i.kind = kindOf(i.kindText);
    i.ordStamp = q.value(4).toString().trimmed();
    i.ordNo = q.value(5).toInt();
    i.amount = q.value(6).toLongLong();
    i.network = q.value(7).toString().trimmed();
    i.keys = q.value(8).toString();
    i.stateText = q.value(9).toString().trimmed();
    i.state = stateOf(i.stateText);
    i.result = q.value(10).toString();
    i.rowKey = q.value(11).toLongLong();
    i.created = q.value(12).toString().trimmed();
    i.updated = q.value(13).toString().trimmed();
    return i;
}

QList<Intent> select(QSqlDatabase db, const QString &where, const QVariantList &values, bool *ok)
{
    QList<Intent> out;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM PAY_INTENT WHERE ") + where
              + QStringLiteral(" ORDER BY ID"));
    for (const QVariant &v : values)
        q.addBindValue(v);
    const bool good = q.exec();
    if (!good)
        SetErrorLog(QStringLiteral("결제기록 조회실패: ") + q.lastError().text());
    while (good && q.next())
        out << fromQuery(q);
    if (ok)
        *ok = good;
    return out;
}

bool relationExists(QSqlDatabase db, const QString &table, bool *exists)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"));
    q.addBindValue(table);
    if (!q.exec() || !q.next())
        return false;
    *exists = q.value(0).toInt() > 0;
    return true;
}

bool generatorExists(QSqlDatabase db, bool *exists)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = 'GEN_PAY_INTENT_ID'"));
    if (!q.exec() || !q.next())
        return false;
    *exists = q.value(0).toInt() > 0;
    return true;
}

// Runs one statement of the table's definition in a transaction of its own.
bool define(QSqlDatabase db, const QString &sql, QString *error)
{
    const QSqlError e = StoreDatabase::runOwnTransaction(db, QStringLiteral("PAY_INTENT"), [&](QSqlDatabase &d) {
        QSqlQuery q(d);
        return q.exec(sql) ? QSqlError() : q.lastError();
    });
    if (e.type() == QSqlError::NoError)
        return true;
    if (error)
        *error = e.text();
    return false;
}

bool update(QSqlDatabase db, qint64 id, State state, const QString &result, qint64 rowKey, const QString &fromStates,
            QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE PAY_INTENT SET STATE = ?, RESULT = ?, ROWKEY = ?, UPD_DATE = ? WHERE ID = ? "
                             "AND STATE IN (")
              + fromStates + QStringLiteral(")"));
    q.addBindValue(stateWord(state));
    q.addBindValue(result.left(1000));
    q.addBindValue(rowKey);
    q.addBindValue(stampNow());
    q.addBindValue(id);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    if (q.numRowsAffected() != 1) {
        if (error)
            *error = QStringLiteral("no open intent %1").arg(id);
        return false;
    }
    return true;
}

const QString kOpenStates = QStringLiteral("'OPEN', 'WORKING'");

} // namespace

QString kindWord(Kind kind)
{
    for (const Word &w : kKinds)
        if (w.kind == kind)
            return QString::fromLatin1(w.word);
    return QStringLiteral("UNKNOWN");
}

Kind kindOf(const QString &word)
{
    const QString w = word.trimmed().toUpper();
    for (const Word &k : kKinds)
        if (w == QLatin1String(k.word))
            return k.kind;
    return Kind::Unknown;
}

QString stateWord(State state)
{
    for (const StateName &s : kStates)
        if (s.state == state)
            return QString::fromLatin1(s.word);
    return QStringLiteral("UNKNOWN");
}

State stateOf(const QString &word)
{
    const QString w = word.trimmed().toUpper();
    for (const StateName &s : kStates)
        if (w == QLatin1String(s.word))
            return s.state;
    return State::Unknown;
}

bool Intent::damaged() const
{
    if (kind == Kind::Unknown || state == State::Unknown || posNo.isEmpty())
        return true;
    // every kind but a manager's card cancellation belongs to an order
    const bool needsOrder = kind != Kind::Card && kind != Kind::Vorla && kind != Kind::Payout;
    return needsOrder && ordStamp.isEmpty();
}

QString keyText(const QList<QPair<QString, QString>> &pairs)
{
    QStringList parts;
    for (const auto &p : pairs) {
        QString v = p.second;
        v.replace(QLatin1Char(';'), QLatin1Char(' ')).replace(QLatin1Char('='), QLatin1Char(' '));
        parts << p.first + QLatin1Char('=') + v;
    }
    return parts.join(QLatin1Char(';'));
}

QString keyValue(const QString &keys, const QString &name)
{
    for (const QString &part : keys.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        if (eq > 0 && part.left(eq).trimmed() == name)
            return part.mid(eq + 1);
    }
    return {};
}

bool ensureTable(QSqlDatabase db, QString *error)
{
    bool table = false, generator = false;
    if (!relationExists(db, QStringLiteral("PAY_INTENT"), &table) || !generatorExists(db, &generator)) {
        if (error)
            *error = QStringLiteral("the store's catalogue could not be read");
        return false;
    }
    if (!table) {
        SetErrorLog(QStringLiteral("PAY_INTENT: made on this store"));
        const bool made =
            define(db,
                   QStringLiteral("CREATE TABLE PAY_INTENT (ID INTEGER NOT NULL, POSNO VARCHAR(10), TABLENO INTEGER "
                                  "DEFAULT 1, KIND VARCHAR(10), ORDSTAMP VARCHAR(14), ORDNO INTEGER DEFAULT 0, AMOUNT "
                                  "INTEGER DEFAULT 0, NETWORK VARCHAR(20), REQKEYS VARCHAR(1000), STATE VARCHAR(8), "
                                  "RESULT VARCHAR(1000), ROWKEY INTEGER DEFAULT 0, CRT_DATE VARCHAR(14), UPD_DATE "
                                  "VARCHAR(14), CONSTRAINT PK_PAY_INTENT PRIMARY KEY (ID))"),
                   error)
            && define(db, QStringLiteral("CREATE INDEX IX_PAY_INTENT_STATE ON PAY_INTENT (POSNO, STATE)"), error);
        // another kiosk of the store may have made it meanwhile
        if (!made && !(relationExists(db, QStringLiteral("PAY_INTENT"), &table) && table))
            return false;
    }
    if (!generator) {
        const bool made = define(db, QStringLiteral("CREATE SEQUENCE GEN_PAY_INTENT_ID"), error);
        if (!made && !(generatorExists(db, &generator) && generator))
            return false;
    }
    return true;
}

Intent forOrder(Kind kind, int tableNo, qint64 amount, const QString &network, const QString &keys)
{
    const TORDER_REC_AMT &o = ORDER_REC_AMT;
    Intent i;
    i.posNo = settings().CurPosNO.trimmed();
    i.tableNo = tableNo;
    i.kind = kind;
    i.ordStamp = o.ORDER_TIME.left(14);
    i.ordNo = o.ORDNO;
    i.amount = amount;
    i.network = network;
    i.keys = keys;
    return i;
}

namespace {
QSqlError insertIntent(QSqlDatabase &d, const Intent &intent, qint64 &id)
{
    QSqlQuery gen(d);
    if (!gen.exec(QStringLiteral("SELECT NEXT VALUE FOR GEN_PAY_INTENT_ID FROM RDB$DATABASE")) || !gen.next())
        return gen.lastError();
    id = gen.value(0).toLongLong();
    QSqlQuery q(d);
    q.prepare(QStringLiteral("INSERT INTO PAY_INTENT (") + kColumns
              + QStringLiteral(") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const QString now = stampNow();
    q.addBindValue(id);
    q.addBindValue(intent.posNo.left(10));
    q.addBindValue(intent.tableNo);
    q.addBindValue(kindWord(intent.kind));
    q.addBindValue(intent.ordStamp.left(14));
    q.addBindValue(intent.ordNo);
    q.addBindValue(intent.amount);
    q.addBindValue(intent.network.left(20));
    q.addBindValue(intent.keys.left(1000));
    q.addBindValue(stateWord(intent.state == State::Unknown ? State::Open : intent.state));
    q.addBindValue(intent.result.left(1000));
    q.addBindValue(intent.rowKey);
    q.addBindValue(now);
    q.addBindValue(now);
    return q.exec() ? QSqlError() : q.lastError();
}
} // namespace

qint64 openIn(QSqlDatabase db, const Intent &intent, QString *error)
{
    qint64 id = 0;
    const QSqlError e = insertIntent(db, intent, id);
    if (e.type() == QSqlError::NoError)
        return id;
    if (error)
        *error = e.text();
    return 0;
}

qint64 open(QSqlDatabase db, const Intent &intent)
{
    qint64 id = 0;
    const QSqlError e = StoreDatabase::runOwnTransaction(db, QStringLiteral("PAY_INTENT"),
                                                         [&](QSqlDatabase &d) { return insertIntent(d, intent, id); });
    if (e.type() != QSqlError::NoError) {
        SetErrorLog(QStringLiteral("결제기록 저장실패, 요청하지 않음: ") + kindWord(intent.kind) + QLatin1Char(' ')
                    + QString::number(intent.amount) + QLatin1Char(' ') + e.text());
        return 0;
    }
    return id;
}

bool addKeys(QSqlDatabase db, qint64 id, const QString &keys)
{
    if (id <= 0)
        return true;
    const Intent current = byId(db, id);
    if (current.id == 0)
        return false;
    QStringList parts = current.keys.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &added : keys.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = added.section(QLatin1Char('='), 0, 0);
        parts.erase(std::remove_if(parts.begin(), parts.end(),
                                   [&](const QString &p) { return p.section(QLatin1Char('='), 0, 0) == name; }),
                    parts.end());
        parts << added;
    }
    const QSqlError e = StoreDatabase::runOwnTransaction(db, QStringLiteral("PAY_INTENT"), [&](QSqlDatabase &d) {
        QSqlQuery q(d);
        q.prepare(QStringLiteral("UPDATE PAY_INTENT SET REQKEYS = ?, UPD_DATE = ? WHERE ID = ?"));
        q.addBindValue(parts.join(QLatin1Char(';')).left(1000));
        q.addBindValue(stampNow());
        q.addBindValue(id);
        return q.exec() ? QSqlError() : q.lastError();
    });
    if (e.type() != QSqlError::NoError) {
        SetErrorLog(QStringLiteral("결제기록 갱신실패 %1: ").arg(id) + e.text());
        return false;
    }
    return true;
}

bool settleIn(QSqlDatabase db, qint64 id, State state, const QString &result, qint64 rowKey, QString *error)
{
    return update(db, id, state, result, rowKey, kOpenStates, error);
}

bool settle(QSqlDatabase db, qint64 id, State state, const QString &result, qint64 rowKey)
{
    if (id <= 0)
        return true;
    QString why;
    const QSqlError e = StoreDatabase::runOwnTransaction(db, QStringLiteral("PAY_INTENT"), [&](QSqlDatabase &d) {
        return update(d, id, state, result, rowKey, kOpenStates, &why) ? QSqlError()
                                                                      : QSqlError(why, {}, QSqlError::UnknownError);
    });
    if (e.type() == QSqlError::NoError)
        return true;
    SetErrorLog(QStringLiteral("결제기록 정리실패 %1 %2: ").arg(id).arg(stateWord(state)) + e.text());
    return false;
}

bool settleByStaff(QSqlDatabase db, qint64 id, const QString &decision, QString *error)
{
    QString why;
    const QSqlError e = StoreDatabase::runOwnTransaction(db, QStringLiteral("PAY_INTENT"), [&](QSqlDatabase &d) {
        QSqlQuery q(d);
        // a damaged row may hold any state word; only a settled one stays as it is
        q.prepare(QStringLiteral("UPDATE PAY_INTENT SET STATE = 'SETTLED', RESULT = ?, UPD_DATE = ? WHERE ID = ? AND "
                                 "(STATE IS NULL OR STATE <> 'SETTLED')"));
        q.addBindValue(decision.left(1000));
        q.addBindValue(stampNow());
        q.addBindValue(id);
        if (!q.exec())
            return q.lastError();
        if (q.numRowsAffected() != 1)
            return QSqlError(QStringLiteral("already settled"), {}, QSqlError::UnknownError);
        return QSqlError();
    });
    if (e.type() == QSqlError::NoError) {
        SetErrorLog(QStringLiteral("결제기록 %1 직원처리: ").arg(id) + decision);
        return true;
    }
    why = e.text();
    if (error)
        *error = why;
    SetErrorLog(QStringLiteral("결제기록 %1 직원처리 실패: ").arg(id) + why);
    return false;
}

QList<Intent> unsettled(QSqlDatabase db, const QString &posNo, bool *ok)
{
    QList<Intent> rows = select(db, QStringLiteral("POSNO = ? AND (STATE IS NULL OR STATE <> 'SETTLED')"),
                                {posNo.trimmed()}, ok);
    QList<Intent> out;
    for (const Intent &i : rows)
        if (i.damaged() || i.state == State::Open || i.state == State::Working || i.state == State::Staff)
            out << i;
    return out;
}

QList<Intent> awaitingStaff(QSqlDatabase db, const QString &posNo, bool *ok)
{
    QList<Intent> out;
    for (const Intent &i : unsettled(db, posNo, ok))
        if (i.state == State::Staff || i.damaged())
            out << i;
    return out;
}

Intent byId(QSqlDatabase db, qint64 id)
{
    const QList<Intent> rows = select(db, QStringLiteral("ID = ?"), {id}, nullptr);
    return rows.isEmpty() ? Intent() : rows.first();
}

bool blocksCharging(QSqlDatabase db, const QString &posNo, int tableNo)
{
    bool ok = false;
    const QList<Intent> rows = unsettled(db, posNo, &ok);
    if (!ok)
        return true;
    for (const Intent &i : rows) {
        if (i.tableNo != tableNo)
            continue;
        switch (i.kind) {
        case Kind::Card:
        case Kind::Vorla:
        case Kind::Prepaid:
        case Kind::Accept:
            return true;
        case Kind::Payout:
            // change of a paid order is staff's; a pay-back of an unfinished order is its money
            if (keyValue(i.keys, QStringLiteral("purpose")) == QLatin1String("payback"))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

QString maskedKeys(const Intent &i)
{
    QString keys = i.keys;
    for (const QString &secret : {QStringLiteral("card"), QStringLiteral("member"), QStringLiteral("identity")}) {
        const QString v = keyValue(keys, secret);
        if (!v.isEmpty())
            keys.replace(secret + QLatin1Char('=') + v, secret + QLatin1Char('=') + maskSensitive(v));
    }
    return keys;
}

QString describe(const Intent &i)
{
    const QString keys = maskedKeys(i);
    return QStringLiteral("#%1 %2 %3 POS %4 테이블 %5 주문 %6/%7 금액 %8 망 %9 요청 [%10] 결과 [%11] 행 %12 시각 %13")
        .arg(i.id)
        .arg(i.kindText.isEmpty() ? kindWord(i.kind) : i.kindText)
        .arg(i.stateText.isEmpty() ? stateWord(i.state) : i.stateText)
        .arg(i.posNo)
        .arg(i.tableNo)
        .arg(i.ordNo)
        .arg(i.ordStamp)
        .arg(i.amount)
        .arg(i.network, keys, i.result)
        .arg(i.rowKey)
        .arg(i.created);
}

} // namespace payintent
