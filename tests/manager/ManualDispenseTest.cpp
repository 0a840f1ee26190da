#include "CashServerLink.h"
#include "support/Finger.h"
#include "support/WaitUntil.h"
#include "ManagerFixture.h"

#include "core/runtime/Clock.h"
#include "core/store/LateChange.h"
#include "core/settings/Language.h"
#include "core/settings/MessageNumbers.h"
#include "core/text/Common.h"
#include "core/text/Message.h"
#include "manager/day/ManualDispense.h"
#include "manager/day/TfmMNG06.h"
#include "manager/sales/PaymentChecks.h"
#include "sale/MoneyGuard.h"
#include "sale/PaymentIntents.h"
#include "support/Visibility.h"
#include "core/settings/Settings.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QDateEdit>
#include <QScopeGuard>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace {

// The manual-dispense screen of POS 1 against the loopback cash server, with the voucher V1
// (asked 10,000, not paid 3,000, paid out later 1,000).
struct ManualDispenseTest
    : ::testing::Test
    , ManagerFixture
{
    ManualDispenseTest()
    {
        folder.write("KOREAN.ini",
                     "[MSG_COMMON]\nMSG20=500원\nMSG21=100원\nMSG29=원\nMSG49=자료 처리 오류\n"
                     "MSG99=개 배출\nMSG100=번호입력\nMSG101=배출완료\nMSG102=자료없음\nMSG104=연결안됨\n");
        LoadLanguage(0, 0);
        settings().CurPosNO = u("1");
        businessDay().SALEORIGIN = u("20240630");
        db = store.db();
        store.exec("INSERT INTO KIOSK_CASH (BARCODENO, SALEGB, MJDT, POSNO, REQ_AMT, RES_AMT, OUTAMT, RETURN_1000) "
                   "VALUES ('V1', '1', '20240630', '1', 10000, 3000, 1000, 7)");
        link = connectedCashLink(server);
    }
    ~ManualDispenseTest() override
    {
        screen.reset();
        link.reset();
        CashReplyRegistry::instance().reset();
    }
    TfmMNG06 &open(int machineType = 1, int limitMs = kFarLimitMs) // far: the machine answers
    {
        screen = std::make_unique<TfmMNG06>(nullptr, db, link.get(), machineType, limitMs);
        CashReplyRegistry::instance().setActiveWindowProvider([this] { return screen.get(); });
        screen->FormShow();
        return *screen;
    }
    QString voucher() const
    {
        return store.rows("SELECT OUTAMT, RETURN_1000, RETURN_500 FROM KIOSK_CASH WHERE BARCODENO = 'V1'")
            .join(QLatin1Char(';'));
    }
    QStringList inOut() const
    {
        return store.rows("SELECT RETURN_1000, RETURN_100, RETURN_500 FROM KIOSK_CASH WHERE SALEGB = '2'");
    }
    QSqlDatabase db;
    CashServerPeer server;
    std::unique_ptr<CashLink> link;
    std::unique_ptr<TfmMNG06> screen;
};

TEST_F(ManualDispenseTest, VoucherIsShownPaidOnceAndThenReportedPaid)
{
    TfmMNG06 &s = open();
    s.Edit1->setText(u("V1"));
    s.BitBtn1Click();
    EXPECT_EQ(s.Panel6->text(), u("10,000"));
    EXPECT_EQ(s.Panel7->text(), u("8,000"));
    EXPECT_EQ(s.Panel8->text(), u("2,000"));
    EXPECT_TRUE(s.BitBtn2->isEnabled());

    server.addTurnReply(u("$04"), "$04,8,0,2000,2000,0,0,2,\r\n");
    s.BitBtn2Click();
    EXPECT_EQ(server.lines(), QList<QByteArray>{"$04,1,2000"});
    EXPECT_EQ(voucher(), u("3000|9|0"));
    EXPECT_FALSE(s.BitBtn2->isEnabled());
    // the screen shows the voucher as it stands after the payout
    EXPECT_EQ(s.Panel7->text(), u("10,000"));
    EXPECT_EQ(s.Panel8->text(), u("0"));

    // a second press finds nothing owed and sends nothing
    s.BitBtn2Click();
    s.cash().payVoucher();
    EXPECT_EQ(server.lines().size(), 1);
    EXPECT_EQ(voucher(), u("3000|9|0"));
}

// A voucher paid out in full tells staff when, how much and that it was paid, in words they
// read: the stored stamp as a date and a time.
TEST_F(ManualDispenseTest, APaidVoucherSaysWhenItWasPaidOut)
{
    store.exec("INSERT INTO KIOSK_CASH (BARCODENO, SALEGB, MJDT, POSNO, REQ_AMT, RES_AMT, OUTAMT, UP_DATE) "
               "VALUES ('V2', '1', '20240630', '1', 10000, 7500, 7500, '20261215184150')");
    QStringList notices;
    ManualDispense::Hooks h;
    h.notice = [&](const QString &t) { notices << t; };
    QWidget window;
    ManualDispense cash(db, link.get(), &window, 1, kFarLimitMs, h);
    cash.search(u("V2"));
    EXPECT_EQ(notices, QStringList{u("2026-12-15 18:41:50 7,500원 배출완료")});
}

// Every writer of a voucher payout keeps UP_DATE as the 14 digits its VARCHAR(14) column
// holds; the screen shows it as a date and a time.
TEST_F(ManualDispenseTest, EveryPayoutWriterKeepsItsTimeAsFourteenDigits)
{
    store.exec("INSERT INTO KIOSK_CASH (BARCODENO, SALEGB, MJDT, POSNO, REQ_AMT, RES_AMT, OUTAMT, ORDSTAMP) "
               "VALUES ('V3', '1', '20240630', '1', 10000, 3000, 0, '20240630101000')");
    const QDateTime at(QDate(2024, 7, 1), QTime(10, 15, 7));
    Clock::setTestNow(at);
    QString error;
    ASSERT_TRUE(bookVoucherPayout(db, u("V1"), 1000, 1000, DispenseCounts{}, at, &error)) << qPrintable(error);
    ASSERT_TRUE(lateChangeOnVoucher(db, u("1"), u("V3"), u("20240630101000"), 3000, 3, 0, 0, &error))
        << qPrintable(error);
    EXPECT_EQ(store.rows("SELECT BARCODENO, UP_DATE FROM KIOSK_CASH WHERE BARCODENO IN ('V1', 'V3') ORDER BY 1"),
              (QStringList{u("V1|20240701101507"), u("V3|20240701101507")}));
    QStringList notices;
    ManualDispense::Hooks h;
    h.notice = [&](const QString &t) { notices << t; };
    QWidget window;
    ManualDispense cash(db, link.get(), &window, 1, kFarLimitMs, h);
    cash.search(u("V3"));
    EXPECT_EQ(notices, QStringList{u("2024-07-01 10:15:07 3,000원 배출완료")});
    Clock::setTestNow({});
}

TEST_F(ManualDispenseTest, PartPayoutAddsToWhatWasPaidBefore)
{
    TfmMNG06 &s = open();
    s.Edit1->setText(u("V1"));
    s.BitBtn1Click();
    server.addTurnReply(u("$04"), "$04,8,1,2000,1000,0,0,1,\r\n");
    s.BitBtn2Click();
    EXPECT_EQ(voucher(), u("2000|8|0"));
    EXPECT_EQ(s.Panel8->text(), u("1,000")); // searched again after booking
}

// A voucher paid in part stands on record for what was paid only: its rest is paid out on the
// screen, and again in part; a part staff settled counts the same way.
TEST_F(ManualDispenseTest, APartPaidVouchersRestIsPaidOutAndAgainInPart)
{
    TfmMNG06 &s = open();
    s.show();
    s.Edit1->setText(u("V1"));
    s.BitBtn1Click();
    server.addTurnReply(u("$04"), "$04,8,1,2000,1000,0,0,1,\r\n"); // the machine pays 1,000 of 2,000
    fingerTouch(s.BitBtn2);
    EXPECT_EQ(voucher(), u("2000|8|0"));
    EXPECT_EQ(s.Panel8->text(), u("1,000"));
    EXPECT_TRUE(customerCanTouch(s.BitBtn2));
    // a pay-out of the rest whose answer never came (the kiosk stopped): nothing more is paid
    // until staff settle it; they find 500 of it paid
    const moneyguard::Ticket lost = moneyguard::MoneyGuard(db).begin(
        moneyguard::Request::forThing(moneyguard::For::voucher(u("V1")), moneyguard::Effect::VoucherPayout, 1000,
                                      u("CASH"), u("command=$04,1,1000")));
    ASSERT_TRUE(lost.asked());
    ASSERT_TRUE(moneyguard::MoneyGuard(db).toStaff(lost.id, u("why=no final answer")));
    fingerTouch(s.BitBtn2);
    EXPECT_EQ(server.lines(), QList<QByteArray>{"$04,1,2000"});
    EXPECT_EQ(voucher(), u("2000|8|0"));
    const QList<payintent::Intent> staff = payintent::awaitingStaff(db, u("1"));
    ASSERT_EQ(staff.size(), 1);
    const paychecks::Outcome part = paychecks::decide(db, staff[0], paychecks::Decision::PaidOut, u("500"));
    ASSERT_TRUE(part.ok) << part.text.toStdString();
    s.BitBtn1Click();
    EXPECT_EQ(s.Panel8->text(), u("500"));
    EXPECT_TRUE(customerCanTouch(s.BitBtn2));
    server.addTurnReply(u("$04"), "$04,8,0,500,500,0,1,0,\r\n");
    fingerTouch(s.BitBtn2);
    EXPECT_EQ(server.lines(), (QList<QByteArray>{"$04,1,2000", "$04,1,500"}));
    EXPECT_EQ(store.scalar("SELECT OUTAMT FROM KIOSK_CASH WHERE BARCODENO = 'V1'").toInt(), 3000);
    EXPECT_EQ(s.Panel8->text(), u("0"));
    EXPECT_FALSE(s.BitBtn2->isEnabled());
    EXPECT_TRUE(payintent::awaitingStaff(db, u("1")).isEmpty());
}

// The machine stops short: staff are told what it paid and what is still owed; the notice
// after the rest is paid names what that pay-out paid, not the voucher's whole amount.
TEST_F(ManualDispenseTest, AShortPayOutSaysWhatWasPaidAndWhatIsOwed)
{
    store.exec("INSERT INTO KIOSK_CASH (BARCODENO, SALEGB, MJDT, POSNO, REQ_AMT, RES_AMT, OUTAMT) "
               "VALUES ('V4', '1', '20240630', '1', 20000, 12000, 0)");
    Clock::setTestNow(QDateTime(QDate(2026, 12, 16), QTime(10, 48, 50)));
    QStringList notices;
    ManualDispense::Hooks h;
    h.notice = [&](const QString &t) { notices << t; };
    QWidget window;
    ManualDispense cash(db, link.get(), &window, 1, kFarLimitMs, h);
    ASSERT_TRUE(cash.search(u("V4")).found);
    server.addTurnReply(u("$04"), "$04,8,1,12000,5000,0,0,5,\r\n"); // 5,000 of 12,000
    cash.payVoucher();
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(u("5,000원을 배출하고 멈췄습니다"))) << notices[0].toStdString();
    EXPECT_TRUE(notices[0].contains(u("아직 7,000원을 더 지급해야 합니다"))) << notices[0].toStdString();
    EXPECT_EQ(cash.current().owed(), 7000);

    notices.clear();
    server.addTurnReply(u("$04"), "$04,8,0,7000,7000,0,0,7,\r\n");
    cash.payVoucher();
    EXPECT_EQ(server.lines(), (QList<QByteArray>{"$04,1,12000", "$04,1,7000"}));
    EXPECT_EQ(notices, QStringList{u("2026-12-16 10:48:50 7,000원 배출완료")});
    EXPECT_EQ(store.scalar("SELECT OUTAMT FROM KIOSK_CASH WHERE BARCODENO = 'V4'").toInt(), 12000);
    Clock::setTestNow({});
}

// On the screen, the notice of a short pay-out is read over the voucher as it now stands: what
// is paid and what is still owed, the pay-out key no longer saying it pays, the inputs back.
TEST_F(ManualDispenseTest, BehindAShortPayOutsNoticeTheFieldsSayWhatIsTrueNow)
{
    lang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_DISPENSING] = u("배출중...");
    store.exec("INSERT INTO KIOSK_CASH (BARCODENO, SALEGB, MJDT, POSNO, REQ_AMT, RES_AMT, OUTAMT) "
               "VALUES ('V4', '1', '20240630', '1', 20000, 12000, 0)");
    TfmMNG06 &s = open();
    s.show();
    ASSERT_TRUE(waitExposed(&s));
    s.Edit1->setText(u("V4"));
    fingerTouch(s.BitBtn1);
    ASSERT_EQ(s.Panel8->text(), u("12,000"));
    struct Seen
    {
        QString notice, paid, owed, key;
        bool inputs = false;
    };
    QList<Seen> seen;
    setMessageListener([&](const QString &text) {
        seen.append({text, s.Panel7->text(), s.Panel8->text(), s.BitBtn2->text(),
                     s.Edit1->isEnabled() && s.BitBtn1->isEnabled()});
    });
    const auto quiet = qScopeGuard([] { setMessageListener({}); });
    server.addTurnReply(u("$04"), "$04,8,1,12000,5000,0,0,5,\r\n"); // 5,000 of 12,000
    fingerTouch(s.BitBtn2);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].notice.contains(u("아직 7,000원을 더 지급해야 합니다"))) << seen[0].notice.toStdString();
    EXPECT_EQ(seen[0].paid, u("13,000")); // 8,000 paid at the sale and 5,000 now
    EXPECT_EQ(seen[0].owed, u("7,000"));
    EXPECT_NE(seen[0].key, u("배출중..."));
    EXPECT_TRUE(seen[0].inputs);
}

// A payout record of the voucher whose keys say it is a change is damaged: it is on staff's
// list and holds the voucher (nothing is sent); once staff settle it (they counted nothing
// paid), the voucher is paid out.
TEST_F(ManualDispenseTest, AVoucherHeldByARecordThatSaysTwoThingsIsPaidOnceStaffSettleIt)
{
    ASSERT_TRUE(store.exec("INSERT INTO PAY_INTENT (ID, POSNO, TABLENO, KIND, ORDSTAMP, AMOUNT, NETWORK, REQKEYS, "
                           "STATE, THING, THINGKEY, EFFECT) VALUES (905, '1', 1, 'PAYOUT', '20240630100000', 2000, "
                           "'CASH', 'purpose=change;voucher=V1', 'OPEN', 'VOUCHER', 'V1', 'VPAYOUT')"));
    QStringList notices;
    ManualDispense::Hooks h;
    h.notice = [&](const QString &t) { notices << t; };
    QWidget window;
    ManualDispense cash(db, link.get(), &window, 1, kFarLimitMs, h);
    ASSERT_TRUE(cash.search(u("V1")).found);
    cash.payVoucher();
    EXPECT_TRUE(server.lines().isEmpty());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(u("결제확인에서 확인"))) << notices[0].toStdString();

    const QList<payintent::Intent> staff = paychecks::waitingForStaff(db, u("1"));
    ASSERT_EQ(staff.size(), 1);
    EXPECT_EQ(staff[0].id, 905);
    ASSERT_TRUE(paychecks::decide(db, staff[0], paychecks::Decision::NotPaidOut).ok);

    server.addTurnReply(u("$04"), "$04,8,0,2000,2000,0,0,2,\r\n");
    ASSERT_TRUE(cash.search(u("V1")).found);
    cash.payVoucher();
    EXPECT_EQ(server.lines(), QList<QByteArray>{"$04,1,2000"});
    EXPECT_EQ(voucher(), u("3000|9|0"));
    EXPECT_TRUE(paychecks::waitingForStaff(db, u("1")).isEmpty());
}

TEST_F(ManualDispenseTest, LateAnswersAreBookedOnce)
{
    TfmMNG06 &s = open(1, 300);
    s.Edit1->setText(u("V1"));
    s.BitBtn1Click();
    s.BitBtn2Click(); // the machine stays silent past the limit
    EXPECT_EQ(voucher(), u("1000|7|0"));
    // a message box is in front when the answers come: they are still the dispense's
    QMessageBox box;
    CashReplyRegistry::instance().setActiveWindowProvider([&box] { return &box; });
    server.sendToClients("$04,8,0,2000,2000,0,0,2,\r\n");
    ASSERT_TRUE(waitUntil([&] { return voucher() == u("3000|9|0"); }));

    s.Edit3->setText(u("5000"));
    s.bAmountClick(); // silent again: nothing booked, its record waits for staff
    EXPECT_TRUE(inOut().isEmpty());
    EXPECT_EQ(store.scalar("SELECT STATE FROM PAY_INTENT WHERE EFFECT = 'DISPENSE'").toString(), u("STAFF"));
    server.sendToClients("$04,8,0,5000,5000,0,0,5,\r\n");
    ASSERT_TRUE(waitUntil([&] { return inOut().size() == 1; }));
    server.sendToClients("$04,8,0,5000,5000,0,0,5,\r\n");
    ASSERT_TRUE(waitUntil([] { return CashLinkState.CASH_MACHINE_RECV_DATA.contains(QLatin1String("5000,5000")); }));
    EXPECT_EQ(inOut(), QStringList{u("-5|0|0")});
    EXPECT_EQ(voucher(), u("3000|9|0"));
    // the late answers settled both records
    EXPECT_EQ(store.rows("SELECT EFFECT, STATE FROM PAY_INTENT ORDER BY ID"),
              (QStringList{u("VPAYOUT|DONE"), u("DISPENSE|DONE")}));
}

TEST_F(ManualDispenseTest, PayoutBooksNothingWhenTheVoucherChangedMeanwhile)
{
    TfmMNG06 &s = open();
    s.Edit1->setText(u("V1"));
    s.BitBtn1Click();
    store.exec("UPDATE KIOSK_CASH SET OUTAMT = 3000 WHERE BARCODENO = 'V1'"); // paid elsewhere
    server.addTurnReply(u("$04"), "$04,8,0,2000,2000,0,0,2,\r\n");
    s.BitBtn2Click();
    EXPECT_EQ(voucher(), u("3000|7|0"));
    EXPECT_EQ(store.scalar("SELECT STATE FROM PAY_INTENT").toString(), u("STAFF"));
}

TEST_F(ManualDispenseTest, AmountDispenseBooksNegatedCounts)
{
    TfmMNG06 &s = open(0);
    server.addTurnReply(u("$04"), "$04,8,0,3400,3400,4,0,3,\r\n");
    s.Edit3->setText(u("3,400"));
    s.bAmountClick();
    EXPECT_EQ(server.lines(), QList<QByteArray>{"$04,1,3400"});
    EXPECT_EQ(inOut(), QStringList{u("-3|-4|0")});
    for (const char *text : {"", "0", "-500", "abc"}) {
        s.Edit3->setText(QString::fromLatin1(text));
        s.bAmountClick();
    }
    EXPECT_EQ(server.lines().size(), 1);
}

// A voucher's payout and an amount paid out, the machine's answer and the pay-out's limit due
// at once: read first or after the limit was handled, the same answer books the same rows (a
// busy machine lets either through first).
TEST_F(ManualDispenseTest, TheAnswerDecidesWhicheverOfItAndTheLimitComesFirst)
{
    const struct
    {
        const char *name;
        bool voucherPayout; // else 3,400 won asked on the screen
        QByteArray answer;
        const char *voucher, *inOut; // the rows booked
        const char *state;           // the pay-out's record
    } cases[] = {
        {"voucher all paid", true, "$04,8,0,2000,2000,0,0,2,\r\n", "3000|9|0", "", "DONE"},
        {"voucher part paid", true, "$04,8,1,2000,1000,0,0,1,\r\n", "2000|8|0", "", "DONE"},
        {"voucher garbled", true, "$04,8,1,2000,1O0,0,0,?,\r\n", "1000|7|0", "", "STAFF"},
        {"amount all paid", false, "$04,8,0,3400,3400,4,0,3,\r\n", "1000|7|0", "-3|-4|0", "DONE"},
        {"amount garbled", false, "$04,8,1,3400,34O,0,0,?,\r\n", "1000|7|0", "", "STAFF"},
    };
    for (const auto &c : cases)
        for (const bool atTheLimit : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (atTheLimit ? ", at the limit" : ", before the limit"));
            store.exec("DELETE FROM PAY_INTENT");
            store.exec("DELETE FROM KIOSK_CASH WHERE SALEGB = '2'");
            store.exec("UPDATE KIOSK_CASH SET OUTAMT = 1000, RETURN_1000 = 7, RETURN_500 = 0 WHERE BARCODENO = 'V1'");
            std::optional<AnswerAtTheLimit> race;
            if (atTheLimit) {
                race.emplace(server, QList<QByteArray>{c.answer});
                CashDispense::setSharedClock(&race->clock);
            } else {
                server.addTurnReply(u("$04"), c.answer);
            }
            const auto realClock = qScopeGuard([] { CashDispense::setSharedClock(nullptr); });
            TfmMNG06 &s = open(0, atTheLimit ? 500 : kFarLimitMs);
            if (c.voucherPayout) {
                s.Edit1->setText(u("V1"));
                s.BitBtn1Click();
                s.BitBtn2Click();
            } else {
                s.Edit3->setText(u("3,400"));
                s.bAmountClick();
            }
            if (race)
                EXPECT_TRUE(race->limitPassed);
            EXPECT_EQ(voucher(), QString::fromLatin1(c.voucher));
            EXPECT_EQ(inOut().join(QLatin1Char(';')), QString::fromLatin1(c.inOut));
            EXPECT_EQ(store.scalar("SELECT STATE FROM PAY_INTENT").toString(), QString::fromLatin1(c.state));
        }
}

TEST_F(ManualDispenseTest, HopperReplyAndScannedNumber)
{
    TfmMNG06 &s = open(1);
    s.show();
    ASSERT_TRUE(waitExposed(&s));
    fingerTouch(s.BitBtn3);
    ASSERT_TRUE(waitUntil([&] { return server.lines().size() == 1; }));
    EXPECT_EQ(server.lines().first(), QByteArray("$06,4,1,0,0,0"));
    server.sendToClients("$06,8,0,20,\r\n");
    ASSERT_TRUE(waitUntil([&] { return !inOut().isEmpty(); }));
    EXPECT_EQ(inOut(), QStringList{u("0|0|-20")});

    server.sendToClients("$91,8,1,V1,\r\n");
    ASSERT_TRUE(waitUntil([&] { return s.Edit1->text() == u("V1"); }));
    EXPECT_EQ(s.Panel8->text(), u("2,000"));
}

TEST_F(ManualDispenseTest, NoMachineSendsNothing)
{
    TfmMNG06 &s = open(2);
    s.show();
    ASSERT_TRUE(waitExposed(&s));
    s.Edit3->setText(u("1000"));
    s.bAmountClick();
    fingerTouch(s.BitBtn3);
    fingerTouch(s.BitBtn4);
    s.Edit1->setText(u("V1"));
    s.BitBtn1Click();
    s.BitBtn2Click();
    // a line sent now is the first the server sees
    link->CS.write("$99,0\r\n");
    ASSERT_TRUE(waitUntil([&] { return !server.lines().isEmpty(); }));
    EXPECT_EQ(server.lines(), QList<QByteArray>{"$99,0"});
    EXPECT_TRUE(inOut().isEmpty());
}

TEST_F(ManualDispenseTest, HistoryResetDeletesOneRangeOfThisPos)
{
    store.exec("INSERT INTO KIOSK_CASH (SALEGB, MJDT, POSNO) VALUES ('2', '20240629', '1')");
    store.exec("INSERT INTO KIOSK_CASH (SALEGB, MJDT, POSNO) VALUES ('2', '20240630', '2')");
    store.exec("INSERT INTO KIOSK_CASH_LOG (POSNO, MJDT) VALUES (1, '20240630')");
    store.exec("INSERT INTO KIOSK_CASH_LOG (POSNO, MJDT) VALUES (2, '20240630')");
    store.exec("INSERT INTO CLOSESALE (ISEQ, INPUTDT, POSNO) VALUES (1, '20240630', 1)");
    store.exec("INSERT INTO CLOSESALE (ISEQ, INPUTDT, POSNO) VALUES (2, '20240701', 1)");
    HistoryResetCounts n;
    QString error;
    ASSERT_TRUE(resetHistory(db, QDate(2024, 6, 30), QDate(2024, 6, 30), u("1"), &n, &error)) << error.toStdString();
    EXPECT_EQ(n.cash, 1); // the voucher V1 of that day
    EXPECT_EQ(n.cashLog, 1);
    EXPECT_EQ(n.closes, 1);
    EXPECT_EQ(store.rows("SELECT MJDT, POSNO FROM KIOSK_CASH ORDER BY MJDT, POSNO"),
              (QStringList{u("20240629|1"), u("20240630|2")}));
    EXPECT_EQ(store.rows("SELECT POSNO FROM KIOSK_CASH_LOG"), QStringList{u("2")});
    EXPECT_EQ(store.rows("SELECT INPUTDT FROM CLOSESALE"), QStringList{u("20240701")});
}

// Staff use the screen with their fingers: a field is touched, the keypad types into it, the
// screen's own buttons send and book.
TEST_F(ManualDispenseTest, KeypadAndResetButtonsOnTheScreen)
{
    // md5 of "2580"
    folder.write("Servers.ini", "[KIOSK]\nHistoryResetCode=17b3c7061788dbe82de5abe9f6fe22b3\n");
    ReadServersIni(); // as the kiosk reads it at start
    store.exec("INSERT INTO KIOSK_CASH (SALEGB, MJDT, POSNO) VALUES ('1', '20240629', '1')");
    store.exec("INSERT INTO KIOSK_CASH_LOG (POSNO, MJDT) VALUES (1, '20240630')");
    TfmMNG06 &s = open(1);
    s.show();
    ASSERT_TRUE(waitExposed(&s));
    auto key = [&](const char *caption) {
        for (int i = 1; i <= 12; ++i)
            if (s.SpeedButton[i]->text() == QString::fromUtf8(caption)) {
                fingerTouch(s.SpeedButton[i]);
                return;
            }
        ADD_FAILURE() << "no key " << caption;
    };
    auto type = [&](QLineEdit *field, const char *keys) {
        fingerTouch(field);
        QTest::qWait(0);
        for (const char *k = keys; *k; ++k)
            key(std::string(1, *k).c_str());
    };

    // The amount field: digits, a wrong one taken back, then CLEAR and typed again.
    type(s.Edit3, "19");
    key("←");
    type(s.Edit3, "5");
    EXPECT_EQ(s.Edit3->text(), u("15"));
    key("지우기");
    EXPECT_EQ(s.Edit3->text(), QString());
    type(s.Edit3, "1500");
    server.addTurnReply(u("$04"), "$04,8,0,1500,1500,0,1,1,\r\n");
    fingerTouch(s.bAmount);
    EXPECT_EQ(server.lines(), QList<QByteArray>{"$04,1,1500"});
    EXPECT_EQ(inOut(), QStringList{u("-1|0|-1")});

    // The reset of a 500-won machine; the 100-won line is off for it.
    EXPECT_FALSE(s.BitBtn6->isEnabled());
    QTest::mouseClick(s.BitBtn6, Qt::LeftButton); // disabled: a plain click proves it sends nothing
    fingerTouch(s.BitBtn5);
    ASSERT_TRUE(waitUntil([&] { return server.lines().size() == 2; }));
    EXPECT_EQ(server.lines().last(), QByteArray("$01,4,1,0,0,0"));

    // The history reset stays covered until the code is typed on the keypad.
    EXPECT_FALSE(s.Panel13->isHidden());
    type(s.Edit2, "258");
    EXPECT_FALSE(s.Panel13->isHidden());
    key("0");
    EXPECT_TRUE(s.Panel13->isHidden());
    s.DT1->setDate(QDate(2024, 6, 30));
    s.DT2->setDate(QDate(2024, 6, 30));
    qputenv("KIOSK_TEST_MSGBOX", "Cancel");
    fingerTouch(s.BitBtn8);
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM KIOSK_CASH_LOG").toInt(), 1);
    qputenv("KIOSK_TEST_MSGBOX", "OK");
    fingerTouch(s.BitBtn8);
    // the day of 30 June goes (voucher, the amount row, the note log); 29 June stays
    EXPECT_EQ(store.rows("SELECT MJDT, SALEGB FROM KIOSK_CASH"), QStringList{u("20240629|1")});
    EXPECT_EQ(store.scalar("SELECT COUNT(*) FROM KIOSK_CASH_LOG").toInt(), 0);
    EXPECT_EQ(server.lines().size(), 2); // nothing sent to the machine
}

TEST_F(ManualDispenseTest, AccessCodeMatchesOnlyTheStoredDigest)
{
    EXPECT_FALSE(historyResetCodeMatches(u(""))); // no setting
    EXPECT_FALSE(historyResetCodeMatches(u("12345678")));
    // md5 of "12345678"
    folder.write("Servers.ini", "[KIOSK]\nHistoryResetCode=25d55ad283aa400af464c76d713c07ad\n");
    ReadServersIni(); // as the kiosk reads it at start
    EXPECT_TRUE(historyResetCodeMatches(u("12345678")));
    EXPECT_FALSE(historyResetCodeMatches(u("1234567")));
    TfmMNG06 &s = open();
    s.Edit2->setText(u("1234567"));
    EXPECT_FALSE(s.Panel13->isHidden());
    s.Edit2->setText(u("12345678"));
    EXPECT_TRUE(s.Panel13->isHidden());
}

} // namespace
