/*
 * Holds the data module DM with its store connection, the texts shown to staff on failures, and
 * first-start creation of a local database file. m_answers is the store's state. OpenDB and each
 * reconnection end in DBAfterConnect, which stops tDB and starts tProbe. A failed probe or ask, or
 * a lost connection reported through reportDatabaseError, ends in DBAfterDisconnect, which stops
 * tProbe and starts tDB. Against a server, each tDB tick first tries a separate connection on a
 * detached thread. Its result comes back queued to triedBeside, and only then is DB reopened.
 */
#include "core/store/DataModule.h"
#include "core/store/SchemaIndexes.h"

#include "core/store/DatabaseCreate.h"
#include "core/runtime/Log.h"
#include "core/settings/Settings.h"
#include "core/store/WellKnownPassword.h"
#include "core/store/SchemaPath.h"
#include "core/runtime/Paths.h"
#include "core/runtime/Clock.h"
#include "core/settings/Language.h"

#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include <QPointer>
#include <QSqlQuery>

#include <atomic>
#include <thread>

TDM *DM = nullptr;

bool storeAnswersNow()
{
    // Without a data module the store is taken to answer.
    return !DM || DM->storeAnswersNow();
}

namespace {
QString withCause(QString words, const QString &engineText)
{
    // storeAnswersNow may query the server here, and a failure switches the data module to
    // reconnecting.
    if (!storeAnswersNow())
        words += QLatin1Char('\n')
                 + Words::store().word("매장 서버가 응답하지 않습니다. 서버가 켜지면 다시 하십시오.",
                                       "The store server does not answer. Try again once it is back.");
    if (!engineText.trimmed().isEmpty())
        words += QLatin1Char('\n') + engineText.trimmed();
    return words;
}
} // namespace

QString couldNotReadText(const QString &what, const QString &engineText)
{
    return withCause(Words::store().word("%1 읽기에 실패했습니다.", "Could not read %1.").arg(what), engineText);
}

QString couldNotWriteText(const QString &what, const QString &engineText)
{
    return withCause(Words::store()
                         .word("%1 저장에 실패했습니다. 바뀐 것은 없습니다.", "Could not save %1. Nothing was changed.")
                         .arg(what),
                     engineText);
}

QSqlDatabase storeDb()
{
    if (DM)
        return DM->DB;
    return QSqlDatabase::database();
}

// ---- StoreDatabase helpers

namespace StoreDatabase {

bool createLocalIfMissing(const ServerConfig &config, const QString &schemaFile, QString *error)
{
    if (!isLocal(config))
        return true;
    const QString name = databaseName(config);
    if (QFileInfo::exists(name))
        return true;
    if (!QFileInfo(databaseFolder(config)).isDir())
        return true; // opening then fails with the usual message
    const QString result =
        DatabaseCreate::createFromSchema(name, schemaFile, QString::fromLatin1(kUser), config.password);
    if (!result.isEmpty()) {
        if (error)
            *error = result;
        SetErrorLog(QStringLiteral("store database not created: ") + name + QStringLiteral(" ") + result);
        return false;
    }
    SetErrorLog(QStringLiteral("store database created: ") + name);
    return true;
}

} // namespace StoreDatabase

// ---- TDM

TDM::TDM(QObject *parent)
    : QObject(parent)
{
    tDB.setInterval(kReconnectMs);
    connect(&tDB, &QTimer::timeout, this, &TDM::reconnectTick);
    tProbe.setInterval(kProbeMs);
    connect(&tProbe, &QTimer::timeout, this, &TDM::tProbeTimer);
    // The first TDM created becomes DM; later ones never replace it.
    if (!DM)
        DM = this;
}

TDM::~TDM()
{
    // Set first, so a disconnect or timer tick during teardown returns at once.
    AppClosing = true;
    tDB.stop();
    tProbe.stop();
    if (DB.isValid()) {
        if (DB.isOpen())
            DB.close();
        // The handle is dropped before removeDatabase, so no QSqlDatabase still refers to the
        // named connection while it is removed.
        DB = QSqlDatabase();
        QSqlDatabase::removeDatabase(QString::fromLatin1(kConnectionName));
    }
    if (DM == this)
        DM = nullptr;
}

QString TDM::dbOpenFailedText()
{
    return QStringLiteral("데이버베이스 접속실패확인 후 재시작하십시요");
}

QString TDM::schemaFile()
{
    const QString shipped = Paths::programFile(QStringLiteral("store/schema.sql"));
    if (QFileInfo::exists(shipped))
        return shipped;
    return builtSchemaFile();
}

bool TDM::OpenDB(QString *error)
{
    ReadServersIni(); // the first thing start-up reads
    const StoreDatabase::ServerConfig config = StoreDatabase::serverConfig(settings());
    DBIP = config.address;
    StoreDatabase::setLockTimeoutSeconds(config.lockTimeoutSeconds);
    QString createError;
    // The result is not checked: createError only adds to the log line when the open below fails.
    StoreDatabase::createLocalIfMissing(config, schemaFile(), &createError);
    DB = StoreDatabase::addConnection(QString::fromLatin1(kConnectionName), StoreDatabase::databaseName(config),
                                      config.password);
    if (!DB.open()) {
        const QString text = DB.lastError().text();
        SetErrorLog(QStringLiteral("DB open failed: ") + DB.databaseName() + QStringLiteral(" ")
                    + (createError.isEmpty() ? text : createError));
        if (error)
            *error = text;
        return false;
    }
    // Checked only for a server; a local file never sets the flag.
    StoreDatabase::wellKnownPasswordInUse =
        !StoreDatabase::isLocal(config) && StoreDatabase::isWellKnownPassword(config.password);
    if (StoreDatabase::wellKnownPasswordInUse)
        SetErrorLog(QStringLiteral("WARNING: the store database server ") + config.address
                    + QStringLiteral(" answers to the well-known password masterkey: anyone on the network can read "
                                     "and change the store's data; set a password of the store's own "
                                     "(Servers.ini [KIOSK] DBPassword, on the server machine and every kiosk)"));
    SchemaIndexes::addMissing(DB, schemaFile());
    DBAfterConnect();
    return true;
}

void TDM::DBAfterConnect()
{
    tDB.stop();
    // "reconnected" is logged only when an outage line was logged before it.
    if (m_outageLogged)
        SetErrorLog(QStringLiteral("DB reconnected"));
    m_outageLogged = false;
    m_awayLongTold = false;
    if (!AppClosing)
        tProbe.start();
    // The signal is emitted only on a change of state, not on every successful reconnection.
    if (!m_answers) {
        m_answers = true;
        SetErrorLog(QStringLiteral("store answers again"));
        emit storeAnswerChanged(true);
    }
}

void TDM::DBAfterDisconnect()
{
    if (AppClosing)
        return;
    tProbe.stop();
    // A running timer is left alone, so its one-second rhythm is not restarted.
    if (!tDB.isActive())
        tDB.start();
    if (m_answers) {
        m_answers = false;
        // The start of the outage, which checkAwayLong measures from.
        m_awaySince = Clock::now();
        SetErrorLog(QStringLiteral("store not answering: ordering paused"));
        emit storeAnswerChanged(false);
    }
}

bool TDM::ask()
{
    if (!DB.isOpen())
        return false;
    QSqlQuery probe(DB);
    // False when the query fails or returns no row.
    return probe.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE")) && probe.next();
}

void TDM::tDBTimer()
{
    if (AppClosing) {
        tDB.stop();
        return;
    }
    // An open DB that still answers only needs DBAfterConnect. An open one that does not answer is
    // closed and opened afresh.
    if (DB.isOpen()) {
        if (ask()) {
            DBAfterConnect();
            return;
        }
        DB.close();
    }
    if (DB.open()) {
        DBAfterConnect();
        return;
    }
    failedAttempt(DB.lastError().text());
}

void TDM::failedAttempt(const QString &text)
{
    // One log line per outage; the timer keeps trying.
    if (!m_outageLogged) {
        SetErrorLog(QStringLiteral("DB reconnect failed: ") + text);
        m_outageLogged = true;
    }
    checkAwayLong();
}

void TDM::checkAwayLong()
{
    // Fires at most once per outage: away since t, the first check at or after t + 60000 ms emits,
    // and later checks are silenced by m_awayLongTold.
    if (!m_answers && !m_awayLongTold && m_awaySince.isValid() && m_awaySince.msecsTo(Clock::now()) >= kStaffCallMs) {
        m_awayLongTold = true;
        SetErrorLog(QStringLiteral("store not answering for a minute: staff called"));
        emit storeAwayLong();
    }
}

void TDM::reconnectTick()
{
    if (AppClosing) {
        tDB.stop();
        return;
    }
    // A local file is opened by this process alone, at once: nothing to wait for.
    if (!DB.databaseName().contains(QLatin1Char(':'))) {
        tDBTimer();
        return;
    }
    // Example: with one try started 3 s ago the tick only checks the outage time. At 6 s it counts
    // as failed, and since 1 < kMaxTries another try starts beside it. With three stale tries,
    // failures are logged but no new try starts.
    if (m_triesBeside > 0) {
        const bool bounded = m_lastTryStarted.msecsTo(Clock::now()) < kTryBoundMs;
        if (!bounded)
            failedAttempt(QStringLiteral("no answer from the server within %1 ms").arg(kTryBoundMs));
        else
            checkAwayLong();
        if (bounded || m_triesBeside >= kMaxTries)
            return;
    }
    tryBeside();
}

void TDM::tryBeside()
{
    ++m_triesBeside;
    m_lastTryStarted = Clock::now();
    // A unique name per try lets tries run at the same time without colliding.
    static std::atomic<int> serial{0};
    const QString connection = QStringLiteral("kiosk_store_try_%1").arg(++serial);
    // Copied here so the thread never reads DB.
    const QString name = DB.databaseName(), user = DB.userName(), password = DB.password(),
                  options = DB.connectOptions();
    QPointer<TDM> self(this);
    // The thread ends when the client library answers, however late; it touches nothing of the
    // data module, whose answer it posts to the screen's thread.
    std::thread([connection, name, user, password, options, self = std::move(self)]() mutable {
        bool ok = false;
        QString text;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QString::fromLatin1(StoreDatabase::kDriver), connection);
            db.setDatabaseName(name);
            db.setUserName(user);
            db.setPassword(password);
            db.setConnectOptions(options);
            ok = db.open();
            if (!ok)
                text = db.lastError().text();
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [self = std::move(self), ok, text] {
                    // QPointer is null once the TDM is destroyed, and then the answer is dropped.
                    if (self)
                        self->triedBeside(ok, text);
                },
                Qt::QueuedConnection);
    }).detach();
}

void TDM::triedBeside(bool ok, const QString &text)
{
    // Counted down on every answer, including while closing, so triesUnderWay stays exact.
    --m_triesBeside;
    // Another try already restored the connection.
    if (AppClosing || m_answers)
        return;
    if (ok)
        tDBTimer(); // the server serves: DB opens at once
    else
        failedAttempt(text);
}

void TDM::tProbeTimer()
{
    // The probe stops itself once it has nothing to watch.
    if (AppClosing || !m_answers || !DB.isOpen()) {
        tProbe.stop();
        return;
    }
    if (!ask())
        DBAfterDisconnect();
}

bool TDM::storeAnswersNow()
{
    if (!m_answers)
        return false;
    if (!DB.isOpen())
        return true; // never opened here: nothing to ask
    if (ask())
        return true;
    DBAfterDisconnect();
    return false;
}

QString TDM::storePausedText()
{
    return shownWord("주문 시스템 점검 중입니다. 잠시만 기다려 주세요.",
                     "Ordering is paused for a moment. Please wait.");
}

void TDM::reportDatabaseError(const QSqlError &error)
{
    // Only errors of a lost connection change the state; other errors are left to the caller.
    if (StoreDatabase::isConnectionLost(error))
        DBAfterDisconnect();
}

void TDM::DataModuleDestroy()
{
    // Stops both timers but keeps DB open until the destructor.
    AppClosing = true;
    tDB.stop();
    tProbe.stop();
}
