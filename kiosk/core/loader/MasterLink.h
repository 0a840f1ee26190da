#pragma once

#include "core/loader/MasterApply.h"
#include "core/loader/MasterReply.h"

#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QTimer>

class QTcpSocket;

// The request payload: ";RDN;" or ";RDN2;", store number, mode, then the stamps and row
// counts of the master tables (empty tables and failed queries give their defaults).
QString buildMasterRequest(QSqlDatabase db, const QString &GMZ, int useAutoDown, const QString &C_CODE);

// First IPv4 address of a host name as "a.b.c.d"; empty when it does not resolve in time.
QString DomainNameToIpAddress(const QString &hostName, int timeoutMs = 5000);

// The three server addresses: a host name that resolves to an address wins over the
// configured address; the second and third fall back to their defaults.
struct ServerChoice
{
    QString WEBPOSHOST, WEBPOSHOST1, WEBPOSHOST2;
    QString WEBPOSIP, WEBPOSIP1, WEBPOSIP2;
    QString WEBPOSIP1_DEFAULT, WEBPOSIP2_DEFAULT;
};
QStringList chooseServerAddresses(const ServerChoice &c, const std::function<void()> &afterLookups = {});

// The link to the central master-data server: up to four attempts (first address twice,
// then the second and third), a watchdog on each, the reply collected until "RCT;END;"
// and then applied.
class TMasterLink : public QObject
{
    Q_OBJECT
public:
    enum class Outcome { Completed, GaveUp, Refused };
    Q_ENUM(Outcome)

    TMasterLink(QSqlDatabase db, QObject *parent = nullptr);
    ~TMasterLink() override;

    QStringList addresses; // WEBPOSIP, WEBPOSIP1, WEBPOSIP2
    quint16 port = 13771;
    int useAutoDown = 1;
    int connectTimeoutMs = 5000; // while connecting
    int silenceTimeoutMs = 7000; // once connected, between reads
    qsizetype maxReplyBytes = 16 * 1024 * 1024;
    MasterApplyView view; // status lines, progress, new C_CODE

    void DatabaseConn(const QString &request); // starts attempt 1
    int ConSeq() const { return m_conSeq; }
    MasterApplyResult result() const { return m_result; }

signals:
    void statusText(const QString &text);
    void finished(TMasterLink::Outcome outcome);

private:
    void attempt(const QString &address);
    void nextAttemptOrGiveUp(const QString &suffix);
    void onConnected();
    void onReadyRead();
    void onWatchdog();
    void ProcessSave();
    void finish(Outcome outcome, const QString &text);
    void closeSocket();

    QSqlDatabase m_db;
    QTcpSocket *m_socket = nullptr;
    QTimer m_watchdog; // Timer3
    ReplyAssembler m_reply;
    QString m_request;
    QString m_address;
    int m_conSeq = 0;
    bool m_busy = false;
    bool m_done = false;
    MasterApplyResult m_result;
};
