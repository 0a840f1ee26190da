/*
 * Drives the serial receipt printer, kitchen printers and pager. openPrinterPorts turns the
 * settings into a plan, opens each planned port and records which QSerialPort serves each kitchen
 * slot; KitPrnProcess later writes tickets through those records, counting each port and copy as
 * sent or failed. Receipt output goes to billComm one entry or one text at a time, and its status
 * bytes flow back into REC_PRINT. Pager calls go out on bellComm; its replies are fed to a
 * PagerReplyParser, with a single-shot quiet timer settling an echo whose count never arrives.
 */
#include "core/devices/SerialDevices.h"

#include "core/runtime/Cp949.h"
#include "core/settings/IniFile.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/devices/DevicePorts.h"
#include "core/devices/Frames.h"

#include <QDeadlineTimer>
#include <QEventLoop>

#include <algorithm>

SerialDevices::SerialDevices(SerialRuntimeConfigSource config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
{
    showMessage = [](const QString &text) { DunmoMsg(text, 2); };
    connect(&billComm, &QIODevice::readyRead, this, &SerialDevices::billCommAfterReceive);
    connect(&bellComm, &QIODevice::readyRead, this, &SerialDevices::bellCommAfterReceive);
    m_pagerQuiet.setSingleShot(true);
    // The quiet timer lets the parser settle an echo still waiting for its two count characters.
    connect(&m_pagerQuiet, &QTimer::timeout, this, [this] { m_pager.quietTimeout(bell); });
    // Kitchen printers have nothing to say; stray bytes are thrown away.
    for (QSerialPort &p : vKitPrt)
        connect(&p, &QIODevice::readyRead, &p, [&p] { p.readAll(); });
    for (QSerialPort &p : eKitPrtCom)
        connect(&p, &QIODevice::readyRead, &p, [&p] { p.readAll(); });
}

SerialDevices::~SerialDevices()
{
    billComm.disconnect(this);
    bellComm.disconnect(this);
}

QSerialPort &SerialDevices::object(const SerialPortOpening &o)
{
    switch (o.object) {
    // Indexes are clamped, so index 0 uses the first port and index 9 the last one (vKitPrt4 or
    // eKitPrt3com); billComm and any other value return billComm.
    case SerialPortObject::vKitPrt: return vKitPrt[qBound(1, o.index, 4) - 1];
    case SerialPortObject::eKitPrtCom: return eKitPrtCom[qBound(1, o.index, 3) - 1];
    case SerialPortObject::billComm: break;
    }
    return billComm;
}

bool SerialDevices::openPort(QSerialPort &port, int com, int baud)
{
    // Closing first lets an open port be reopened with the new name and baud; the line is set to 8
    // data bits, no parity, one stop bit and no flow control.
    if (port.isOpen())
        port.close();
    port.setPortName(DevicePorts::comPortPath(com));
    port.setBaudRate(baud);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    port.setReadBufferSize(8192);
    if (port.open(QIODevice::ReadWrite))
        return true;
    SetErrorLog(QStringLiteral("COM%1 (%2): %3").arg(com).arg(port.portName(), port.errorString()));
    return false;
}

void SerialDevices::openPrinterPorts(const SerialPortSettings &settings)
{
    // The stored settings carry the plan's ExtKitPrnType, zeroed where no extended port is set,
    // and the slot tables are cleared so a repeat call starts from nothing.
    m_settings = settings;
    const SerialPortPlan plan = planSerialPorts(settings);
    m_settings.ExtKitPrnType = plan.ExtKitPrnType;
    KitPrtCom = {};
    m_extConfigured = {};
    m_mainPlanned = {};
    const QString failText =
        QStringLiteral("] 를 Open 할때 에러가 발생했습니다.\n\n\r환경설정에서 주변장치 설정을 확인하세요.");
    for (const SerialPortOpening &o : plan.openings) {
        QSerialPort &port = object(o);
        // Marked before opening, so a configured extended port that failed to open is still tried
        // by KitPrnProcess and counted failed there.
        if (o.object == SerialPortObject::eKitPrtCom)
            m_extConfigured[o.index - 1] = true;
        // m_mainPlanned keeps the port even when opening fails; KitPrtCom gets it only once
        // opened, or beforehand when the plan says so.
        if (o.kitSlot > 0)
            m_mainPlanned[o.kitSlot - 1] = &port;
        if (o.kitSlot > 0 && o.assignBeforeOpen)
            KitPrtCom[o.kitSlot - 1] = &port;
        const bool opened = openPort(port, o.com, o.baud);
        if (opened && o.kitSlot > 0)
            KitPrtCom[o.kitSlot - 1] = &port;
        if (opened)
            continue;
        // Example: COM 3 failing gives "통신포트[3" followed by failText; extended ports show it, main
        // ports only log it.
        const QString text = QStringLiteral("통신포트[%1").arg(o.com) + failText;
        if (o.extended)
            showMessage(text);
        else
            SetErrorLog(text);
    }
}

bool SerialDevices::openPager(int bellPort, int greetingDelayMs)
{
    if (!openPort(bellComm, bellPort, 9600)) {
        const QString text =
            QStringLiteral("호출벨 통신포트[%1] 를 Open 할때 에러가 발생했습니다.\n\n\r포트를 확인하세요.")
                .arg(bellPort);
        showMessage(text);
        return false;
    }
    // The nested event loop keeps other events running during the wait, so the port is checked
    // again before the greeting.
    if (greetingDelayMs > 0) {
        QEventLoop loop;
        QTimer::singleShot(greetingDelayMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (bellComm.isOpen())
        bellComm.write("**CONN_ON*;");
    return true;
}

DeviceSendResult SerialDevices::sendPagerCall(int orderNo)
{
    DeviceSendResult r;
    // Clearing the reply state first means the parser reads the answer to this call and not an
    // earlier one.
    bell.Bell_Count = -1;
    bell.BellDataPacket.clear();
    const QByteArray call = pagerCallText(orderNo);
    if (bellComm.isOpen() && bellComm.write(call) == call.size()) {
        r.sent = 1;
    } else {
        SetErrorLog(QStringLiteral("bellComm: pager call not sent: ") + QString::fromLatin1(call));
        r.failed = 1;
    }
    return r;
}

void SerialDevices::requestReceiptStatus()
{
    const SerialRuntimeConfig cfg = m_config();
    // Both useRecPrn and useRecTrace must be on; otherwise, as with a closed port, only a log line
    // results.
    if (!(cfg.useRecPrn && cfg.useRecTrace)) {
        SetErrorLog(QStringLiteral("영수증:미사용"));
        return;
    }
    if (!billComm.isOpen()) {
        SetErrorLog(QStringLiteral("영수증:미연결"));
        return;
    }
    SetErrorLog(QStringLiteral("영수증상태체크전송"));
    if (billComm.write(QByteArray("\x10\x04\x02", 3)) != 3)
        SetErrorLog(QStringLiteral("CashReset:") + billComm.errorString());
}

QByteArray receiptEntryBytes(const QString &entry)
{
    // Example: "TOTAL 5000" is sent as "TOTAL 5000\n", while "\x1b@" goes as it is.
    const bool raw = std::any_of(entry.begin(), entry.end(),
                                 [](QChar c) { return c == u'\x1b' || c == u'\x1c' || c == u'\x1d' || c == u'\n'; });
    return cp949::encode(raw ? entry : entry + QLatin1Char('\n'));
}

static QString maskedForLog(QString text, const QStringList &sensitive)
{
    for (const QString &value : sensitive)
        if (!value.isEmpty())
            text.replace(value, maskSensitive(value));
    return text;
}

DeviceSendResult SerialDevices::writeReceipt(const QByteArray &bytes)
{
    DeviceSendResult r;
    // Clearing first keeps an old port error from failing this write; flush() returning false with
    // no error means nothing was pending, which is not a failure.
    billComm.clearError();
    // flush() hands the bytes to the port now, so a port error shows here and not later.
    if (billComm.write(bytes) != bytes.size() || (!billComm.flush() && billComm.error() != QSerialPort::NoError)) {
        r.failed = 1;
        r.error = billComm.errorString();
        SetErrorLog(QStringLiteral("billComm: receipt write failed: ") + r.error);
    }
    return r;
}

DeviceSendResult SerialDevices::SendReceiptLines(const QStringList &lines, const QStringList &sensitive)
{
    DeviceSendResult r;
    if (!billComm.isOpen()) {
        SetErrorLog(QStringLiteral("billComm: port closed, printout of %1 lines dropped").arg(lines.size()));
        r.failed = 1;
        return r;
    }
    for (const QString &line : lines) {
        SetErrorLog(maskedForLog(line, sensitive));
        r = writeReceipt(receiptEntryBytes(line));
        // The failing entry's result is returned as it is, after the entries before it were
        // already written. An empty list writes nothing and reports sent 1.
        if (!r.ok())
            return r;
    }
    r.sent = 1;
    return r;
}

DeviceSendResult SerialDevices::SendReceiptText(const QString &text, const QStringList &sensitive)
{
    DeviceSendResult r;
    if (!billComm.isOpen()) {
        SetErrorLog(QStringLiteral("billComm: port closed, printout dropped"));
        r.failed = 1;
        return r;
    }
    SetErrorLog(maskedForLog(text, sensitive));
    r = writeReceipt(cp949::encode(text));
    if (r.ok())
        r.sent = 1;
    return r;
}

void SerialDevices::billCommAfterReceive()
{
    const QByteArray bytes = billComm.readAll();
    // Every byte is applied in order, so the last known status byte of a read decides REC_PRINT.
    for (char c : bytes)
        applyReceiptStatusByte(REC_PRINT, quint8(c));
}

void SerialDevices::bellCommAfterReceive()
{
    // start() restarts the single-shot timer, so the quiet time counts from the latest read; any
    // other result stops it.
    if (m_pager.feed(bell, bellComm.readAll()) == PagerReplyParser::Result::WaitingForCount)
        m_pagerQuiet.start(pagerQuietMs);
    else
        m_pagerQuiet.stop();
}

bool SerialDevices::writeTicket(QSerialPort &port, const QByteArray &bytes, const QString &name)
{
    if (!port.isOpen()) {
        SetErrorLog(name + QStringLiteral(": port closed, kitchen ticket not printed"));
        return false;
    }
    // A ticket counts only once its bytes have left: a device gone under an open port takes a
    // buffered write without a word, and the ticket would be lost unseen.
    port.clearError();
    bool left = port.write(bytes) == bytes.size();
    QDeadlineTimer limit(kitchenWriteLimitMs);
    // Each round flushes, then waits for the remaining time, at least 1 ms so a nearly expired
    // limit still waits briefly; a port error or the expired limit ends the loop as failed.
    while (left && port.bytesToWrite() > 0) {
        port.flush();
        if (port.error() != QSerialPort::NoError || limit.hasExpired())
            left = false;
        else if (port.bytesToWrite() > 0)
            port.waitForBytesWritten(int(qMax<qint64>(1, limit.remainingTime())));
    }
    if (left && port.error() == QSerialPort::NoError)
        return true;
    SetErrorLog(name + QStringLiteral(": kitchen ticket write failed: ")
                + (port.error() != QSerialPort::NoError ? port.errorString() : QStringLiteral("not sent in time")));
    return false;
}

DeviceSendResult SerialDevices::KitPrnProcess(const QString &job)
{
    DeviceSendResult r;
    const SerialRuntimeConfig cfg = m_config();
    const SerialPortSettings &s = m_settings;
    SetErrorLog(QStringLiteral("kit Start:") + job);
    // A food court logs and goes on even with no printer configured; otherwise a setup with no
    // LPT, main or extended kitchen printer logs "kit Exit:" and returns with nothing counted.
    if (cfg.FoodCourt) {
        SetErrorLog(QStringLiteral("1:") + job);
    } else {
        bool any = s.KitLPT > 0;
        for (int v : s.KitPrt)
            any = any || v > 0;
        for (int v : s.ExtKitPrt)
            any = any || v > 0;
        if (!any) {
            SetErrorLog(QStringLiteral("kit Exit:"));
            return r;
        }
    }
    QStringList fields;
    for (int i = 1; i <= 5; ++i)
        fields << cutField(job, i, QLatin1Char(';'));
    SetErrorLog(fields.join(QLatin1Char(':')));
    int printerNo = 0;
    // Example: job "befKitPrn;2;p;1;TEXT;" gives printer 2 and ticket "TEXT". A printer field that
    // does not parse becomes 0, which matches no printer, so only the "all" flags print it.
    if (!IniFile::parseInteger(fields.at(1), &printerNo))
        printerNo = 0;
    const QString &ticket = fields.at(4);
    // Main-port tickets end with CRLF; extended-port tickets go as given.
    const QByteArray mainBytes = cp949::encode(ticket + QStringLiteral("\r\n"));
    const QByteArray extBytes = cp949::encode(ticket);

    SetErrorLog(QStringLiteral("2:") + job);
    // Copies outermost: every port gets the first copy before any gets the second.
    for (int copy = 0; copy < cfg.kitPrtCnt; ++copy) {
        SetErrorLog(QStringLiteral("3-1"));
        if (s.KitLPT > 0 && (printerNo == s.KitLPT || cfg.kitLPTall))
            SetErrorLog(QStringLiteral("3:") + job); // the parallel port is not driven here
        static const char *const before[4] = {nullptr, "3-2", "3-3", "3-4:"};
        for (int n = 1; n <= 4; ++n) {
            if (before[n - 1])
                SetErrorLog(QString::fromLatin1(before[n - 1]));
            const int kit = s.KitPrt[n - 1];
            if (!(kit > 0 && (printerNo == kit || cfg.kitComAll[n - 1])))
                continue;
            // Falling back to the planned port means a port that failed to open is still tried,
            // logged as closed and counted failed.
            QSerialPort *port = KitPrtCom[n - 1] ? KitPrtCom[n - 1] : m_mainPlanned[n - 1];
            if (!port)
                continue; // no port was set up for it (network printers, nothing planned)
            if (port->isOpen())
                SetErrorLog(ticket);
            if (writeTicket(*port, mainBytes, QStringLiteral("KitPrt%1Com").arg(n)))
                ++r.sent;
            else
                ++r.failed;
        }
        for (int n = 1; n <= 3; ++n) {
            const int kit = s.ExtKitPrt[n - 1];
            // An extended printer is tried only when the plan gave it a port.
            if (!(kit > 0 && (printerNo == kit || cfg.kitexComAll[n - 1])) || !m_extConfigured[n - 1])
                continue;
            if (writeTicket(eKitPrtCom[n - 1], extBytes, QStringLiteral("eKitPrt%1com").arg(n)))
                ++r.sent;
            else
                ++r.failed;
        }
    }
    return r;
}
