#pragma once

#include "core/devices/CashReplyBuffer.h"
#include "core/devices/DeviceSendResult.h"
#include "core/devices/Frames.h"

#include <QObject>
#include <QStringList>
#include <QTcpSocket>
#include <QTimer>

// Program-wide state of the cash and print link; one instance, tests reset it with = {}. A
// command and its resends are not here: each exchange keeps its own (CashLink::send).
struct TCashLinkState
{
    QString CASH_MACHINE_RECV_DATA;   // last reply line
    QString CASH_MACHINE_NET_STAT;    // "CONNECTING", "CONNECTED", "DISCONNECT" or an error number
    bool CASH_MACHINE_STATUS = false; // CS is connected
};
inline TCashLinkState CashLinkState;

struct CashLinkConfig
{
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 9010;
    int reconnectMs = 10000;  // Timer2
    int quietMs = 300;        // a reply without CR LF is delivered after this quiet time
    int maxReplyBytes = 4096; // a longer reply line is cut
};

// The cash and print link CS to the local communication server: cash-machine commands and
// their replies, and the kitchen jobs that the server prints.
class CashLink : public QObject
{
    Q_OBJECT
public:
    explicit CashLink(const CashLinkConfig &config, QObject *parent = nullptr);
    ~CashLink() override;

    QTcpSocket CS;
    QTimer Timer2; // reconnects until a connection succeeds

    // Start-up: line end CR LF, one attempt at once, Timer2 on.
    void start();
    // Lets events run until CS is connected or the time is up; true when connected.
    bool waitConnected(int msecs);
    bool isConnected() const;

    // Reset command "$01,4,1,1,1,1"; sent only while CS is connected.
    void CashReset();
    // Sends `cmd` as one line with the link's line end; false when CS is down or the write
    // failed. The exchange that sends a command keeps it and resends it through here itself,
    // so a resend is its own command whatever went out in between. A screen that waits for
    // the answer registers with CashReplyWait before calling this.
    bool send(const TCASH_MACHINE &cmd);
    // Hands on at once what has reached the link and was not read yet, a line still without its
    // CR LF included: a wait whose limit is due reads the answer that came before it.
    void takeArrived();
    // A kitchen job payload (";befKitPrn;...") framed with Len5Frame, its length counted as
    // `count` says; a down link or a failed write is logged and reported.
    DeviceSendResult sendKitchenJob(const QString &payload, Len5Count count = Len5Count::Characters);

    // Timer2's tick, the connection events and the read event.
    void Timer2Timer();
    void CSConnecting();
    void CSConnect();
    void CSDisconnect();
    void CSError(QAbstractSocket::SocketError error);
    void CSRead();

private:
    bool sendText(const QString &line);
    void flushRemainder();
    void deliver(const QByteArray &line);
    void drainQueue();

    CashLinkConfig m_config;
    QString m_lineEnd; // CR LF from start-up on
    CashReplyBuffer m_buffer;
    QTimer m_quiet;
    QList<QByteArray> m_queue;
    bool m_dispatching = false;
    int m_cutReported = 0;
};
