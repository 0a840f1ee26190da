#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>
#include <functional>
#include <memory>

// A frame as received: the length its header declares, the payload actually found
// (up to the declared number of characters, the next STX, or the end of the data).
struct ReceivedFrame
{
    int declaredLength = -1;
    QByteArray payloadBytes; // CP949
    QString payload;
    int characters = 0; // characters of the payload as received
    bool lengthMatches() const { return declaredLength == characters; }
};

// A TCP peer that records everything it receives: raw bytes, Len5 frames (STX + five digits
// + payload) and text lines ended by CR LF. The frame length is checked, never trusted: a
// frame ends at its declared character count, at the next STX or when the data stops.
// Stand-in for the order-notice receiver and the network kitchen printers; the local
// communication server builds on it.
class FramePeer : public QObject
{
    Q_OBJECT
public:
    explicit FramePeer(QObject *parent = nullptr);
    ~FramePeer() override;

    bool listen(const QHostAddress &address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const { return m_server.serverPort(); }
    QHostAddress address() const { return m_server.serverAddress(); }
    void close(); // stops listening and drops every client

    QByteArray received() const { return m_raw; }
    QList<ReceivedFrame> frames() const { return m_frames; }
    QList<QByteArray> lines() const { return m_lines; }
    int connections() const { return m_connections; }
    int clientCount() const;
    void clear();

    // Sends the bytes to every connected client.
    void sendToClients(const QByteArray &bytes);
    void disconnectClients();

    // Two network printers of one store: one port, two loopback addresses. A few tries,
    // since the port the first one drew may be taken at the second address.
    static bool listenOnOnePort(FramePeer &first, const QHostAddress &firstAddress, FramePeer &second,
                                const QHostAddress &secondAddress);

    // Lets events run until the condition holds or the time is up.
    static bool waitUntil(const std::function<bool()> &condition, int msecs);

    // Appends a readable record of each frame and line to this file (the executables).
    void setRecordFile(const QString &path) { m_recordFile = path; }

    int quietMs = 200;
    int maxBuffer = 1 << 20;

signals:
    void frameReceived(const ReceivedFrame &frame);
    void lineReceived(const QByteArray &line);

protected:
    virtual void onLine(const QByteArray &line);

private:
    struct Client;
    void onNewConnection();
    void parse(Client &c, bool final);
    void record(const QString &text);

    QTcpServer m_server;
    std::vector<std::unique_ptr<Client>> m_clients;
    QByteArray m_raw;
    QList<ReceivedFrame> m_frames;
    QList<QByteArray> m_lines;
    int m_connections = 0;
    QString m_recordFile;
};

// The local communication server: answers cash commands from a script and records kitchen
// jobs. A reply goes out as scripted, with or without CR LF.
class CashServerPeer : public FramePeer
{
    Q_OBJECT
public:
    using FramePeer::FramePeer;

    // Bytes to send, in order, whenever a command line with this first field arrives.
    void addReply(const QString &commandWord, const QByteArray &bytes);
    // Replies in turn: the n-th call adds the answer to the n-th command with this word (a
    // resent command gets the next one). Once its turns are used up, a command gets the
    // replies of addReply.
    void addTurnReply(const QString &commandWord, const QByteArray &bytes);
    // Script lines "<command word><TAB><reply>", reply with the escapes \r \n \t \\;
    // "turn<TAB><command word><TAB><reply>" adds a reply in turn; empty lines and lines
    // starting with "#" are skipped.
    bool loadScript(const QString &path);

protected:
    void onLine(const QByteArray &line) override;

private:
    QMap<QString, QList<QByteArray>> m_replies;
    QMap<QString, QList<QByteArray>> m_turns;
};

// "\r", "\n", "\t", "\\" and "\xHH" in a script text.
QByteArray unescapeScriptText(const QString &text);
quint16 peerPortFromEnv(const char *variable, quint16 fixed);

// A cash machine behind the local communication server, for kill tests of the kiosk: it keeps
// its state while the kiosk comes and goes. After an accept ("$02,4,1,1,0,<due>") the
// customer puts in `notes` one by one (each after its delay) until the due is covered, and
// each count is answered at once; "$05" stops the acceptor and answers what it took since its
// accept (less what it paid back since); "$04,1,<won>" pays out after `hopperMs`. Every
// command and every movement of money is appended to the ledger at the moment it happens:
// "CMD <line>", "IN <won>", "OUT <won>".
// `payoutAnswers` makes the n-th pay-out one of these (later ones are "ok"):
//   ok       pays what was asked and answers "$04,8,0,<asked>,<paid>,..." once
//   short    pays the asked amount less 4,000 (at least 1,000 less) and says so ("$04,8,1,...")
//   garbled  pays it all; the answer says part paid with an unreadable paid amount
//   split    pays it all; the answer comes in two pieces 300 ms apart, cut inside the paid amount
//   late     pays it all; the answer comes 8 s after the pay-out (past any kiosk's wait)
//   latepart pays half of it (whole 500s, at least 500 less) and says so 8 s after the pay-out
//   missing  pays it all and never answers
//   absurd   pays it all; the answer claims 9,999,999 won paid in -9,999 notes
//   doubled  pays it all and answers twice
// `acceptAnswers` does the same to the count answer of the first note of the n-th accept: the note
// is always taken; its count comes garbled, split, late, missing, absurd (9,999 notes) or doubled.
class CashMachinePeer : public FramePeer
{
    Q_OBJECT
public:
    using FramePeer::FramePeer;
    struct Note
    {
        int delayMs = 0;
        int won = 0;
    };
    QList<Note> notes;
    int hopperMs = 1500;
    QStringList payoutAnswers;
    QStringList acceptAnswers;
    void setLedger(const QString &path) { m_ledger = path; }

protected:
    void onLine(const QByteArray &line) override;

private:
    void ledger(const QString &text);
    void nextNote(int session, int index);
    void payOut(int won, const QString &mode);
    void answer(const QByteArray &bytes, const QString &mode);
    int m_session = 0;
    int m_payouts = 0;
    int m_due = 0, m_taken = 0, m_pending = 0;
    int m_n1000 = 0, m_n5000 = 0, m_n10000 = 0;
    bool m_accepting = false;
    QString m_ledger;
};
