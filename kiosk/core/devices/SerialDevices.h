#pragma once

#include "core/devices/DeviceSendResult.h"
#include "core/devices/SerialPortPlan.h"
#include "core/devices/SerialReplies.h"

#include <QObject>
#include <QSerialPort>
#include <QTimer>
#include <array>
#include <functional>

// Settings the serial printers read while running.
struct SerialRuntimeConfig
{
    int kitPrtCnt = 1;                 // copies of each kitchen job
    std::array<bool, 4> kitComAll{};   // kitCom1All..kitCom4All
    std::array<bool, 3> kitexComAll{}; // kitexCom1all..kitexCom3all
    bool kitLPTall = false;
    bool FoodCourt = false;
    bool useRecTrace = true;
    bool useRecPrn = true; // a receipt printer is in use
};
using SerialRuntimeConfigSource = std::function<SerialRuntimeConfig()>;

// The bytes of one receipt-printer entry: CP949, with LF appended unless the entry already
// holds ESC, FS, GS or LF (a control entry then feeds nothing).
QByteArray receiptEntryBytes(const QString &entry);

// Receipt printer, kitchen printers and pager on serial ports. COM port N is the device
// path of DevicePorts::comPortPath(N).
class SerialDevices : public QObject
{
    Q_OBJECT
public:
    explicit SerialDevices(SerialRuntimeConfigSource config, QObject *parent = nullptr);
    ~SerialDevices() override;

    QSerialPort billComm;
    std::array<QSerialPort, 4> vKitPrt;    // vKitPrt1..4
    std::array<QSerialPort, 3> eKitPrtCom; // eKitPrt1com..eKitPrt3com
    QSerialPort bellComm;
    std::array<QSerialPort *, 4> KitPrtCom{}; // KitPrt1Com..KitPrt4Com; null: no port

    // Style-2 messages of start-up (extended or pager port that cannot be opened);
    // DunmoMsg in style 2 unless replaced.
    std::function<void(const QString &)> showMessage;

    // Start-up: opens the main ports, then the extended ports, as planned from the settings.
    void openPrinterPorts(const SerialPortSettings &settings);

    // Start-up: opens the pager on COM bellPort, waits, then greets it with "**CONN_ON*;".
    // False (and the message shown) when the port cannot be opened.
    bool openPager(int bellPort, int greetingDelayMs = 1000);
    // The pager call "**SET_NO:" + order number in four digits + ";00*;": Bell_Count -1 and
    // BellDataPacket cleared first.
    DeviceSendResult sendPagerCall(int orderNo);
    // The pager's replies as read so far and the count of its last answer.
    TBellState bell;

    // Sends a printout to the receipt printer entry by entry: each entry is logged (every
    // occurrence of a value in `sensitive` masked), converted to CP949 on its own and gets a
    // LF unless it already holds ESC, FS, GS or LF. A closed port drops the whole printout
    // with one log line (failed 1, no error text); a failed write stops it and gives the
    // port's error text. sent 1 when every entry went.
    DeviceSendResult SendReceiptLines(const QStringList &lines, const QStringList &sensitive = {});
    // Sends one text to the receipt printer in one piece (order and meal tickets), by the
    // same rules for a closed port and a failed write; the text is logged once.
    DeviceSendResult SendReceiptText(const QString &text, const QStringList &sensitive = {});

    // The order clear's status request DLE EOT 2 to the receipt printer, with its log lines.
    void requestReceiptStatus();

    // Prints one kitchen job ("befKitPrn;" printer ";" pos ";" n ";" ticket ";" ...) on the
    // serial kitchen printers. A configured port that is closed, whose write fails or whose
    // bytes do not leave within kitchenWriteLimitMs is logged and counted failed; a printer
    // number that no port serves prints nowhere.
    DeviceSendResult KitPrnProcess(const QString &job);

    void billCommAfterReceive();
    void bellCommAfterReceive();

    int pagerQuietMs = 300;
    // How long a kitchen ticket may take to leave the port before it counts as failed.
    int kitchenWriteLimitMs = 3000;

private:
    QSerialPort &object(const SerialPortOpening &o);
    bool openPort(QSerialPort &port, int com, int baud);
    DeviceSendResult writeReceipt(const QByteArray &bytes);
    bool writeTicket(QSerialPort &port, const QByteArray &bytes, const QString &name);

    SerialRuntimeConfigSource m_config;
    SerialPortSettings m_settings;
    std::array<bool, 3> m_extConfigured{};        // the plan gave eKitPrt<n>com a port
    std::array<QSerialPort *, 4> m_mainPlanned{}; // the plan's port for KitPrt<n>, open or not
    PagerReplyParser m_pager;
    QTimer m_pagerQuiet;
};
