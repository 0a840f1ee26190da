/*
 * Builds the master request from the local tables, picks the server addresses and drives one TCP
 * exchange with retries. DatabaseConn() starts attempt 1. onConnected() sends the framed request,
 * onReadyRead() feeds the ReplyAssembler, and a complete reply goes to ProcessSave(), which
 * applies it with applyMasterRecords(). A timeout of the single-shot watchdog (failed or silent
 * connection, oversize reply) or a refusal moves on to the next address. m_done makes later
 * timeouts do nothing.
 */
#include "core/loader/MasterLink.h"

#include "core/runtime/Log.h"
#include "core/runtime/Cp949.h"
#include "core/devices/Frames.h"
#include "core/store/StoreTransaction.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostInfo>
#include <QSqlQuery>
#include <QTcpSocket>

namespace {

// Default for a stamp column whose table is empty or whose query fails.
const QString kOldStamp = QStringLiteral("20050101000000");

// One value of the request; its default when the query fails or gives nothing.
QString scalar(QSqlDatabase db, const QString &sql, const QString &def, bool trim)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql) || !q.next() || q.isNull(0))
        return def;
    QString v = q.value(0).toString();
    if (trim)
        v = v.trimmed();
    return v.isEmpty() ? def : v;
}

QString maxOf(QSqlDatabase db, const char *column, const char *table, const QString &def, bool trim = false)
{
    return scalar(db, QStringLiteral("SELECT MAX(%1) FROM %2").arg(QLatin1String(column), QLatin1String(table)), def,
                  trim);
}

QString countOf(QSqlDatabase db, const char *table)
{
    return scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)), QStringLiteral("0"), true);
}

} // namespace

// Fields are joined in list order, with ';' before, between and after them, so each one has a
// fixed place. There are 3 leading fields, 12 maxima, 9 counts, 3 stamp-and-count pairs, and
// C_CODE only in mode 2, for 30 or 31 fields in all.
QString buildMasterRequest(QSqlDatabase db, const QString &GMZ, int useAutoDown, const QString &C_CODE)
{
    const QString zero = QStringLiteral("0");
    StoreTransaction own(db, StoreTransaction::JoinOpen);
    QStringList f;
    f << (useAutoDown == 2 ? QStringLiteral("RDN2") : QStringLiteral("RDN")) << GMZ << QString::number(useAutoDown)
      << maxOf(db, "STOCKNAME3", "HSTOCK", kOldStamp) << maxOf(db, "ISEQ", "ACCCODE", zero)
      << maxOf(db, "UPDT", "CHIP", kOldStamp) << maxOf(db, "UPDT", "CHIPSTOCK", kOldStamp)
      << maxOf(db, "UPDT", "HMENU", kOldStamp) << maxOf(db, "UPDT", "HMENUGUBUN", kOldStamp)
      << maxOf(db, "ISEQ", "CANCELCODE", zero) << maxOf(db, "ISEQ", "OPENDANGA", zero)
      << maxOf(db, "UPDT", "HGIFTCODE", zero) << maxOf(db, "GAKSUCD", "GAKSUCODE", zero)
      << maxOf(db, "FNAME", "HPOS", kOldStamp) << maxOf(db, "FNAME", "HTABLE_NM", kOldStamp);
    for (const char *t :
         {"ACCCODE", "CHIP", "CHIPSTOCK", "CANCELCODE", "OPENDANGA", "HGIFTCODE", "GAKSUCODE", "HPOS", "HTABLE_NM"})
        f << countOf(db, t);
    f << maxOf(db, "UPDT", "HITEM", kOldStamp, true) << countOf(db, "HITEM");
    f << maxOf(db, "UPDT", "HSET", kOldStamp, true) << countOf(db, "HSET");
    f << maxOf(db, "UPDT", "HSETMENU", kOldStamp, true) << countOf(db, "HSETMENU");
    if (useAutoDown == 2)
        f << C_CODE;
    if (own.isOpen())
        own.commit();
    return QLatin1Char(';') + f.join(QLatin1Char(';')) + QLatin1Char(';');
}

// Blocks the caller in a local event loop until the lookup answers or timeoutMs passes. The answer
// is checked before exec() in case the callback has already run. After a timeout the lookup is
// aborted. An answer that holds only IPv6 addresses gives an empty result.
QString DomainNameToIpAddress(const QString &hostName, int timeoutMs)
{
    if (hostName.trimmed().isEmpty())
        return {};
    QEventLoop loop;
    QString result;
    bool answered = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    const int id = QHostInfo::lookupHost(hostName.trimmed(), &loop, [&](const QHostInfo &info) {
        answered = true;
        for (const QHostAddress &a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                result = a.toString();
                break;
            }
        loop.quit();
    });
    if (!answered) {
        timer.start(timeoutMs);
        loop.exec();
    }
    if (!answered)
        QHostInfo::abortHostLookup(id);
    return result;
}

// The three lookups run one after another, each taking up to the default 5000 ms. A result counts
// only if it contains '.', so an unresolved WEBPOSHOST leaves entry 0 as WEBPOSIP. Only entries 1
// and 2 have a default, used when their fallback is empty too.
QStringList chooseServerAddresses(const ServerChoice &c, const std::function<void()> &afterLookups)
{
    const QString b0 = DomainNameToIpAddress(c.WEBPOSHOST);
    SetErrorLog(QStringLiteral("bIP:") + b0);
    const QString b1 = DomainNameToIpAddress(c.WEBPOSHOST1);
    SetErrorLog(QStringLiteral("bIP1:") + b1);
    const QString b2 = DomainNameToIpAddress(c.WEBPOSHOST2);
    SetErrorLog(QStringLiteral("bIP2:") + b2);
    if (afterLookups)
        afterLookups();
    QStringList out{b0.contains('.') ? b0 : c.WEBPOSIP, b1.contains('.') ? b1 : c.WEBPOSIP1,
                    b2.contains('.') ? b2 : c.WEBPOSIP2};
    if (out[1].isEmpty())
        out[1] = c.WEBPOSIP1_DEFAULT;
    if (out[2].isEmpty())
        out[2] = c.WEBPOSIP2_DEFAULT;
    return out;
}

TMasterLink::TMasterLink(QSqlDatabase db, QObject *parent)
    : QObject(parent)
    , m_db(db)
{
    m_watchdog.setSingleShot(true);
    view.status = [this](const QString &s) { emit statusText(s); };
    connect(&m_watchdog, &QTimer::timeout, this, &TMasterLink::onWatchdog);
}

TMasterLink::~TMasterLink()
{
    closeSocket();
}

void TMasterLink::DatabaseConn(const QString &request)
{
    m_request = request;
    m_conSeq = 0;
    m_done = false;
    // The fresh assembler takes the current maxReplyBytes, so that member must be set before this
    // call. With an empty list, value(0) is empty and attempt() only waits for the watchdog.
    m_reply = ReplyAssembler(maxReplyBytes);
    attempt(addresses.value(0));
}

void TMasterLink::closeSocket()
{
    if (!m_socket)
        return;
    // Disconnecting first keeps abort() from delivering more signals here. deleteLater is used
    // because closeSocket also runs inside the socket's own readyRead handler.
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
}

void TMasterLink::attempt(const QString &address)
{
    closeSocket();
    m_address = address;
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, &TMasterLink::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &TMasterLink::onReadyRead);
    // A socket error leaves the socket unconnected; the watchdog moves on.
    m_watchdog.start(connectTimeoutMs);
    if (address.trimmed().isEmpty())
        return; // nothing to connect to: the watchdog moves on
    m_socket->connectToHost(address.trimmed(), port);
}

void TMasterLink::onConnected()
{
    emit statusText(QStringLiteral("LOADING......."));
    emit statusText(QStringLiteral("Server Connection ") + m_address);
    // From here the watchdog measures silence instead of connecting, and clearing drops anything
    // left from an earlier attempt.
    m_watchdog.start(silenceTimeoutMs);
    m_reply.clear();
    const QByteArray frame = Len5Frame(m_request);
    m_socket->write(frame);
    SetErrorLog(QStringLiteral("MasterRecv-send:") + QString::fromLatin1(frame.left(1).toHex()) + m_request);
}

void TMasterLink::onReadyRead()
{
    // m_busy is set while ProcessSave applies records and the view's callbacks run; a readyRead
    // delivered then is ignored.
    if (m_busy || !m_socket)
        return;
    const ReplyAssembler::State st = m_reply.append(m_socket->readAll());
    emit statusText(QStringLiteral("수신중") + QString::number(m_reply.reads()));
    if (st == ReplyAssembler::State::Oversize) {
        SetErrorLog(QStringLiteral("MasterRecv: reply longer than %1 bytes, link closed").arg(maxReplyBytes));
        closeSocket();
        onWatchdog(); // like silence: on to the next attempt
        return;
    }
    // Restarting with the current interval gives the server silenceTimeoutMs after each read, not
    // for the whole reply.
    m_watchdog.start(m_watchdog.interval());
    if (st == ReplyAssembler::State::Complete)
        ProcessSave();
}

void TMasterLink::nextAttemptOrGiveUp(const QString &suffix)
{
    // m_conSeq is 0, 1 or 2 here, so the index equals it. The attempts use addresses 0 (from
    // DatabaseConn), 0, 1 and 2, and after the fourth failure m_conSeq is 3 and the run ends.
    const QString next = addresses.value(m_conSeq == 0 ? 0 : m_conSeq); // 0: first again, 1, 2
    emit statusText(QString::number(m_conSeq) + suffix);
    ++m_conSeq;
    attempt(next);
}

void TMasterLink::onWatchdog()
{
    if (m_done)
        return;
    closeSocket();
    if (m_conSeq == 3) {
        m_watchdog.stop();
        finish(Outcome::GaveUp, QStringLiteral("INFO-COMPLETE[LOGIN BUTTON PRESS]"));
        return;
    }
    nextAttemptOrGiveUp(QStringLiteral("NO CENTER CONNECT."));
}

void TMasterLink::ProcessSave()
{
    m_busy = true;
    m_watchdog.stop();
    emit statusText(QStringLiteral("처리중") + QString::number(m_reply.reads()));
    const MasterReply reply = splitReply(m_reply.text());
    // A refusal follows the same retry order as a timeout, but it ends as Refused after the fourth
    // attempt.
    if (reply.refusal) {
        closeSocket();
        m_busy = false;
        if (m_conSeq == 3) {
            finish(Outcome::Refused, QStringLiteral("!접속실패!등록되지않았거나 해지된 매장번호 입니다."));
            return;
        }
        nextAttemptOrGiveUp(QStringLiteral("번째 서버로 접속중입니다."));
        return;
    }
    // Completed is reported however many rows failed; the counts stay readable through result().
    m_result = applyMasterRecords(m_db, reply.records, useAutoDown, view);
    closeSocket();
    m_busy = false;
    SetErrorLog(QStringLiteral("MASTER COMPLETED"));
    finish(Outcome::Completed, QStringLiteral("MASTER COMPLETED"));
}

void TMasterLink::finish(Outcome outcome, const QString &text)
{
    // m_done is set first, so a later watchdog timeout cannot start another attempt.
    m_done = true;
    m_watchdog.stop();
    emit statusText(text);
    emit finished(outcome);
}
