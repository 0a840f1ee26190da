/*
 * Checks how SerialDevices turns receipt entries into printer bytes. Each entry is encoded to
 * CP949, gets a line feed unless it already ends in one or holds control bytes, and leaves a log
 * line; SendReceiptText sends a whole text as it is. The fixture maps COM1 to a pseudo-terminal
 * through Servers.ini and reads the other side. Masking of sensitive values in the log, a closed
 * port and a failed write are covered too.
 */
#include "support/Pty.h"
#include "support/TempDir.h"

#include "core/runtime/Cp949.h"
#include "core/devices/SerialDevices.h"

#include <gtest/gtest.h>

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The receipt printer on COM1, a pseudo-terminal whose other side the test reads.
struct ReceiptSendTest : ::testing::Test
{
    ReceiptSendTest()
    {
        // The file is written before the ports open, so opening them finds COM1 mapped to the
        // pty's slave path.
        folder.write("Servers.ini", QStringLiteral("[PORTS]\r\nCOM1=%1\r\n").arg(printer.slavePath()).toUtf8());
        devices.openPrinterPorts(SerialPortSettings{});
    }

    // Members are built in declaration order and destroyed in reverse, so the folder and the pty
    // outlive the devices that use them.
    TestProgramFolder folder;
    Pty printer;
    SerialDevices devices{[] { return SerialRuntimeConfig{}; }};
};

} // namespace

TEST_F(ReceiptSendTest, EntriesGetLineFeedsUnlessTheyHoldControlBytes)
{
    ASSERT_TRUE(devices.billComm.isOpen());
    // Built from QChar(0), because a NUL inside a string literal would end it.
    const QString nul(QChar(0));
    struct Case
    {
        QString entry;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("abc"), "abc\n"},
        {QStringLiteral("abc\n"), "abc\n"}, // no second LF
        {QString(), "\n"},                  // an empty entry is one empty line
        {QStringLiteral("\n"), "\n"},
        {QStringLiteral("\x1b@"), "\x1b@"},
        {QStringLiteral("\x1d!\x01"), "\x1d!\x01"}, // a size switch feeds nothing
        {QStringLiteral("\x1d!") + nul, QByteArray("\x1d!\x00", 3)},
        {QStringLiteral("\x1cp\x01\x33"), "\x1cp\x01\x33"},
        {QStringLiteral("\x1dk\x04") + QStringLiteral("123") + nul, QByteArray("\x1dk\x04"
                                                                               "123\x00",
                                                                               7)},
        {u("합계"), "\xc7\xd5\xb0\xe8\n"},
        {QStringLiteral("\x1b!\x10") + u("가"), "\x1b!\x10\xb0\xa1"},
    };
    // All entries go in one call, so r.sent is 1 for the batch and not one per entry.
    QStringList lines;
    QByteArray want;
    for (const Case &c : cases) {
        lines << c.entry;
        want += c.bytes;
    }
    const DeviceSendResult r = devices.SendReceiptLines(lines);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.sent, 1);
    // Reading exactly the expected count, and then finding nothing more, proves that no extra feed
    // or byte was sent; hex makes a mismatch readable.
    EXPECT_EQ(printer.read(int(want.size())).toHex(' '), want.toHex(' '));
    EXPECT_TRUE(printer.readAvailable(50).isEmpty());

    // Each entry leaves its own log line.
    const QString log = folder.todaysLog();
    // Each logged entry starts with a space and ends in CRLF.
    EXPECT_TRUE(log.contains(u(" 합계\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral(" abc\r\n")));
}

TEST_F(ReceiptSendTest, LogHoldsSensitiveNumbersOnlyMasked)
{
    const QString cardNo = QStringLiteral("9410-1234-5678-4321");
    const QStringList lines{QStringLiteral(" 카드번호 : ") + cardNo, QStringLiteral("tail")};
    ASSERT_TRUE(devices.SendReceiptLines(lines, {cardNo}).ok());
    // The first entry's encoded length, plus its added LF, plus "tail\n" (5 bytes).
    const QByteArray paper = printer.read(int(cp949::encode(lines.at(0)).size()) + 1 + 5);
    EXPECT_TRUE(paper.contains(cardNo.toLatin1())); // the paper is unchanged
    const QString log = folder.todaysLog();
    EXPECT_FALSE(log.contains(cardNo));
    // Even the middle group is gone: the 19-character number becomes 15 stars and its last four
    // digits.
    EXPECT_FALSE(log.contains(QStringLiteral("5678")));
    EXPECT_TRUE(log.contains(QStringLiteral("***************4321")));

    ASSERT_TRUE(devices.SendReceiptText(QStringLiteral("id ") + cardNo + QStringLiteral("\n"), {cardNo}).ok());
    // 23 bytes = "id " (3) + the 19-character number + the LF, which SendReceiptText does not add
    // again.
    EXPECT_EQ(printer.read(23), ("id " + cardNo + "\n").toLatin1());
    EXPECT_FALSE(folder.todaysLog().contains(cardNo));
}

TEST_F(ReceiptSendTest, WholeTextGoesInOnePieceWithoutAddedFeed)
{
    const QString text = QStringLiteral("\x1b@") + u("주문번호 : 12") + QStringLiteral("\n\n\x1bi\n");
    const DeviceSendResult r = devices.SendReceiptText(text);
    // The whole text goes out as one send, and no LF is added after its own trailing feed.
    EXPECT_EQ(r.sent, 1);
    const QByteArray want = cp949::encode(text);
    EXPECT_EQ(printer.read(int(want.size())), want);
    EXPECT_TRUE(printer.readAvailable(50).isEmpty());
}

TEST_F(ReceiptSendTest, ClosedPortWritesNothingAndLogsOnce)
{
    devices.billComm.close();
    const QString before = folder.todaysLog();
    const DeviceSendResult r =
        devices.SendReceiptLines({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.sent, 0);
    // Nothing failed to write, so there is no error text; the closed port only makes ok() false.
    EXPECT_TRUE(r.error.isEmpty()); // no write failed: nothing for a dialog
    const QString added = folder.todaysLog().mid(before.size());
    // Three entries to a closed port add exactly one log line, not one per entry.
    EXPECT_EQ(added.count(QStringLiteral("\r\n")), 1);
    EXPECT_FALSE(devices.SendReceiptText(QStringLiteral("x")).ok());
    EXPECT_TRUE(printer.readAvailable(50).isEmpty());
}

// A plain test, because here the pty lives in a unique_ptr that can be dropped while the port
// stays open.
TEST(ReceiptSendFailure, WriteErrorOnAnOpenPortGivesTheErrorText)
{
    TestProgramFolder folder;
    auto printer = std::make_unique<Pty>();
    folder.write("Servers.ini", QStringLiteral("[PORTS]\r\nCOM1=%1\r\n").arg(printer->slavePath()).toUtf8());
    SerialDevices devices{[] { return SerialRuntimeConfig{}; }};
    devices.openPrinterPorts(SerialPortSettings{});
    ASSERT_TRUE(devices.billComm.isOpen());
    // With the pty gone, writes on the still-open port fail, so ok() is false, sent is 0 and the
    // error text is filled in.
    printer.reset(); // the printer side goes away: writes fail
    const DeviceSendResult r = devices.SendReceiptLines({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.sent, 0);
    EXPECT_FALSE(r.error.isEmpty());
}
