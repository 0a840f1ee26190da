/*
 * Tests the serial device layer from configuration down to the bytes on the ports. planSerialPorts
 * turns SerialPortSettings into an ordered list of openings (port object, index, COM number,
 * speed, kitchen slot). readSerialPortKeys fills those settings from Morvent.ini, and
 * DevicePorts::comPortPath maps COM numbers to device paths, which Servers.ini can override.
 * applyReceiptStatusByte and PagerReplyParser decode device replies in isolation. The fixture
 * tests then map COM numbers to pseudo-terminals through Servers.ini and drive SerialDevices end
 * to end. They read what it writes at the other end of each terminal and write replies back into
 * it.
 */
#include "FramePeer.h"
#include "support/Pty.h"
#include "support/WaitUntil.h"
#include "support/TempDir.h"

#include "core/runtime/Cp949.h"
#include "core/settings/IniFile.h"
#include "core/devices/DevicePorts.h"
#include "core/devices/Frames.h"
#include "core/devices/SerialDevices.h"

#include <gtest/gtest.h>

using O = SerialPortOpening;
using Obj = SerialPortObject;

namespace {

// One table row: a label, a change to default settings, and the openings expected in order.
struct PlanCase
{
    const char *name;
    std::function<void(SerialPortSettings &)> setup;
    std::vector<SerialPortOpening> want;
};

// Builds an expected opening. Slot, assign-before-open and extended default to 0 and false, so
// most rows give only four values.
SerialPortOpening opening(Obj obj, int index, int com, int baud, int slot = 0, bool before = false,
                          bool extended = false)
{
    SerialPortOpening o;
    o.object = obj;
    o.index = index;
    o.com = com;
    o.baud = baud;
    o.kitSlot = slot;
    o.assignBeforeOpen = before;
    o.extended = extended;
    return o;
}

} // namespace

TEST(SerialPortPlan, StartUpOpensThePlannedPortsAtTheirSpeeds)
{
    // clang-format off
    const PlanCase cases[] = {
        {"defaults: receipt printer on COM1 serves kitchen printer 1", [](SerialPortSettings &) {},
         {opening(Obj::billComm, 0, 1, 9600, 1)}},
        {"free COM2 for kitchen printer 3 at type 2",
         [](SerialPortSettings &s) { s.KitPrt[1] = 3; s.kitPrnType = 2; },
         {opening(Obj::billComm, 0, 1, 9600, 1), opening(Obj::vKitPrt, 2, 2, 57600, 2)}},
        {"receipt on the parallel port: COM1 becomes kitchen printer 2 at 19200",
         [](SerialPortSettings &s) { s.RecLPT = true; s.KitPrt[0] = 2; s.kitPrnType = 2; s.RecPrnType = 4; },
         {opening(Obj::vKitPrt, 1, 1, 19200, 1, true)}},
        {"receipt on the parallel port: COM2 type 3 at 38400 whatever RecPrnType",
         [](SerialPortSettings &s) {
             // The opening takes its index, COM number and slot from the second array position:
             // COM2, vKitPrt index 2, slot 2. Kitchen type 3 gives 38400, and RecPrnType 2 does
             // not change it.
             s.RecLPT = true; s.port = {0, 1, 0, 0}; s.KitPrt = {0, 4, 0, 0}; s.kitPrnType = 3; s.RecPrnType = 2;
         },
         {opening(Obj::vKitPrt, 2, 2, 38400, 2, true)}},
        {"network kitchen printers: only the receipt printer opens",
         [](SerialPortSettings &s) {
             // With useKitComm set, kitchen entries on the main and extended ports are ignored and
             // only billComm opens.
             s.useKitComm = true; s.KitPrt = {1, 2, 0, 0}; s.Extport[0] = 5; s.ExtKitPrt[0] = 3;
         },
         {opening(Obj::billComm, 0, 1, 9600, 1)}},
        {"receipt printer speeds by type",
         [](SerialPortSettings &s) { s.RecPrnType = 9; s.KitPrt[0] = 0; },
         {opening(Obj::billComm, 0, 1, 38400, 0)}},
        {"kitchen type 1 is 115200, unknown types 9600, other port values open nothing",
         [](SerialPortSettings &s) {
             // Only the fourth position opens: COM4, vKitPrt index 4, slot 4, at 115200 for type
             // 1. The value 2 in the first position opens nothing.
             s.port = {2, 0, 0, -1}; s.KitPrt = {1, 0, 0, 2}; s.kitPrnType = 1;
         },
         {opening(Obj::vKitPrt, 4, 4, 115200, 4)}},
        {"extended ports: kitchen printers by their type, receipt printer 7 keeps its speed",
         [](SerialPortSettings &s) {
             s.port = {0, 0, 0, 0}; s.KitPrt = {0, 0, 0, 0};
             // Extended port 5 with printer 2 and type 2 opens eKitPrtCom index 1 at 19200. Port 6
             // with printer 7 becomes billComm at 9600, and port 7 with printer 8 opens nothing.
             s.Extport = {5, 6, 7}; s.ExtKitPrt = {2, 7, 8}; s.ExtKitPrnType = {2, 3, 1};
         },
         {opening(Obj::eKitPrtCom, 1, 5, 19200, 0, false, true), opening(Obj::billComm, 0, 6, 9600, 0, false, true)}},
        {"extended receipt printer takes RecPrnType",
         [](SerialPortSettings &s) {
             // Extended port 3 with printer 7 is the receipt printer; its speed, 38400, comes from
             // RecPrnType 6.
             s.port = {0, 0, 0, 0}; s.KitPrt = {0, 0, 0, 0}; s.Extport = {0, 3, 0}; s.ExtKitPrt = {0, 7, 0};
             s.RecPrnType = 6;
         },
         {opening(Obj::billComm, 0, 3, 38400, 0, false, true)}},
    };
    // clang-format on
    for (const PlanCase &c : cases) {
        SerialPortSettings s;
        c.setup(s);
        // The whole list is compared, so both the order and the absence of extra openings matter.
        EXPECT_EQ(planSerialPorts(s).openings, c.want) << c.name;
    }
    // An unused extended port has its type cleared.
    SerialPortSettings s;
    // Positions 1 and 3 have port 0, so their types are cleared while position 2 keeps type 3.
    s.Extport = {0, 4, 0};
    s.ExtKitPrt = {1, 1, 0};
    s.ExtKitPrnType = {3, 3, 3};
    EXPECT_EQ(planSerialPorts(s).ExtKitPrnType, (std::array<int, 3>{0, 3, 0}));
}

TEST(SerialPortPlan, KeysComeFromMorventIni)
{
    TestProgramFolder folder;
    // Key numbers start at 1 (port2 fills port[1], Extport1 fills Extport[0]). Keys that are
    // absent keep their defaults, which leaves port[0] and KitPrt[0] at 1.
    folder.write("Morvent.ini", "[Morvent]\r\nRecLPT=1\r\nport2=0\r\nKitprt2=3\r\nKitPrnType=2\r\nExtport1=5\r\n"
                                "ExtKitPrt1=7\r\nExtKitPrnType1=1\r\nKitLPT=4\r\n");
    SerialPortSettings s;
    readSerialPortKeys(IniFile(folder.file("Morvent.ini")), s);
    EXPECT_TRUE(s.RecLPT);
    EXPECT_EQ(s.port, (std::array<int, 4>{1, 0, 0, 0}));
    EXPECT_EQ(s.KitPrt, (std::array<int, 4>{1, 3, 0, 0}));
    EXPECT_EQ(s.kitPrnType, 2);
    EXPECT_EQ(s.KitLPT, 4);
    EXPECT_EQ(s.Extport[0], 5);
    EXPECT_EQ(s.ExtKitPrt[0], 7);
    EXPECT_EQ(s.ExtKitPrnType[0], 1);
}

TEST(SerialPortPlan, ComPortPathFromServersIni)
{
    TestProgramFolder folder;
    // Without a Servers.ini entry, COM n is /dev/ttyS(n-1) and COM 0 has no path. An entry under
    // [PORTS] overrides the default for that number.
    EXPECT_EQ(DevicePorts::comPortPath(1), QString("/dev/ttyS0"));
    EXPECT_EQ(DevicePorts::comPortPath(12), QString("/dev/ttyS11"));
    EXPECT_EQ(DevicePorts::comPortPath(0), QString());
    folder.write("Servers.ini", "[PORTS]\r\ncom3=/dev/ttyUSB0\r\n");
    EXPECT_EQ(DevicePorts::comPortPath(3), QString("/dev/ttyUSB0"));
}

TEST(ReceiptPrinterStatus, StatusBytesGiveTheState)
{
    // A run of status bytes with the flags and status text expected after the last one.
    struct Case
    {
        QByteArray bytes;
        bool noPaper, head, jam, stPaper, printing, cut;
        const char *status;
    };
    // clang-format off
    const Case cases[] = {
        {"\x01", true, false, false, false, false, false, "용지없음"},
        {"\x36", true, false, false, false, false, false, "용지없음"},
        {"\x02", false, true, false, false, false, false, "프린터 헤드 업"},
        {"\x04", false, false, true, false, false, false, "용지 잼있음 "},
        {"\x08", false, false, true, true, false, false, ""},
        {"\x7C", false, false, true, true, false, false, "용지가 곧 끝납니다."},
        {"\x10", false, false, false, false, true, false, ""},
        {"\x20", false, false, false, false, false, true, "프린터 커터 에러"},
        {QByteArray("\x01\x12", 2), false, false, false, false, false, false, ""},
        {QByteArray("\x02\x00", 2), false, false, false, false, false, false, ""},
        {"\x01\x55\xff", true, false, false, false, false, false, "용지없음"}, // unknown bytes change nothing
    };
    // clang-format on
    for (const Case &c : cases) {
        TPRINT_STATUS s;
        s.CUT = true; // left over from an earlier report
        // Bytes apply in order and each recognized byte resets the flags. For example, 0x01 then
        // 0x12 ends with every flag false, while 0x55 and 0xff after 0x01 leave NO_PAPER set.
        for (char b : c.bytes)
            applyReceiptStatusByte(s, quint8(b));
        EXPECT_EQ(s.NO_PAPER, c.noPaper) << c.bytes.toHex().constData();
        EXPECT_EQ(s.HEAD, c.head) << c.bytes.toHex().constData();
        EXPECT_EQ(s.JAM, c.jam) << c.bytes.toHex().constData();
        EXPECT_EQ(s.ST_PAPER, c.stPaper) << c.bytes.toHex().constData();
        EXPECT_EQ(s.PRINTING, c.printing) << c.bytes.toHex().constData();
        EXPECT_EQ(s.CUT, c.cut) << c.bytes.toHex().constData();
        EXPECT_EQ(s.STATUS, QString::fromUtf8(c.status)) << c.bytes.toHex().constData();
    }
}

TEST(PagerReplies, ChunkedRepliesGiveTheCount)
{
    struct Case
    {
        const char *name;
        QList<QByteArray> chunks;
        bool quiet;
        int want;
    };
    // clang-format off
    const Case cases[] = {
        {"greeting split inside the marker", {"**CONN_O", "N*;03"}, false, 3},
        {"count arrives one digit at a time", {"**CONN_ON*;", "1", "2"}, false, 12},
        {"call echo then count", {"**SET_NO:0012;", "00*;", "05"}, false, 5},
        {"echo without count: quiet time gives 0", {"**SET_NO:0012;00*;"}, true, 0},
        {"not a number gives 0", {"**CONN_ON*;x7"}, false, 0},
        {"one digit then quiet", {"**CONN_ON*;7"}, true, 7},
        {"failed call", {"CHE", "CK"}, false, -2},
        {"garbage before the answer is capped", {QByteArray(3000, 'z'), "**CONN_ON*;04"}, false, 4},
    };
    // clang-format on
    for (const Case &c : cases) {
        TBellState state;
        // -1 marks an undecided count, so the check below can catch a count decided before the
        // last chunk.
        state.Bell_Count = -1;
        PagerReplyParser parser;
        PagerReplyParser::Result r = PagerReplyParser::Result::Collecting;
        for (int i = 0; i < c.chunks.size(); ++i) {
            r = parser.feed(state, c.chunks.at(i));
            if (i + 1 < c.chunks.size())
                EXPECT_EQ(state.Bell_Count, -1) << c.name << ": decided too early";
            // The buffer stays within MaxPacket even after 3000 bytes of garbage, and the answer
            // behind the garbage is still parsed.
            EXPECT_LE(state.BellDataPacket.size(), PagerReplyParser::MaxPacket) << c.name;
        }
        // An echo without a count, or a single digit, waits for more. quietTimeout then settles
        // the count from what has arrived: 0 or the digit.
        if (c.quiet) {
            EXPECT_EQ(r, PagerReplyParser::Result::WaitingForCount) << c.name;
            r = parser.quietTimeout(state);
        }
        EXPECT_EQ(r, PagerReplyParser::Result::Done) << c.name;
        EXPECT_EQ(state.Bell_Count, c.want) << c.name;
        // Once a count is decided the buffer is emptied for the next reply.
        EXPECT_TRUE(state.BellDataPacket.isEmpty()) << c.name;
    }
    // Stray bytes alone decide nothing.
    TBellState state;
    state.Bell_Count = -1;
    PagerReplyParser parser;
    EXPECT_EQ(parser.feed(state, "\x00\x13 noise"), PagerReplyParser::Result::Collecting);
    // Without a recognized reply, the quiet time decides nothing either, and the count stays -1.
    EXPECT_EQ(parser.quietTimeout(state), PagerReplyParser::Result::Collecting);
    EXPECT_EQ(state.Bell_Count, -1);
}

// A pager that never stops sending must not flood the log, and its control bytes show as
// escapes, never as raw bytes or line breaks of the log.
TEST(PagerReplies, EndlessStreamIsLoggedOncePerBurstWithControlsEscaped)
{
    TestProgramFolder folder;
    TBellState state;
    PagerReplyParser parser;
    // 200 feeds of 90 bytes each make one long burst with ESC, CR, LF and NUL bytes before the
    // answer arrives.
    for (int i = 0; i < 200; ++i)
        parser.feed(state, QByteArray("\x1b\r\nnoise\x00", 9).repeated(10));
    parser.feed(state, "**CONN_ON*;04");
    EXPECT_EQ(state.Bell_Count, 4);
    // The next burst is reported again.
    for (int i = 0; i < 50; ++i)
        parser.feed(state, QByteArray(100, '\x07'));
    const QStringList lines = folder.todaysLog().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The whole flood and its answer fit in three log lines. The BEL bytes after the answer start
    // a line of their own.
    EXPECT_EQ(lines.size(), 3) << folder.todaysLog().left(2000).toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("older part dropped")).size(), 2);
    EXPECT_TRUE(lines.value(1).endsWith(QStringLiteral("\\x1b\\r\\nnoise\\x00**CONN_ON*;04")))
        << lines.value(1).toStdString();
    EXPECT_TRUE(lines.value(2).contains(QStringLiteral("\\x07\\x07")));
    EXPECT_FALSE(folder.todaysLog().contains(QChar(0x1b)));
}

namespace {
// Each test gets fresh pseudo-terminals, a program folder, and a SerialDevices that reads
// `runtime` through a lambda. Tests can therefore change runtime fields between calls.
class SerialDevicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // REC_PRINT is global state that receipt-status replies write into, so it is cleared
        // between tests.
        REC_PRINT = {};
        ASSERT_TRUE(a.ok() && b.ok() && c.ok());
        // COM1, COM5 and COM7 are pseudo-terminals; COM6 does not exist.
        folder.write("Servers.ini", QStringLiteral("[PORTS]\r\nCOM1=%1\r\nCOM5=%2\r\nCOM6=%3\r\nCOM7=%4\r\n")
                                        .arg(a.slavePath(), b.slavePath(), folder.file("no-such-tty"), c.slavePath())
                                        .toUtf8());
        // Messages meant for the user are collected in `messages` instead of being shown.
        devices.showMessage = [this](const QString &text) { messages << text; };
        // A short quiet time lets pager tests settle a missing count within 50 ms.
        devices.pagerQuietMs = 50;
    }

    TestProgramFolder folder;
    Pty a, b, c;
    SerialRuntimeConfig runtime;
    // Declared after `runtime`, `folder` and the terminals, so it is destroyed before the objects
    // it uses.
    SerialDevices devices{[this] { return runtime; }};
    QStringList messages;
};
} // namespace

TEST_F(SerialDevicesTest, ReceiptPrinterStatusRequestAndReplies)
{
    // The default settings put the receipt printer on COM1, which is pseudo-terminal `a`.
    devices.openPrinterPorts(SerialPortSettings{}); // defaults: receipt printer on COM1
    ASSERT_TRUE(devices.billComm.isOpen());
    EXPECT_EQ(devices.billComm.baudRate(), 9600);
    // Kitchen printer 1 shares the receipt printer's port object instead of opening its own.
    EXPECT_EQ(devices.KitPrtCom[0], &devices.billComm);

    devices.requestReceiptStatus();
    EXPECT_EQ(a.read(3), QByteArray("\x10\x04\x02", 3));
    EXPECT_TRUE(folder.todaysLog().contains(QString::fromUtf8("영수증상태체크전송")));

    // Replies written into `a` are decoded into REC_PRINT as they arrive, so each check waits for
    // the flag to change.
    a.write("\x01");
    ASSERT_TRUE(waitUntil([] { return REC_PRINT.NO_PAPER; }));
    EXPECT_EQ(REC_PRINT.STATUS, QString::fromUtf8("용지없음"));
    a.write(QByteArray("\x01\x12", 2));
    ASSERT_TRUE(waitUntil([] { return !REC_PRINT.NO_PAPER; }));
    EXPECT_EQ(REC_PRINT.STATUS, QString());
    a.write("\x7C");
    ASSERT_TRUE(waitUntil([] { return REC_PRINT.ST_PAPER; }));
    EXPECT_TRUE(REC_PRINT.JAM);

    // Kitchen printer 1 prints on the receipt printer.
    const QString ticket = QString::fromUtf8("주방\n불고기 x1");
    // KitPrnProcess takes the payload without its leading semicolon. The ticket goes out in CP949
    // followed by CR LF.
    const DeviceSendResult r = devices.KitPrnProcess(kitchenJobPayload(1, "01", ticket, "0").mid(1));
    EXPECT_EQ(r.sent, 1);
    EXPECT_EQ(a.read(int(cp949::encode(ticket).size()) + 2), cp949::encode(ticket) + "\r\n");

    // With useRecTrace off, the request is only logged as unused. With the port closed, it is
    // logged as unconnected. The read below confirms neither wrote any bytes.
    runtime.useRecTrace = false;
    devices.requestReceiptStatus();
    EXPECT_TRUE(folder.todaysLog().contains(QString::fromUtf8("영수증:미사용")));
    runtime.useRecTrace = true;
    devices.billComm.close();
    devices.requestReceiptStatus();
    EXPECT_TRUE(folder.todaysLog().contains(QString::fromUtf8("영수증:미연결")));
    EXPECT_TRUE(a.readAvailable(50).isEmpty());
}

TEST_F(SerialDevicesTest, PagerGreetingCallAndAnswersInChunks)
{
    // With the quiet limit far away, a pause between chunks cannot settle the count early.
    devices.pagerQuietMs = kFarLimitMs; // the chunks below are one answer however slowly they come
    // COM7 is pseudo-terminal `c`; opening the pager writes the greeting at once.
    ASSERT_TRUE(devices.openPager(7, 20));
    EXPECT_EQ(c.read(11), QByteArray("**CONN_ON*;"));
    c.write("**CONN_O");
    ASSERT_TRUE(waitUntil([this] { return devices.bell.BellDataPacket == QString("**CONN_O"); }));
    EXPECT_EQ(devices.bell.Bell_Count, -1); // a greeting half received is no answer yet
    c.write("N*;03");
    ASSERT_TRUE(waitUntil([this] { return devices.bell.Bell_Count == 3; }));

    // A call resets the count to -1 and writes the number padded to four digits: 12 becomes 0012.
    EXPECT_EQ(devices.sendPagerCall(12).sent, 1);
    EXPECT_EQ(devices.bell.Bell_Count, -1);
    EXPECT_EQ(c.read(18), QByteArray("**SET_NO:0012;00*;"));
    c.write("**SET_NO:0012;00*;");
    FramePeer::waitUntil([] { return false; }, 20);
    // The count's digits arrive 20 ms and 10 ms apart, and together they give 7.
    c.write("0");
    FramePeer::waitUntil([] { return false; }, 10);
    c.write("7");
    ASSERT_TRUE(waitUntil([this] { return devices.bell.Bell_Count == 7; }));

    // An echo whose count never comes is settled by the quiet time.
    devices.pagerQuietMs = 50;
    devices.sendPagerCall(13);
    c.read(18);
    c.write("**SET_NO:0013;00*;");
    ASSERT_TRUE(waitUntil([this] { return devices.bell.Bell_Count == 0; }));

    // A pager port that cannot be opened: the message, and start-up goes on.
    SerialDevices other([this] { return runtime; });
    QStringList otherMessages;
    other.showMessage = [&](const QString &t) { otherMessages << t; };
    EXPECT_FALSE(other.openPager(6, 0));
    ASSERT_EQ(otherMessages.size(), 1);
    EXPECT_EQ(otherMessages.first(),
              QString::fromUtf8("호출벨 통신포트[6] 를 Open 할때 에러가 발생했습니다.\n\n\r포트를 확인하세요."));
    // With the pager not open, the call is reported as failed, not as sent.
    EXPECT_EQ(other.sendPagerCall(1).failed, 1);
}

TEST_F(SerialDevicesTest, KitchenJobsOnMainAndExtendedPorts)
{
    SerialPortSettings s;
    s.port = {0, 0, 0, 0};
    s.KitPrt = {2, 0, 0, 0};
    s.kitPrnType = 2;
    s.Extport = {5, 6, 0};
    s.ExtKitPrt = {2, 3, 0};
    s.ExtKitPrnType = {2, 0, 0};
    // Main COM1 serves kitchen printer 2 at 57600 and extended COM5 serves it at 19200. Extended
    // COM6 has a missing path, so it fails and raises the single message.
    devices.openPrinterPorts(s);
    ASSERT_TRUE(devices.vKitPrt[0].isOpen());
    EXPECT_EQ(devices.vKitPrt[0].baudRate(), 57600);
    ASSERT_TRUE(devices.eKitPrtCom[0].isOpen());
    EXPECT_EQ(devices.eKitPrtCom[0].baudRate(), 19200);
    EXPECT_FALSE(devices.eKitPrtCom[1].isOpen());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.first(), QString::fromUtf8("통신포트[6] 를 Open 할때 에러가 발생했습니다.\n\n\r"
                                                  "환경설정에서 주변장치 설정을 확인하세요."));

    // kitPrtCnt is the number of copies per port: two ports times two copies gives sent 4.
    runtime.kitPrtCnt = 2;
    const QString ticket = QString::fromUtf8("잡채 x2");
    const QByteArray bytes = cp949::encode(ticket);
    DeviceSendResult r = devices.KitPrnProcess("befKitPrn;2;01;1;" + ticket + ";0;");
    EXPECT_EQ(r.sent, 4);
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(a.read(2 * (bytes.size() + 2)), bytes + "\r\n" + bytes + "\r\n"); // main port: CR LF
    EXPECT_EQ(b.read(2 * bytes.size()), bytes + bytes);                         // extended: none

    // Printer 3 is planned on COM6, which did not open: logged and reported.
    r = devices.KitPrnProcess("befKitPrn;3;01;1;X;0;");
    EXPECT_EQ(r.sent, 0);
    EXPECT_EQ(r.failed, 2);
    EXPECT_TRUE(folder.todaysLog().contains("eKitPrt2com: port closed, kitchen ticket not printed"));

    // A printer number no port serves prints nowhere and reports nothing.
    runtime.kitPrtCnt = 1;
    r = devices.KitPrnProcess("befKitPrn;9;01;1;Y;0;");
    EXPECT_EQ(r.sent + r.failed, 0);
    EXPECT_TRUE(a.readAvailable(50).isEmpty());
    // ... unless a port prints every job.
    runtime.kitexComAll[0] = true;
    r = devices.KitPrnProcess("befKitPrn;9;01;1;Y;0;");
    EXPECT_EQ(r.sent, 1);
    EXPECT_EQ(b.read(1), QByteArray("Y"));

    // A closed main port that is configured for the printer.
    devices.vKitPrt[0].close();
    r = devices.KitPrnProcess("befKitPrn;2;01;1;Z;0;");
    EXPECT_EQ(r.failed, 1);
    EXPECT_TRUE(folder.todaysLog().contains("KitPrt1Com: port closed"));
}

TEST_F(SerialDevicesTest, NothingConfiguredExitsUnlessFoodCourt)
{
    SerialPortSettings s;
    s.port = {0, 0, 0, 0};
    s.KitPrt = {0, 0, 0, 0};
    devices.openPrinterPorts(s);
    // With no ports planned, the job is dropped and logged as an exit.
    EXPECT_EQ(devices.KitPrnProcess("befKitPrn;1;01;1;T;0;").sent, 0);
    EXPECT_TRUE(folder.todaysLog().contains("kit Exit:"));
    // With FoodCourt set, processing goes on: the raw payload and its fields joined with colons
    // both reach the log.
    runtime.FoodCourt = true;
    devices.KitPrnProcess("befKitPrn;1;01;1;T;0;");
    const QString log = folder.todaysLog();
    EXPECT_TRUE(log.contains("1:befKitPrn;1;01;1;T;0;"));
    EXPECT_TRUE(log.contains("befKitPrn:1:01:1:T"));
}
