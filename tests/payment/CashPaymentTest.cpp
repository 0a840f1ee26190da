#include "CashServerLink.h"
#include "FramePeer.h"
#include "support/Finger.h"
#include "support/Pty.h"
#include "support/WaitUntil.h"
#include "support/CaseName.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"
#include "support/Visibility.h"

#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Cp949.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/devices/CashLink.h"
#include "core/devices/CashReplyRegistry.h"
#include "core/devices/SerialDevices.h"
#include "core/text/Message.h"
#include "core/widgets/ScreenWidgets.h"
#include "payment/cash/CashDispense.h"
#include "payment/cash/TfmCASH_01.h"

#include <QLabel>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

// A cash payment against the loopback cash server and an embedded store database.
class CashDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok()) << db.error().toStdString();
        writeServers(kFarLimitMs); // the machine's answers always come inside the wait
        serial.openPrinterPorts(SerialPortSettings{});
        ASSERT_TRUE(serial.billComm.isOpen());
        resetLanguage();
        for (int n : {28, 31, 32, 33, 34, 35})
            lang().sMSG_ARRAY[size_t(n)] = QStringLiteral("MSG%1").arg(n);
        lang().sMSG_ARRAY_COMMON[104] = QStringLiteral("COMMON104 ");
        kioskSettings().CASH_MACHINE_TYPE = 1;
        settings().CurPosNO = QStringLiteral("3");
        settings().useRecPrn = true;
        businessDay().SALEORIGIN = QStringLiteral("20261214");
        Clock::setTestNow(QDateTime(QDate(2026, 12, 14), QTime(12, 30, 0)));
        rec.ORDER_TIME = QStringLiteral("20261214120000");
        rec.PAY_AMT = 20000; // more than is due: points paid a part
        CashLinkState = {};
        CashReplyRegistry::instance().reset();
        ASSERT_TRUE(server.listen());
        CashLinkConfig config;
        config.port = server.port();
        config.reconnectMs = 60000;
        config.quietMs = kFarLimitMs; // a reply split across reads waits for its line end
        link = std::make_unique<CashLink>(config);
        link->start();
        ASSERT_TRUE(link->waitConnected(int(kWaitLimit.count())));
        ASSERT_TRUE(waitUntil([&] { return server.clientCount() == 1; }));
    }
    void TearDown() override
    {
        dialog.reset();
        link.reset();
        CashReplyRegistry::instance().reset();
        kioskSettings() = TKioskSettings();
        settings() = TSettings();
        resetLanguage();
    }

    // The wait for the machine's answer to a stop or pay-out, read as the kiosk reads it at start.
    void writeServers(int replyWaitMs)
    {
        folder.write(QStringLiteral("Servers.ini"),
                     QStringLiteral("[KIOSK]\r\nCashReplyWaitMs=%1\r\n[PORTS]\r\nCOM1=%2\r\n")
                         .arg(replyWaitMs)
                         .arg(printer.slavePath())
                         .toUtf8());
        ReadServersIni(); // as the kiosk reads it at start
    }
    TfmCASH_01 &open(int due, int before = 0)
    {
        dialog = std::make_unique<TfmCASH_01>(order, link.get(), &serial, nullptr, nullptr, db.db());
        dialog->iPay_Amt = due;
        dialog->iRecv_Amt = before;
        dialog->addCartLine(QStringLiteral("김치찌개"), QString(), 2, 16000);
        dialog->show();
        return *dialog;
    }
    bool closed()
    {
        return waitUntil([&] { return dialog->result() != 0; });
    }
    bool sentLines(int n)
    {
        return waitUntil([&] { return server.lines().size() >= n; });
    }
    QStringList sent() const
    {
        QStringList out;
        for (const QByteArray &l : server.lines())
            out << QString::fromLatin1(l);
        return out;
    }
    void cancel() { fingerTouch(dialog->Image2); }
    QStringList logRows() const
    {
        return db.rows(QStringLiteral("SELECT POSNO, TABLENO, ORDNO, INPUTDT, INPUT_10000, INPUT_5000, INPUT_1000 "
                                      "FROM KIOSK_CASH_LOG ORDER BY SEQ_NO"));
    }
    int shown(const QString &text) const { return int(folder.todaysLog().count(text)); }
    // Vouchers printed: each carries its number once. Waits until `due` of them came, then
    // takes what else comes within a while.
    int vouchersPrinted(const QString &number, int due)
    {
        const QByteArray mark = cp949::encode(QStringLiteral("처 리 번 호 : ") + number);
        waitUntil([&] { return (printed += printer.readAvailable(5)).count(mark) >= due; });
        printed += printer.readAvailable(100);
        return int(printed.count(mark));
    }

    TestProgramFolder folder;
    Pty printer;
    SerialDevices serial{[] { return SerialRuntimeConfig{}; }};
    QByteArray printed;
    TestDatabase db;
    CashServerPeer server;
    std::unique_ptr<CashLink> link;
    OrderInProgress order; // the order the cash pays for
    TORDER_REC_AMT &rec = order.record();
    std::unique_ptr<TfmCASH_01> dialog;
};

enum class Cancel { Never, AtOnce, AfterFirstCount };

// One payment: the machine's scripted answers per command word, when the customer cancels,
// and what must come of it: commands, order record, note-log rows, vouchers and the cash
// the machine paid back.
struct CashCase
{
    const char *name;
    int due, before;
    QList<QPair<QString, QByteArray>> turns; // command word -> reply, in turn
    Cancel cancel;
    QStringList sent; // lines the kiosk sent
    int result;
    int RECV_AMT, SEND_AMT, CASH_AMT, REQ_AMT, RES_AMT, RETURN_1000;
    QStringList rows; // KIOSK_CASH_LOG counts "10000|5000|1000"
    int vouchers;
    int payBack; // won the machine paid back
    // When set, the pay-out waits this long and the machine never answers it: the give-up
    // at the limit is the only way it can end. The stop's wait, started at the cancel, stays far.
    int payoutWaitMs = 0;
};

const QByteArray kCount1 = "$02,9,0,0,0,0,0,2,0,0,\r\n";   // two 1,000 notes
const QByteArray kCount211 = "$02,9,0,0,0,0,0,2,1,1,\r\n"; // 17,000

// A stop answer whose amount cannot be believed pays back what this payment counted.
QList<QPair<QString, QByteArray>> stopAnswered(const QByteArray &stop)
{
    return {{"$02", "$02,9,0,0,0,0,0,3,1,0,\r\n"}, {"$05", stop}, {"$04", "$04,9,0,8000,8000,0,0,8,\r\n"}};
}
const QStringList kStopSent = {"$02,4,1,1,0,12000", "$05,0", "$04,1,8000"};
const QStringList kSettled = {"0|1|3", "0|0|0"};

// clang-format off
const CashCase kCases[] = {
    {"covered exactly", 17000, 0, {{"$02", kCount1 + kCount211}}, Cancel::Never,
     {"$02,4,1,1,0,17000"}, 1, 17000, 0, 17000, 0, 0, 0, {"0|0|2", "1|1|2"}, 0, 0},
    {"change due", 15000, 0, {{"$02", kCount211}}, Cancel::Never,
     {"$02,4,1,1,0,15000"}, 1, 17000, -2000, 15000, 0, 0, 0, {"1|1|2"}, 0, 0},
    {"resumed order", 12000, 5000, {{"$02", "$02,9,0,0,0,0,0,2,1,0,\r\n"}}, Cancel::Never,
     {"$02,4,1,1,0,7000"}, 1, 12000, 0, 12000, 0, 0, 0, {"0|1|2"}, 0, 0},
    {"count and pay-out word in one line counts", 17000, 0, {{"$02", "$02,9,0,0,0,0,0,2,1,1,$04,\r\n"}}, Cancel::Never,
     {"$02,4,1,1,0,17000"}, 1, 17000, 0, 17000, 0, 0, 0, {"1|1|2"}, 0, 0},
    {"last count field without its comma reads 0", 17000, 0, {{"$02", "$02,9,0,0,0,0,0,2,1,1\r\n"}}, Cancel::Never,
     {"$02,4,1,1,0,17000"}, 0, 0, 0, 7000, 0, 0, 0, {"0|1|2"}, 0, 0},
    {"pay-out and stop answers nobody asked for are not this payment's", 12000, 0,
     {{"$02", "$02,9,0,0,0,0,0,3,1,0,\r\n$05,1,0,8000,\r\n$04,9,0,8000,8000,0,0,8,\r\n"}}, Cancel::Never,
     {"$02,4,1,1,0,12000"}, 0, 0, 0, 8000, 0, 0, 0, {"0|1|3"}, 0, 0},
    {"garbage and unknown replies change nothing", 12000, 0,
     {{"$02", QByteArray("\xff\xfe garbage\r\n$09,1,0,\r\n,,,\r\n$02,9,0,0,0,0,0,3,1,0,\r\n")}}, Cancel::Never,
     {"$02,4,1,1,0,12000"}, 0, 0, 0, 8000, 0, 0, 0, {"0|1|3"}, 0, 0},
    // counts no acceptor stopping at the amount asked could give: neither logged nor paid on
    {"count far beyond the amount asked", 12000, 0,
     {{"$02", "$02,9,0,0,0,0,0,9999,0,9999,\r\n$02,9,0,0,0,0,0,3,1,0,\r\n"}}, Cancel::Never,
     {"$02,4,1,1,0,12000"}, 0, 0, 0, 8000, 0, 0, 0, {"0|1|3"}, 0, 0},
    {"negative count", 12000, 0, {{"$02", "$02,9,0,0,0,0,0,3,-1,0,\r\n$02,9,0,0,0,0,0,3,1,0,\r\n"}},
     Cancel::Never, {"$02,4,1,1,0,12000"}, 0, 0, 0, 8000, 0, 0, 0, {"0|1|3"}, 0, 0},
    {"stopped and paid back", 12000, 0, stopAnswered("$05,1,0,8000,\r\n"), Cancel::AfterFirstCount, kStopSent, 2,
     0, 0, 0, 0, 0, 8, kSettled, 0, 8000},
    {"two failed stops", 12000, 0,
     {{"$02", "$02,9,0,0,0,0,0,3,1,0,\r\n"}, {"$05", "$05,1,1,\r\n"}, {"$05", "$05,1,1,\r\n"}}, Cancel::AfterFirstCount,
     {"$02,4,1,1,0,12000", "$05,0", "$05,0"}, 2, 0, 0, 0, 8000, 8000, 0, kSettled, 1, 0},
    {"one failed stop, then paid back", 12000, 0,
     {{"$02", "$02,9,0,0,0,0,0,3,1,0,\r\n"}, {"$05", "$05,1,1,\r\n"}, {"$05", "$05,1,0,8000,\r\n"},
      {"$04", "$04,9,0,8000,8000,0,0,8,\r\n"}},
     Cancel::AfterFirstCount, {"$02,4,1,1,0,12000", "$05,0", "$05,0", "$04,1,8000"}, 2, 0, 0, 0, 0, 0, 8, kSettled, 0,
     8000},
    {"pay-out short", 12000, 0,
     {{"$02", "$02,9,0,0,0,0,0,3,1,0,\r\n"}, {"$05", "$05,1,0,8000,\r\n"}, {"$04", "$04,9,1,8000,5000,0,0,5,\r\n"}},
     Cancel::AfterFirstCount, kStopSent, 2, 0, 0, 0, 8000, 3000, 5, kSettled, 1, 5000},
    // the machine says it paid part, but not what: staff settle the 8,000, no voucher for it
    {"pay-out short with amounts that are not numbers", 12000, 0,
     {{"$02", "$02,9,0,0,0,0,0,3,1,0,\r\n"}, {"$05", "$05,1,0,8000,\r\n"}, {"$04", "$04,9,1,abc,x,0,0,0,\r\n"}},
     Cancel::AfterFirstCount, kStopSent, 2, 0, 0, 0, 0, 0, 0, kSettled, 0, 0},
    // busy: sent again at once, four sends at most; a busy answer's amounts are not believed.
    // Busy to the end, or never answered, the machine may still pay: staff settle the 8,000,
    // no voucher for it
    {"pay-out busy at every send", 12000, 0,
     {{"$02", "$02,9,0,0,0,0,0,3,1,0,\r\n"}, {"$05", "$05,1,0,8000,\r\n"}, {"$04", "$04,9,2,\r\n"},
      {"$04", "$04,9,2,8000,2000,0,0,2,\r\n"}, {"$04", "$04,9,2,\r\n"}, {"$04", "$04,9,2,\r\n"}},
     Cancel::AfterFirstCount, {"$02,4,1,1,0,12000", "$05,0", "$04,1,8000", "$04,1,8000", "$04,1,8000", "$04,1,8000"},
     2, 0, 0, 0, 0, 0, 0, kSettled, 0, 0},
    {"pay-out busy once, then paid", 12000, 0,
     {{"$02", "$02,9,0,0,0,0,0,3,1,0,\r\n"}, {"$05", "$05,1,0,8000,\r\n"}, {"$04", "$04,9,2,\r\n"},
      {"$04", "$04,9,0,8000,8000,0,0,8,\r\n"}},
     Cancel::AfterFirstCount, {"$02,4,1,1,0,12000", "$05,0", "$04,1,8000", "$04,1,8000"}, 2, 0, 0, 0, 0, 0, 8,
     kSettled, 0, 8000},
    {"pay-out never answered", 12000, 0,
     {{"$02", "$02,9,0,0,0,0,0,3,1,0,\r\n"}, {"$05", "$05,1,0,8000,\r\n"}},
     Cancel::AfterFirstCount, kStopSent, 2, 0, 0, 0, 0, 0, 0, kSettled, 0, 0, 400},
    // what the stopped acceptor reports against what this payment counted (8,000)
    {"stop answer without its amount", 12000, 0, stopAnswered("$05,1,0,\r\n"), Cancel::AfterFirstCount, kStopSent, 2,
     0, 0, 0, 0, 0, 8, kSettled, 0, 8000},
    {"stop answer with a garbled amount", 12000, 0, stopAnswered("$05,1,0,8o0O,\r\n"), Cancel::AfterFirstCount,
     kStopSent, 2, 0, 0, 0, 0, 0, 8, kSettled, 0, 8000},
    {"stop answer below the count", 12000, 0, stopAnswered("$05,1,0,3000,\r\n"), Cancel::AfterFirstCount, kStopSent,
     2, 0, 0, 0, 0, 0, 8, kSettled, 0, 8000},
    {"stop answer with a negative amount", 12000, 0, stopAnswered("$05,1,0,-8000,\r\n"), Cancel::AfterFirstCount,
     kStopSent, 2, 0, 0, 0, 0, 0, 8, kSettled, 0, 8000},
    {"stop answer no note in flight explains", 12000, 0, stopAnswered("$05,1,0,2000000000,\r\n"),
     Cancel::AfterFirstCount, kStopSent, 2, 0, 0, 0, 0, 0, 8, kSettled, 0, 8000},
    {"pay-out answer whose amounts overflow", 12000, 0,
     {{"$02", "$02,9,0,0,0,0,0,3,1,0,\r\n"}, {"$05", "$05,1,0,8000,\r\n"},
      {"$04", "$04,9,1,2000000000,-2000000000,0,0,0,\r\n"}},
     Cancel::AfterFirstCount, kStopSent, 2, 0, 0, 0, 0, 0, 0, kSettled, 0, 0},
    // the 5,000 taken before a restart is the customer's: a cancel pays it back
    {"resumed order cancelled before a note", 12000, 5000,
     {{"$05", "$05,1,0,0,\r\n"}, {"$04", "$04,9,0,5000,5000,0,0,5,\r\n"}}, Cancel::AtOnce,
     {"$02,4,1,1,0,7000", "$05,0", "$04,1,5000"}, 2, 0, 0, 0, 0, 0, 5, {"0|0|0"}, 0, 5000},
    {"resumed order whose stop fails twice", 12000, 5000,
     {{"$05", "$05,1,1,\r\n"}, {"$05", "$05,1,1,\r\n"}}, Cancel::AtOnce,
     {"$02,4,1,1,0,7000", "$05,0", "$05,0"}, 2, 0, 0, 0, 5000, 5000, 0, {"0|0|0"}, 1, 0},
};
// clang-format on

class CashCaseTest
    : public CashDialogTest
    , public ::testing::WithParamInterface<CashCase>
{
protected:
    // Which answer of the machine comes at once with its limit, the limit handled first (a
    // busy machine let it through before the link's read): none, the pay-back's last, or the
    // stop's last.
    enum class AtTheLimit { None, PayBack, Stop };
    void runCase(AtTheLimit race);
};

} // namespace

TEST_P(CashCaseTest, RepliesGiveCommandsRowsAndOutcome)
{
    runCase(AtTheLimit::None);
}

TEST_P(CashCaseTest, ThePayBacksLastAnswerAtTheLimitEndsAsBeforeIt)
{
    const CashCase &c = GetParam();
    if (std::none_of(c.turns.begin(), c.turns.end(), [](const auto &t) { return t.first == QLatin1String("$04"); }))
        GTEST_SKIP() << "no pay-back answered";
    runCase(AtTheLimit::PayBack);
}

TEST_P(CashCaseTest, TheStopsLastAnswerAtTheLimitEndsAsBeforeIt)
{
    const CashCase &c = GetParam();
    if (std::none_of(c.turns.begin(), c.turns.end(), [](const auto &t) { return t.first == QLatin1String("$05"); }))
        GTEST_SKIP() << "no stop answered";
    runCase(AtTheLimit::Stop);
}

void CashCaseTest::runCase(AtTheLimit at)
{
    const CashCase &c = GetParam();
    const QString raced = at == AtTheLimit::PayBack ? QStringLiteral("$04")
                          : at == AtTheLimit::Stop  ? QStringLiteral("$05")
                                                    : QString();
    QList<QByteArray> racedTurns;
    for (const auto &t : c.turns)
        if (!raced.isEmpty() && t.first == raced)
            racedTurns << t.second;
        else
            server.addTurnReply(t.first, t.second);
    std::optional<AnswerAtTheLimit> race;
    if (at == AtTheLimit::PayBack) {
        race.emplace(server, racedTurns);
        CashDispense::setSharedClock(&race->clock);
    }
    const auto realClock = qScopeGuard([] { CashDispense::setSharedClock(nullptr); });
    // The stop's answers as the machine gives them; with the last one written to the link the
    // stop's limit is reached at once, before the link is read.
    TfmCASH_01 *stopping = nullptr;
    bool stopLimitPassed = false;
    QObject stopContext;
    if (at == AtTheLimit::Stop)
        QObject::connect(&server, &FramePeer::lineReceived, &stopContext,
                         [&, sent = qsizetype(0)](const QByteArray &line) mutable {
                             if (!line.startsWith("$05") || sent >= racedTurns.size())
                                 return;
                             server.sendToClients(racedTurns[sent++]); // written through to the link
                             if (sent == racedTurns.size() && stopping) {
                                 stopLimitPassed = true;
                                 stopping->answerLimitReached();
                             }
                         });
    TfmCASH_01 &dlg = open(c.due, c.before);
    stopping = &dlg;
    if (c.cancel == Cancel::AfterFirstCount)
        ASSERT_TRUE(waitUntil([&] { return dlg.payment().bCashing; }));
    if (c.cancel == Cancel::AtOnce)
        ASSERT_TRUE(sentLines(1));
    if (c.cancel != Cancel::Never)
        cancel();
    if (c.payoutWaitMs)
        dlg.answerWaitMs = c.payoutWaitMs;
    if (c.result != 0)
        ASSERT_TRUE(closed());
    else
        ASSERT_TRUE(waitUntil([&] { return logRows().size() == c.rows.size(); }));
    if (race)
        EXPECT_TRUE(race->limitPassed);
    if (at == AtTheLimit::Stop)
        EXPECT_TRUE(stopLimitPassed);
    EXPECT_EQ(dlg.result(), c.result);

    QStringList expectedSent;
    for (const QString &line : c.sent)
        expectedSent << line + QStringLiteral("\r\n");
    EXPECT_EQ(QString::fromLatin1(server.received()), expectedSent.join(QString()));

    const TORDER_REC_AMT &o = rec;
    EXPECT_EQ(o.RECV_AMT, c.RECV_AMT);
    EXPECT_EQ(o.SEND_AMT, c.SEND_AMT);
    EXPECT_EQ(o.CASH_AMT, c.CASH_AMT);
    EXPECT_EQ(o.REQ_AMT, c.REQ_AMT);
    EXPECT_EQ(o.RES_AMT, c.RES_AMT);
    EXPECT_EQ(o.RETURN_1000, c.RETURN_1000);
    EXPECT_EQ(o.RETURN_100, 0);

    QStringList rows;
    int counted = 0, held = 0; // the most this payment counted; what the newest row holds
    for (const QString &r : logRows()) {
        const QStringList f = r.split(QLatin1Char('|'));
        EXPECT_EQ(f.mid(0, 4).join(QLatin1Char('|')), QStringLiteral("3|1|20261214120000|20261214123000"));
        rows << f.mid(4).join(QLatin1Char('|'));
        held = 10000 * f[4].toInt() + 5000 * f[5].toInt() + 1000 * f[6].toInt();
        counted = qMax(counted, held);
    }
    EXPECT_EQ(rows, c.rows);

    EXPECT_EQ(vouchersPrinted(QStringLiteral("2612141230003"), c.vouchers), c.vouchers);
    const QStringList journal = db.rows(QStringLiteral("SELECT BARCODENO, SALEGB, REQ_AMT, RES_AMT FROM KIOSK_CASH"));
    if (c.vouchers) {
        ASSERT_EQ(journal.size(), 1);
        EXPECT_EQ(journal[0], QStringLiteral("2612141230003|0|%1|%2").arg(c.REQ_AMT).arg(c.RES_AMT));
        EXPECT_EQ(shown(QStringLiteral("MSG34")), 1);
    } else {
        EXPECT_TRUE(journal.isEmpty());
    }

    // Money in: the cash of a resumed order and the notes counted now. It is paid back, on a
    // voucher, held by the paid order or still held by the open one, or with staff (a pay-back
    // whose answer cannot be believed), and nowhere twice.
    const int voucher = c.vouchers ? o.RES_AMT : 0;
    const int stays = c.result == 1 ? o.RECV_AMT : held;
    const int withStaff =
        db.scalar(QStringLiteral("SELECT COALESCE(SUM(AMOUNT), 0) FROM PAY_INTENT WHERE STATE = 'STAFF'")).toInt();
    EXPECT_EQ(c.before + counted, c.payBack + voucher + stays + withStaff);
    // every record the payment opened is settled (or handed to staff) by its end
    if (c.result != 0)
        EXPECT_EQ(db.rows(QStringLiteral("SELECT KIND FROM PAY_INTENT WHERE STATE NOT IN ('DONE', 'STAFF')")),
                  QStringList());
}

INSTANTIATE_TEST_SUITE_P(Sequences, CashCaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CashCase> &info) { return caseName(info.param.name); });

// The machine's money is on record before it moves: the acceptance before "$02", each count
// before the screen shows it, a pay-back before its "$04"; each record settled by its end.
TEST_F(CashDialogTest, TheMachinesMoneyIsOnRecordBeforeItMoves)
{
    server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,3,1,0,\r\n");
    server.addTurnReply(QStringLiteral("$05"), "$05,1,0,8000,\r\n");
    TfmCASH_01 &dlg = open(12000);
    ASSERT_TRUE(sentLines(1));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT KIND, AMOUNT, STATE, REQKEYS FROM PAY_INTENT")),
              QStringList{QStringLiteral("ACCEPT|12000|OPEN|before=0;due=12000")});
    ASSERT_TRUE(FramePeer::waitUntil([&] { return dlg.payment().bCashing; }, int(kWaitLimit.count())));
    // what the screen shows was committed first: a second connection sees it
    QSqlDatabase other = db.openConnection(QStringLiteral("other"));
    QSqlQuery q(other);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT INPUT_5000, INPUT_1000 FROM KIOSK_CASH_LOG")) && q.next());
    EXPECT_EQ(QStringLiteral("%1|%2").arg(q.value(0).toInt()).arg(q.value(1).toInt()), QStringLiteral("1|3"));
    EXPECT_EQ(dlg.lRECV->text(), QStringLiteral("8,000"));
    q.finish();

    // the machine asked to pay back answers after the record exists
    server.addTurnReply(QStringLiteral("$04"), "$04,9,0,8000,8000,0,0,8,\r\n");
    cancel();
    ASSERT_TRUE(closed());
    EXPECT_EQ(dlg.result(), 2);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT KIND, AMOUNT, STATE, REQKEYS, RESULT FROM PAY_INTENT ORDER BY ID")),
              (QStringList{"ACCEPT|12000|DONE|before=0;due=12000|received=8000;result=2",
                           "PAYOUT|8000|DONE|purpose=payback;command=$04,1,8000;log=8000|asked=8000;paid=8000;"
                           "voucher=0;sends=1;r1000=8;r500=0;r100=0"}));
}

// The stop sent again after a failed answer is the stop, even when another exchange on the link
// sent its own command in between: a pay-out sent again in its place would pay out twice.
TEST_F(CashDialogTest, AStopSentAgainIsTheStopAfterAnotherCommandWent)
{
    server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,3,1,0,\r\n");
    server.addTurnReply(QStringLiteral("$04"), "$04,8,0,3000,3000,0,0,3,\r\n");
    TfmCASH_01 &dlg = open(12000);
    ASSERT_TRUE(waitUntil([&] { return dlg.payment().bCashing; }));
    cancel();
    ASSERT_TRUE(sentLines(2)); // the stop, its answer still to come

    QWidget otherWindow;
    CashDispense payout(link.get(), &otherWindow, 1, kFarLimitMs, {});
    EXPECT_EQ(payout.run(3000).end, DispenseEnd::Paid);

    server.addTurnReply(QStringLiteral("$05"), "$05,1,0,8000,\r\n");
    server.addTurnReply(QStringLiteral("$04"), "$04,9,0,8000,8000,0,0,8,\r\n");
    server.sendToClients("$05,1,1,\r\n"); // the stop failed: it is sent again
    ASSERT_TRUE(sentLines(4));
    ASSERT_EQ(sent()[3].toStdString(), "$05,0");
    ASSERT_TRUE(closed());
    EXPECT_EQ(dlg.result(), 2);
    EXPECT_EQ(sent(), (QStringList{"$02,4,1,1,0,12000", "$05,0", "$04,1,3000", "$05,0", "$04,1,8000"}));
    EXPECT_EQ(rec.RETURN_1000, 8);
}

TEST_F(CashDialogTest, ScreenShowsDueReceivedAndRemainderWhileCounting)
{
    server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,2,0,0,\r\n");
    TfmCASH_01 &dlg = open(12000, 5000);
    ASSERT_TRUE(waitUntil([&] { return logRows().size() == 1; }));
    EXPECT_EQ(dlg.lTOTAL->text(), QStringLiteral("12,000"));
    EXPECT_EQ(dlg.lRECV->text(), QStringLiteral("7,000"));
    EXPECT_EQ(dlg.lSEND->text(), QStringLiteral("5,000"));
    for (QWidget *w : {static_cast<QWidget *>(dlg.lTOTAL), static_cast<QWidget *>(dlg.lRECV),
                       static_cast<QWidget *>(dlg.lSEND), static_cast<QWidget *>(dlg.LV)})
        EXPECT_TRUE(customerSees(w));
    EXPECT_TRUE(customerCanTouch(dlg.Image2));
    EXPECT_TRUE(captionFits(dlg.lRECV));
    EXPECT_EQ(rec.CASH_AMT, 7000);
    // The row is committed as it comes: another connection sees it while the dialog is open.
    QSqlDatabase other = db.openConnection(QStringLiteral("other"));
    QSqlQuery q(other);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM KIOSK_CASH_LOG")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(dlg.result(), 0);
}

TEST_F(CashDialogTest, ResumedOrderLogsTheOrdersRunningNoteTotals)
{
    server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,2,1,0,\r\n"); // 7,000 now
    dialog = std::make_unique<TfmCASH_01>(order, link.get(), &serial, nullptr, nullptr, db.db());
    dialog->iPay_Amt = 18000;
    dialog->iRecv_Amt = 11000; // one 10,000 and one 1,000 note before the interruption
    dialog->restored10000 = 1;
    dialog->restored1000 = 1;
    dialog->show();
    ASSERT_TRUE(closed());
    EXPECT_EQ(dialog->result(), 1);
    EXPECT_EQ(logRows().value(0).section(QLatin1Char('|'), 4), QStringLiteral("1|1|3"));
    EXPECT_EQ(rec.RECV_AMT, 18000);
    EXPECT_EQ(rec.SEND_AMT, 0);
    EXPECT_EQ(rec.INPUT_1000, 3);
}

TEST_F(CashDialogTest, CancelBeforeAnyNoteClosesAtOnceSendingNothing)
{
    rec.CASH_AMT = 123;
    open(12000);
    ASSERT_TRUE(sentLines(1));
    cancel();
    EXPECT_EQ(dialog->result(), 2);
    QTest::qWait(100);
    EXPECT_EQ(sent(), QStringList{QStringLiteral("$02,4,1,1,0,12000")});
    EXPECT_EQ(rec.CASH_AMT, 123);
}

TEST_F(CashDialogTest, SilentMachineAfterCancelIsAGiveUpAtTheLimit)
{
    server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,3,1,0,\r\n");
    writeServers(400); // nothing answers the stop: the limit ends the wait
    TfmCASH_01 &dlg = open(12000);
    ASSERT_TRUE(waitUntil([&] { return dlg.payment().bCashing; }));
    EXPECT_EQ(dlg.answerWaitMs, 400); // from Servers.ini
    cancel();
    EXPECT_FALSE(dlg.Image2->isEnabled());
    EXPECT_EQ(dlg.lMSG->text(), QStringLiteral("MSG35"));
    ASSERT_TRUE(closed());
    EXPECT_EQ(dlg.result(), 2);
    EXPECT_EQ(rec.REQ_AMT, 8000);
    EXPECT_EQ(rec.RES_AMT, 8000);
    EXPECT_EQ(vouchersPrinted(QStringLiteral("2612141230003"), 1), 1);
    EXPECT_EQ(shown(QStringLiteral("MSG32")), 1);
    EXPECT_EQ(shown(QStringLiteral("MSG34")), 1);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT SALEGB, RES_AMT FROM KIOSK_CASH")), QStringList{QStringLiteral("0|8000")});
    // A reply after closing is no longer the dialog's.
    CashLinkState.CASH_MACHINE_RECV_DATA.clear();
    server.sendToClients("$04,9,0,8000,8000,0,0,8,\r\n");
    ASSERT_TRUE(waitUntil([] { return !CashLinkState.CASH_MACHINE_RECV_DATA.isEmpty(); })); // read and handled
    EXPECT_EQ(rec.RETURN_1000, 0);
    EXPECT_EQ(CashReplyRegistry::instance().waitingScreen(), nullptr);
}

TEST_F(CashDialogTest, LinkDownAtOpenShowsTheStateAndStaysOpen)
{
    link->CS.abort();
    CashLinkState.CASH_MACHINE_NET_STAT = QStringLiteral("DISCONNECT");
    open(12000);
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_EQ(shown(QStringLiteral("COMMON104 DISCONNECT")), 1);
    cancel();
    EXPECT_EQ(dialog->result(), 2);
}

TEST_F(CashDialogTest, LinkDownAtTheStopIsAGiveUpForTheWholeAmount)
{
    server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,0,0,1,\r\n");
    TfmCASH_01 &dlg = open(12000);
    ASSERT_TRUE(waitUntil([&] { return dlg.payment().bCashing; }));
    link->CS.abort();
    cancel();
    EXPECT_EQ(dlg.result(), 2);
    EXPECT_EQ(rec.RES_AMT, 10000);
    EXPECT_EQ(vouchersPrinted(QStringLiteral("2612141230003"), 1), 1);
}

TEST_F(CashDialogTest, AcceptorFaultAndMachineNotice)
{
    server.addTurnReply(QStringLiteral("$02"), "$02,9,1,\r\n$07,1,\r\n");
    TfmCASH_01 &dlg = open(12000);
    ASSERT_TRUE(waitUntil([&] { return dlg.lMSG->text() == QStringLiteral("MSG28"); }));
    // Before the first count the fault message has its second line.
    EXPECT_EQ(shown(QStringLiteral("MSG32\\rMSG33")), 1); // the log writes the CR as \r
    EXPECT_EQ(dlg.result(), 0);
}

// No box waits for a touch on the cash dialog: what it tells is on its line while it is open
// (heard in the barrier-free mode through the message hook) and goes on to the outlet of the
// screen that opened it, for the words outlive a dialog that closes. A voucher the printer did
// not take is never said printed: the change is owed in words.
TEST_F(CashDialogTest, WhatTheDialogTellsIsOnItsLineAndReachesTheScreenBehindWithNoBox)
{
    enum class Way { LinkDownAtOpen, AcceptorFault, VoucherNotPrinted };
    const struct
    {
        const char *name;
        Way way;
        QString line;       // the dialog's line at the end
        QStringList passed; // among the words the screen behind was given
        bool staysOpen;
    } cases[] = {
        {"the acceptor's fault before a count",
         Way::AcceptorFault,
         QStringLiteral("MSG32 MSG33"),
         {QStringLiteral("MSG32\rMSG33")},
         true},
        {"the voucher of a given-up stop not printed",
         Way::VoucherNotPrinted,
         QStringLiteral("교환권 출력 실패: 직원을 불러 10,000원을 받으세요"),
         {QStringLiteral("MSG32"), QStringLiteral("MSG34"), QStringLiteral("MSG25"),
          QStringLiteral("교환권 출력 실패: 직원을 불러 10,000원을 받으세요")},
         false},
        // last: the link stays down
        {"the link down as it opens",
         Way::LinkDownAtOpen,
         QStringLiteral("COMMON104 DISCONNECT"),
         {QStringLiteral("COMMON104 DISCONNECT")},
         true},
    };
    lang().sMSG_ARRAY[25] = QStringLiteral("MSG25");
    lang().sMSG_ARRAY[13] = QStringLiteral("MSG13"); // the voucher printed
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.clear();
        QStringList passed;
        const auto before = setNoticeOutlet([&](const QString &text) { passed << text; });
        const auto restore = qScopeGuard([&] { setNoticeOutlet(before); });
        const qsizetype logged = folder.todaysLog().size();
        switch (c.way) {
        case Way::LinkDownAtOpen:
            link->CS.abort();
            CashLinkState.CASH_MACHINE_NET_STAT = QStringLiteral("DISCONNECT");
            open(12000);
            break;
        case Way::AcceptorFault:
            server.addTurnReply(QStringLiteral("$02"), "$02,9,1,\r\n");
            open(12000);
            ASSERT_TRUE(waitUntil([&] { return !passed.isEmpty(); }));
            break;
        case Way::VoucherNotPrinted:
            settings().useRecPrn = false;
            server.addTurnReply(QStringLiteral("$02"), "$02,9,0,0,0,0,0,0,0,1,\r\n");
            open(12000);
            ASSERT_TRUE(waitUntil([&] { return dialog->payment().bCashing; }));
            link->CS.abort();
            cancel();
            break;
        }
        const QString log = folder.todaysLog().mid(logged);
        // a box logs itself with its answer ("DunmoMsg(test)") or as missing its dialog
        EXPECT_FALSE(log.contains(QStringLiteral("DunmoMsg")) || log.contains(QStringLiteral("MessageBox")))
            << log.toStdString();
        for (const QString &words : c.passed)
            EXPECT_TRUE(passed.contains(words)) << passed.join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(passed.contains(QStringLiteral("MSG13"))) << passed.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(dialog->lMSG->text(), c.line);
        if (c.staysOpen) {
            EXPECT_EQ(dialog->result(), 0);
            EXPECT_TRUE(customerSees(dialog->lMSG));
            cancel();
        }
        EXPECT_EQ(dialog->result(), 2);
        dialog.reset();
    }
}

TEST_F(CashDialogTest, ReplySplitAcrossReadsCountsOnce)
{
    TfmCASH_01 &dlg = open(17000);
    ASSERT_TRUE(sentLines(1));
    server.sendToClients("$02,9,0,0,0,0,0,2,");
    QTest::qWait(30);
    server.sendToClients("1,1,\r\n");
    ASSERT_TRUE(closed());
    EXPECT_EQ(dlg.result(), 1);
    EXPECT_EQ(logRows().size(), 1);
    EXPECT_EQ(rec.RECV_AMT, 17000);
}
