#include "core/devices/CashLink.h"

#include "core/runtime/KillPoint.h"
#include "core/runtime/Cp949.h"
#include "core/runtime/Log.h"
#include "core/devices/CashReplyRegistry.h"
#include "core/devices/DevicePorts.h"

#include <QEventLoop>

#include <sys/ioctl.h>

namespace {
void switchOn(QTimer &t)
{
    if (!t.isActive())
        t.start();
}
} // namespace

CashLink::CashLink(const CashLinkConfig &config, QObject *parent)
    : QObject(parent)
    , m_config(config)
    , m_buffer(config.maxReplyBytes)
{
    Timer2.setInterval(m_config.reconnectMs);
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(m_config.quietMs);
    connect(&Timer2, &QTimer::timeout, this, &CashLink::Timer2Timer);
    connect(&m_quiet, &QTimer::timeout, this, &CashLink::flushRemainder);
    connect(&CS, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
        if (s == QAbstractSocket::HostLookupState || s == QAbstractSocket::ConnectingState)
            CSConnecting();
    });
    connect(&CS, &QAbstractSocket::connected, this, &CashLink::CSConnect);
    connect(&CS, &QAbstractSocket::disconnected, this, &CashLink::CSDisconnect);
    connect(&CS, &QAbstractSocket::errorOccurred, this, &CashLink::CSError);
    connect(&CS, &QIODevice::readyRead, this, &CashLink::CSRead);
}

CashLink::~CashLink()
{
    // The socket outlives the timers it would switch on while closing.
    CS.disconnect(this);
    CS.abort();
}

void CashLink::start()
{
    m_lineEnd = QStringLiteral("\r\n");
    Timer2Timer();
    Timer2.start();
}

bool CashLink::waitConnected(int msecs)
{
    if (isConnected())
        return true;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&CS, &QAbstractSocket::connected, &loop, &QEventLoop::quit);
    limit.start(msecs);
    loop.exec();
    return isConnected();
}

bool CashLink::isConnected() const
{
    return CS.state() == QAbstractSocket::ConnectedState;
}

void CashLink::Timer2Timer()
{
    if (isConnected())
        return;
    // A connection attempt still pending from the last tick is given up, so no attempt
    // waits longer than one timer period.
    CS.abort();
    CS.connectToHost(m_config.host, m_config.port);
}

void CashLink::CSConnecting()
{
    CashLinkState.CASH_MACHINE_NET_STAT = QStringLiteral("CONNECTING");
}

void CashLink::CSConnect()
{
    CashLinkState.CASH_MACHINE_NET_STAT = QStringLiteral("CONNECTED");
    CashLinkState.CASH_MACHINE_STATUS = true;
    Timer2.stop();
}

void CashLink::CSDisconnect()
{
    flushRemainder();
    CashLinkState.CASH_MACHINE_NET_STAT = QStringLiteral("DISCONNECT");
    CashLinkState.CASH_MACHINE_STATUS = false;
    switchOn(Timer2);
}

void CashLink::CSError(QAbstractSocket::SocketError error)
{
    // The server closing the link is a disconnect, handled there.
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;
    CashLinkState.CASH_MACHINE_NET_STAT = QString::number(DevicePorts::socketErrorNumber(error));
    switchOn(Timer2);
}

void CashLink::CSRead()
{
    const QList<QByteArray> lines = m_buffer.feed(CS.readAll());
    if (m_buffer.cutLines() != m_cutReported) {
        m_cutReported = m_buffer.cutLines();
        SetErrorLog(QStringLiteral("CS: reply longer than %1 bytes cut").arg(m_config.maxReplyBytes));
    }
    if (m_buffer.hasRemainder())
        m_quiet.start();
    else
        m_quiet.stop();
    for (const QByteArray &line : lines)
        deliver(line);
}

void CashLink::takeArrived()
{
    // Bytes the system holds for the socket are read only when there are some: a wait of 0 ms
    // with nothing there would be reported as a socket error.
    int waiting = 0;
    if (CS.state() == QAbstractSocket::ConnectedState && ::ioctl(int(CS.socketDescriptor()), FIONREAD, &waiting) == 0
        && waiting > 0)
        CS.waitForReadyRead(0); // its readyRead hands them on
    if (CS.bytesAvailable() > 0)
        CSRead();
    flushRemainder();
}

void CashLink::flushRemainder()
{
    m_quiet.stop();
    const QByteArray rest = m_buffer.takeRemainder();
    if (!rest.isEmpty())
        deliver(rest);
}

void CashLink::deliver(const QByteArray &line)
{
    m_queue.append(line);
    drainQueue();
}

void CashLink::drainQueue()
{
    // A screen's CashRun may run a local event loop; replies read meanwhile wait their turn.
    if (m_dispatching)
        return;
    m_dispatching = true;
    while (!m_queue.isEmpty()) {
        const QString text = cp949::decode(m_queue.takeFirst());
        CashLinkState.CASH_MACHINE_RECV_DATA = text;
        // Only the reset's own answer is dropped; other replies in the same read survive.
        if (text.section(QLatin1Char(','), 0, 0).trimmed() == QLatin1String("$01"))
            continue;
        CashReplyRegistry::instance().dispatch(text);
    }
    m_dispatching = false;
}

void CashLink::CashReset()
{
    const QString one = QStringLiteral("1");
    send(cashCommand(QStringLiteral("$01"), {one, one, one, one}));
}

bool CashLink::send(const TCASH_MACHINE &cmd)
{
    return sendText(cashCommandLine(cmd, m_lineEnd));
}

bool CashLink::sendText(const QString &line)
{
    if (!isConnected())
        return false;
    const QByteArray bytes = cp949::encode(line);
    const bool written = CS.write(bytes) == bytes.size();
    if (written && qEnvironmentVariableIsSet("KIOSK_KILL_AT")) {
        CS.waitForBytesWritten(1000); // the command must be out before a test kill
        killPoint(QStringLiteral("cash.") + line.section(QLatin1Char(','), 0, 0));
    }
    return written;
}

DeviceSendResult CashLink::sendKitchenJob(const QString &payload, Len5Count count)
{
    DeviceSendResult r;
    const QByteArray frame = Len5Frame(payload, count);
    if (frame.isEmpty()) {
        SetErrorLog(QStringLiteral("CS: kitchen job too long, not sent: ") + payload.left(60));
        r.failed = 1;
    } else if (!isConnected()) {
        SetErrorLog(QStringLiteral("CS: link down, kitchen job not sent: ") + payload);
        r.failed = 1;
    } else if (CS.write(frame) != frame.size()) {
        SetErrorLog(QStringLiteral("CS: kitchen job write failed: ") + CS.errorString());
        r.failed = 1;
    } else {
        // the sale marks the ticket printed next: it must be out of this process by then
        if (!DevicePorts::pushOut(CS))
            SetErrorLog(QStringLiteral("CS: kitchen job still queued, %1 bytes").arg(CS.bytesToWrite()));
        r.sent = 1;
    }
    return r;
}
