#pragma once

#include "core/store/Database.h"

#include <QDateTime>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QTimer>

// The data module: owner of the store database connection `DB` (its transactions are
// StoreTransaction scopes) and of the reconnection timer `tDB`. Other parts add their devices and clients.
class TDM : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *kConnectionName = "kiosk_store";
    // While the store is away a connection is tried this often: a paid order waiting on its
    // cover is saved within seconds of the server serving again. The try runs beside the screen
    // (reconnectTick), so a server that does not answer never holds the screen.
    static constexpr int kReconnectMs = 1000;
    // A try still without an answer after this counts as failed; another may start beside it
    // (at most kMaxTries at once), as a stalled attach may never end by itself.
    static constexpr int kTryBoundMs = 5000;
    static constexpr int kMaxTries = 3;
    // While the store answers, a cheap question every so often finds an outage between orders.
    static constexpr int kProbeMs = 10000;
    // How long the store may be away before staff are called (by what needs no store).
    static constexpr qint64 kStaffCallMs = 60000;

    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    QSqlDatabase DB;
    QTimer tDB;
    QTimer tProbe; // runs while the store answers, tDB while it does not
    bool AppClosing = false;
    QString DBIP; // database server address from Servers.ini

    // Reads Servers.ini, creates the local database file on first start when it is
    // missing and its folder exists, and opens DB. On failure the caller shows
    // kDbOpenFailedText and ends the program.
    bool OpenDB(QString *error = nullptr);
    static QString dbOpenFailedText();

    // Where the schema is read from when the local file must be created.
    static QString schemaFile();

    // Reconnection: a routine that sees a lost connection reports it here.
    void DBAfterConnect();
    void DBAfterDisconnect();
    // One reconnection attempt on the screen's thread: ask, else close and open DB.
    void tDBTimer();
    // The tick of `tDB`: against a server the connection is first tried beside the screen, on a
    // connection of its own; DB is opened (tDBTimer) only once the server has taken that one.
    void reconnectTick();
    // Tries beside the screen whose answer has not come back yet (each runs on a thread of its
    // own until the client library answers).
    int triesUnderWay() const { return m_triesBeside; }
    void tProbeTimer();
    void reportDatabaseError(const QSqlError &error);

    // Whether the store answered when it was last asked or used. Until the connection is first
    // lost it is taken to answer.
    bool storeAnswers() const { return m_answers; }
    // The same, but while the store is taken to answer it is asked first: nothing that must be
    // recorded starts against a store that went away a moment ago.
    bool storeAnswersNow();
    // What the customer reads while the store does not answer (the language on view).
    static QString storePausedText();

    // Shutdown: stops reconnection for good.
    void DataModuleDestroy();

signals:
    // The store stopped answering (false) or answers again (true).
    void storeAnswerChanged(bool answers);
    // The store has not answered for kStaffCallMs; once per outage.
    void storeAwayLong();

private:
    bool ask();
    void failedAttempt(const QString &text);
    void checkAwayLong();
    void tryBeside();
    void triedBeside(bool ok, const QString &text);
    int m_triesBeside = 0;
    QDateTime m_lastTryStarted;
    bool m_outageLogged = false;
    bool m_answers = true;
    bool m_awayLongTold = false;
    QDateTime m_awaySince;
};

// What a staff screen says when it could not read `what` (words in the store's language),
// or could not write it in its one transaction (so nothing of it was written): the words,
// that the store does not answer when it does not, and the engine's text on a line of its own.
QString couldNotReadText(const QString &what, const QString &engineText);
QString couldNotWriteText(const QString &what, const QString &engineText);

// True unless the program's data module knows (or, asking now, finds) that its store does not
// answer; true without a data module.
bool storeAnswersNow();

// The one data module (null before it is created).
extern TDM *DM;

// The data module's connection, or the default connection when there is no data module.
QSqlDatabase storeDb();

namespace StoreDatabase {
// First start: creates `config`'s local database file from `schemaFile` when the file is
// missing and its folder exists. Never creates folders, never touches a server. Returns
// false (with the reason) only when creating was tried and failed.
bool createLocalIfMissing(const ServerConfig &config, const QString &schemaFile, QString *error);
} // namespace StoreDatabase
