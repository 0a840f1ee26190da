#include "core/store/PosLease.h"

#include "core/runtime/Log.h"
#include "core/runtime/Paths.h"
#include "core/store/DataModule.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QUuid>

namespace {

bool tableExists(QSqlDatabase db, bool *exists)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'POS_LEASE'"))
        || !q.next())
        return false;
    *exists = q.value(0).toInt() > 0;
    return true;
}

// A statement in a transaction of its own; the rows it changed in *rows.
bool runAlone(QSqlDatabase db, const QString &sql, const QVariantList &values, int *rows, QString *error)
{
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        *error = q.lastError().text();
        q.finish();
        db.rollback();
        return false;
    }
    if (rows)
        *rows = q.numRowsAffected();
    q.finish();
    if (!db.commit()) {
        *error = db.lastError().text();
        db.rollback();
        return false;
    }
    return true;
}

} // namespace

PosLease::PosLease(QSqlDatabase db, QString posNo, QString kiosk, WaitClock &clock)
    : m_db(std::move(db))
    , m_posNo(posNo.trimmed())
    , m_kiosk(kiosk.left(200))
    , m_token(QUuid::createUuid().toString(QUuid::WithoutBraces))
    , m_clock(clock)
{
}

PosLease::~PosLease()
{
    release();
}

QString PosLease::thisKiosk()
{
    return QSysInfo::machineHostName() + QLatin1Char(':') + Paths::PG_PATH();
}

QString PosLease::inUseText(const QString &posNo, const QString &holder)
{
    return QStringLiteral("POS 번호 %1은(는) 이 매장의 다른 키오스크(%2)가 사용하고 있습니다. 이 키오스크는 "
                          "시작하지 않습니다.\r이 키오스크의 Morvent.ini [Morvent] PosNo를 매장에서 쓰지 않는 번호로 "
                          "바꾼 뒤 다시 시작하십시요.")
        .arg(posNo.trimmed(), holder);
}

bool PosLease::ensureTable(QSqlDatabase db, QString *error)
{
    bool exists = false;
    if (!tableExists(db, &exists)) {
        if (error)
            *error = QStringLiteral("the store's catalogue could not be read");
        return false;
    }
    if (exists)
        return true;
    QString why;
    if (runAlone(db,
                 QStringLiteral("CREATE TABLE POS_LEASE (POSNO VARCHAR(10) NOT NULL, TOKEN VARCHAR(40), KIOSK "
                                "VARCHAR(200), SEEN TIMESTAMP, CONSTRAINT PK_POS_LEASE PRIMARY KEY (POSNO))"),
                 {}, nullptr, &why)) {
        SetErrorLog(QStringLiteral("POS_LEASE: made on this store"));
        return true;
    }
    // another kiosk of the store may have made it meanwhile
    if (tableExists(db, &exists) && exists)
        return true;
    if (error)
        *error = why;
    return false;
}

PosLease::Take PosLease::take()
{
    m_holder.clear();
    m_takenFrom.clear();
    m_error.clear();
    QString before;
    {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT KIOSK FROM POS_LEASE WHERE POSNO = ?"));
        q.addBindValue(m_posNo);
        if (q.exec() && q.next())
            before = q.value(0).toString().trimmed();
    }
    int rows = 0;
    // This kiosk's own row (an earlier run of it that did not end in order) or one not renewed
    // for the bound is taken over; else a new row, which fails while another kiosk holds one.
    const bool updated = runAlone(
        m_db,
        QStringLiteral("UPDATE POS_LEASE SET TOKEN = ?, KIOSK = ?, SEEN = CURRENT_TIMESTAMP WHERE POSNO = ? AND "
                       "(TOKEN = ? OR KIOSK = ? OR SEEN IS NULL OR SEEN < DATEADD(%1 SECOND TO CURRENT_TIMESTAMP))")
            .arg(-kStaleSeconds),
        {m_token, m_kiosk, m_posNo, m_token, m_kiosk}, &rows, &m_error);
    if (updated && rows == 0)
        runAlone(
            m_db,
            QStringLiteral("INSERT INTO POS_LEASE (POSNO, TOKEN, KIOSK, SEEN) VALUES (?, ?, ?, CURRENT_TIMESTAMP)"),
            {m_posNo, m_token, m_kiosk}, &rows, &m_error);
    if (m_error.isEmpty() && rows == 1) {
        if (!before.isEmpty() && before != m_kiosk)
            m_takenFrom = before;
        m_held = true;
        renewWhenStoreIsBack();
        keepRenewing();
        return Take::Taken;
    }
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT KIOSK FROM POS_LEASE WHERE POSNO = ? AND TOKEN <> ?"));
    q.addBindValue(m_posNo);
    q.addBindValue(m_token);
    if (q.exec() && q.next()) {
        m_holder = q.value(0).toString().trimmed();
        m_held = false;
        return Take::InUse;
    }
    if (m_error.isEmpty())
        m_error = q.lastError().text();
    return Take::NoStore;
}

void PosLease::keepRenewing()
{
    m_clock.wakeIn(kRenewMs, [this] { renew(); });
}

bool PosLease::renewRow(int *rows, QString *why)
{
    const QString sql = QStringLiteral("UPDATE POS_LEASE SET SEEN = CURRENT_TIMESTAMP WHERE POSNO = ? AND TOKEN = ?");
    if (runAlone(m_db, sql, {m_posNo, m_token}, rows, why))
        return true;
    // A connection the server dropped (it was stopped or restarted) is opened again once the
    // store answers, and the row renewed on it at once: left for the next turn, it would age past
    // the bound while this kiosk runs on its store, and another kiosk could take the number.
    if (DM && !DM->storeAnswers())
        return false;
    m_db.close();
    if (!m_db.open()) {
        *why = m_db.lastError().text();
        return false;
    }
    why->clear();
    if (!runAlone(m_db, sql, {m_posNo, m_token}, rows, why))
        return false;
    SetErrorLog(QStringLiteral("POS %1: its hold renewed on a new connection").arg(m_posNo));
    return true;
}

void PosLease::renew()
{
    int rows = 0;
    QString why;
    if (!renewRow(&rows, &why)) {
        SetErrorLog(QStringLiteral("POS %1: its hold not renewed (the store does not answer): ").arg(m_posNo) + why);
        keepRenewing();
        return;
    }
    if (rows == 1) {
        keepRenewing();
        return;
    }
    // The row gone (held again when free) or taken over by another kiosk while this one was not
    // renewing it for the bound: told once, and never taken back from under that kiosk.
    const Take again = take();
    if (again == Take::Taken)
        return;
    if (again == Take::NoStore) {
        keepRenewing();
        return;
    }
    m_held = false;
    m_lostTo = m_holder;
    SetErrorLog(QStringLiteral("POS %1 is held by another kiosk now: %2").arg(m_posNo, m_holder));
    if (m_onLost)
        m_onLost(m_lostTo);
}

void PosLease::renewWhenStoreIsBack()
{
    if (!DM || m_storeBack)
        return;
    // after the store was away the row is as old as the outage: renewed as soon as the data
    // module finds the store answering, not a turn later (queued: never inside its caller's work)
    m_storeBack = QObject::connect(
        DM, &TDM::storeAnswerChanged, &m_context,
        [this](bool answers) {
            if (answers && m_held)
                renew();
        },
        Qt::QueuedConnection);
}

void PosLease::setOnLost(std::function<void(const QString &holder)> lost)
{
    m_onLost = std::move(lost);
    if (m_onLost && !m_lostTo.isEmpty())
        m_onLost(m_lostTo);
}

void PosLease::release()
{
    m_clock.cancelWake();
    if (!m_held)
        return;
    m_held = false;
    QString why;
    if (!runAlone(m_db, QStringLiteral("DELETE FROM POS_LEASE WHERE POSNO = ? AND TOKEN = ?"), {m_posNo, m_token},
                  nullptr, &why))
        SetErrorLog(
            QStringLiteral("POS %1: its hold not let go (taken over after %2 s): ").arg(m_posNo).arg(kStaleSeconds)
            + why);
}
