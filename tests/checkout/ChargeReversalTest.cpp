// A card charge whose request was out when the kiosk stopped, taken up at the next start: the
// network reverses it by its cancellation of an unanswered request, or it stays with staff.
// The JTNet client stand-in keeps the network's ledger of what it charged and reversed.
#include "checkout/ChargeReversal.h"
#include "checkout/KioskCheckout.h"

#include "adapters/JtnetAdapter.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Cp949.h"
#include "core/settings/Settings.h"
#include "core/store/OrderRecord.h"
#include "payment/card/VanPaymentRun.h"
#include "sale/MoneyGuard.h"
#include "sale/PaymentIntents.h"
#include "support/AdapterTestSupport.h"
#include "support/TestDatabase.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

namespace {

constexpr const char *kJtnet = "libJTPosSeqDmDll";

// The client's answer to a card approval: four length digits, then the fields at their places.
QByteArray reversalApprovalAnswer(const QString &code)
{
    QByteArray a;
    put(a, 1, QStringLiteral("1010"));
    put(a, 79, QStringLiteral("240305142540"));
    put(a, 97, code);
    put(a, 101, QStringLiteral("300123456789240305142540"));
    put(a, 527, QStringLiteral("9411123456781234"));
    return "0714" + a.leftJustified(714, ' ');
}

class ChargeReversalTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(db.ok()) << db.error().toStdString();
        folder.install(kJtnet, JTNET_STANDIN);
        Clock::setTestNow(QDateTime(QDate(2024, 3, 5), QTime(14, 25, 40)));
        TSettings &s = settings();
        s.VANGB = 4;
        s.TermNO = QStringLiteral("DPT0TEST01");
        s.CurPosNO = QStringLiteral("2");
        rec.ORDER_TIME = QStringLiteral("20240305142500");
        rec.ORDNO = 17;
    }
    void TearDown() override { resetSettings(); }

    // A 9,000-won card approval sent to the network as the card dialog sends it, its record
    // written first; the network answers `answer`, which the kiosk never reads: it stopped.
    payintent::Intent chargeOut(const QList<StandinProgramFolder::Line> &script)
    {
        folder.script(kJtnet, script);
        VanRequest r;
        r.kind = kCardApproval;
        r.total = 9000, r.supply = 8182, r.vat = 818, r.installment = 0;
        const AdapterContext ctx = adapterContextFromSettings();
        JtnetAdapter jt;
        EXPECT_TRUE(jt.LoadClient());
        jt.InitProtocol(kCardApproval, ctx);
        jt.FillRequest(r);
        const qint64 id =
            moneyguard::MoneyGuard(db.db()).begin(vanGuardRequest(ctx, rec, {QStringLiteral("2"), 1}, jt, r)).id;
        EXPECT_GT(id, 0);
        jt.SendProtocol(kCardApproval);
        jt.UnloadClient();
        return payintent::byId(db.db(), id);
    }
    QString state(qint64 id) const
    {
        return db.scalar(QStringLiteral("SELECT TRIM(STATE) FROM PAY_INTENT WHERE ID = ?"), {id}).toString();
    }
    // won the network holds of the customer: charged less reversed
    int charged() const
    {
        int won = 0;
        for (const QByteArray &l : folder.read(QString::fromLatin1(kJtnet) + QStringLiteral(".ledger")).split('\n')) {
            const QList<QByteArray> w = l.split(' ');
            if (w.size() == 3)
                won += (w[0] == "charge" ? 1 : -1) * w[2].toInt();
        }
        return won;
    }

    StandinProgramFolder folder;
    TestDatabase db;
    OrderInProgress order; // the order whose charge goes out
    TORDER_REC_AMT &rec = order.record();
};

} // namespace

TEST_F(ChargeReversalTest, AChargeTheNetworkMadeIsReversedOnce)
{
    const payintent::Intent i = chargeOut({{1, reversalApprovalAnswer(QStringLiteral("0000"))}});
    ASSERT_EQ(charged(), 9000);
    ASSERT_EQ(i.state, payintent::State::Open);

    EXPECT_TRUE(reverseUnansweredCharge(db.db(), i));
    EXPECT_EQ(charged(), 0);
    EXPECT_EQ(state(i.id), QStringLiteral("REFUSED"));
    // the cancellation named the unanswered approval: its serial and date, no approval number
    const QByteArray cancel = folder.request(kJtnet, 2);
    EXPECT_EQ(cancel.left(4), QByteArray("1050"));
    EXPECT_EQ(cancel.mid(171, 30), QByteArray("240305            2142540     "));
    EXPECT_EQ(cancel.mid(141, 18), QByteArray("000008182000000818"));
    // settled: a second pass has nothing to do and asks nothing
    EXPECT_FALSE(reverseUnansweredCharge(db.db(), payintent::byId(db.db(), i.id)));
    EXPECT_FALSE(folder.hasRequest(kJtnet, 3));
    EXPECT_FALSE(payintent::blocksOrder(db.db(), QStringLiteral("2"), rec.ORDER_TIME));
}

// A charge the card dialog sent and got no word of (the client's failure after it took the
// request) is no refusal: its record stays open for the next start, which reverses it by the
// network's cancellation of an unanswered request. Until then the order is charged no more.
TEST_F(ChargeReversalTest, AChargeWithNoWordIsLeftOpenForTheReversalAtTheRestart)
{
    folder.script(kJtnet, {{0, {}}, {1, reversalApprovalAnswer(QStringLiteral("0000"))}});
    VanRequest r;
    r.kind = kCardApproval;
    r.total = 9000, r.supply = 8182, r.vat = 818, r.installment = 0;
    VanPaymentRun run(adapterContextFromSettings(), db.db(), rec, {QStringLiteral("2"), 1});
    const VanRunResult first = run.run(r);
    run.unload();
    EXPECT_EQ(first.state, VanRunState::Unknown);
    EXPECT_EQ(first.message, QStringLiteral("결제 확인이 필요합니다. 직원을 불러 주세요."));
    const QList<payintent::Intent> open = payintent::unsettled(db.db(), QStringLiteral("2"));
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0].state, payintent::State::Open);
    EXPECT_FALSE(payintent::keyValue(open[0].keys, QStringLiteral("ref.serial")).isEmpty());
    EXPECT_TRUE(payintent::blocksOrder(db.db(), QStringLiteral("2"), rec.ORDER_TIME));
    // the next press asks nothing
    VanPaymentRun again(adapterContextFromSettings(), db.db(), rec, {QStringLiteral("2"), 1});
    EXPECT_EQ(again.run(r).state, VanRunState::Refused);
    again.unload();
    EXPECT_FALSE(folder.hasRequest(kJtnet, 2));

    // the network did charge it, its answer was lost: the restart's reversal undoes it
    const QByteArray sent = folder.request(kJtnet, 1);
    folder.write(QString::fromLatin1(kJtnet) + QStringLiteral(".ledger"),
                 "charge " + sent.mid(14, 12).trimmed() + " 9000\n");
    ASSERT_EQ(charged(), 9000);
    EXPECT_TRUE(reverseUnansweredCharge(db.db(), open[0]));
    EXPECT_EQ(charged(), 0);
    EXPECT_EQ(state(open[0].id), QStringLiteral("REFUSED"));
    EXPECT_FALSE(payintent::blocksOrder(db.db(), QStringLiteral("2"), rec.ORDER_TIME));
}

// A charge with no word while the kiosk runs is not left for the next start: staff's list shows
// it as waiting for the reversal, only its own order waits, and the running kiosk reverses it
// beside whatever runs. A reversal the network refuses (JTNet's "7001", a code its own code table
// does not give) or that gets no word leaves it to staff, with what the network said.
TEST_F(ChargeReversalTest, AChargeWithNoWordIsReversedWhileTheKioskRuns)
{
    enum class Network { Charged, NoSuchCharge, SilentToTheReversal };
    const struct
    {
        const char *name;
        Network network;
        const char *state;
    } cases[] = {
        {"reversed", Network::Charged, "REFUSED"},
        {"refused with a code JTNet's table does not give", Network::NoSuchCharge, "STAFF"},
        {"no word to the reversal either", Network::SilentToTheReversal, "STAFF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM PAY_INTENT")));
        QFile::remove(folder.file(QString::fromLatin1(kJtnet) + QStringLiteral(".ledger")));
        for (int n = 1; n <= 3; ++n)
            QFile::remove(folder.file(QString::fromLatin1(kJtnet) + QStringLiteral(".request.%1").arg(n)));
        folder.script(kJtnet, {{0, {}}});
        VanRequest r;
        r.kind = kCardApproval;
        r.total = 9000, r.supply = 8182, r.vat = 818, r.installment = 0;
        VanPaymentRun run(adapterContextFromSettings(), db.db(), rec, {QStringLiteral("2"), 1});
        ASSERT_EQ(run.run(r).state, VanRunState::Unknown);
        run.unload();
        // the network did charge it, its answer lost (or it never charged it)
        const QByteArray serial = folder.request(kJtnet, 1).mid(14, 12).trimmed();
        if (c.network != Network::NoSuchCharge)
            folder.write(
                QString::fromLatin1(kJtnet) + QStringLiteral(".ledger"),
                "charge " + serial + " 9000\n"
                    + (c.network == Network::SilentToTheReversal ? "unanswered " + serial + " 0\n" : QByteArray()));
        ASSERT_EQ(charged(), c.network == Network::NoSuchCharge ? 0 : 9000);

        bool ok = false;
        QList<payintent::Intent> listed = payintent::awaitingStaff(db.db(), QStringLiteral("2"), &ok);
        ASSERT_EQ(listed.size(), 1);
        const qint64 id = listed[0].id;
        EXPECT_EQ(payintent::awaits(listed[0]), payintent::Awaits::Reversal);
        EXPECT_TRUE(payintent::blocksOrder(db.db(), QStringLiteral("2"), QStringLiteral("20240305142500")));
        EXPECT_FALSE(payintent::blocksOrder(db.db(), QStringLiteral("2"), QStringLiteral("20240305142501")));

        TKioskCheckout kiosk(CheckoutDevices{}, nullptr, order);
        kiosk.setDatabase(db.connectionName());
        EXPECT_EQ(kiosk.reverseNoWordCharges(), 1);
        ASSERT_TRUE(waitUntil([&] { return kiosk.reversalIdle(); }));
        EXPECT_TRUE(folder.hasRequest(kJtnet, 2));
        const bool settled = QLatin1String(c.state) == QLatin1String("REFUSED");
        EXPECT_EQ(charged(), c.network == Network::SilentToTheReversal ? 9000 : 0);
        EXPECT_EQ(state(id), QLatin1String(c.state));
        listed = payintent::awaitingStaff(db.db(), QStringLiteral("2"), &ok);
        EXPECT_EQ(listed.size(), settled ? 0 : 1);
        if (!settled)
            EXPECT_EQ(payintent::awaits(listed.value(0)), payintent::Awaits::Staff);
        const QString facts = payintent::byId(db.db(), id).result;
        if (c.network == Network::NoSuchCharge) {
            EXPECT_EQ(payintent::keyValue(facts, QStringLiteral("why")),
                      QStringLiteral("no answer, its reversal refused"));
            EXPECT_EQ(payintent::keyValue(facts, QStringLiteral("code")), QStringLiteral("7001"));
            EXPECT_EQ(payintent::keyValue(facts, QStringLiteral("said")), QStringLiteral("NO ORIGINAL"));
        } else if (c.network == Network::SilentToTheReversal) {
            EXPECT_EQ(payintent::keyValue(facts, QStringLiteral("why")),
                      QStringLiteral("no answer, nor to its reversal"));
        }
        EXPECT_EQ(payintent::blocksOrder(db.db(), QStringLiteral("2"), QStringLiteral("20240305142500")), !settled);
        // asked once
        EXPECT_EQ(kiosk.reverseNoWordCharges(), 0);
        ASSERT_TRUE(waitUntil([&] { return kiosk.reversalIdle(); }));
        EXPECT_FALSE(folder.hasRequest(kJtnet, 3));
    }
}

// JTNet answers the reversal "7001" ("NO ORIGINAL"): its code table gives no such code, so nobody
// knows from it that the card was never charged. Whatever became of the approval (refused,
// garbled, unanswered on its way out), the record stays with staff with the network's code and
// words, and the order is not charged meanwhile. Only "0000" reverses it.
TEST_F(ChargeReversalTest, AReversalAnsweredWithACodeOutsideTheNetworksTableGoesToStaff)
{
    const struct
    {
        const char *name;
        QList<StandinProgramFolder::Line> script; // the approval's answer, never read
    } cases[] = {
        {"refused", {{1, reversalApprovalAnswer(QStringLiteral("8100"))}}},
        {"garbled", {{1, "garbage"}}},
        {"no answer", {{0, ""}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder.file(QString::fromLatin1(kJtnet) + QStringLiteral(".ledger")));
        for (int n = 1; n <= 3; ++n)
            QFile::remove(folder.file(QString::fromLatin1(kJtnet) + QStringLiteral(".request.%1").arg(n)));
        const payintent::Intent i = chargeOut(c.script);
        ASSERT_EQ(charged(), 0);
        QString facts;
        EXPECT_FALSE(reverseUnansweredCharge(db.db(), i, &facts));
        ASSERT_TRUE(folder.hasRequest(kJtnet, 2));
        EXPECT_EQ(folder.request(kJtnet, 2).left(4), QByteArray("1050"));
        EXPECT_EQ(state(i.id), QStringLiteral("WORKING"));
        EXPECT_TRUE(payintent::blocksOrder(db.db(), QStringLiteral("2"), rec.ORDER_TIME));
        EXPECT_EQ(payintent::keyValue(facts, QStringLiteral("why")), QStringLiteral("no answer, its reversal refused"));
        EXPECT_EQ(payintent::keyValue(facts, QStringLiteral("code")), QStringLiteral("7001"));
        EXPECT_EQ(payintent::keyValue(facts, QStringLiteral("said")), QStringLiteral("NO ORIGINAL"));
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM PAY_INTENT")));
    }
}

// No word to the reversal, or a record it cannot be built from, leaves the charge with staff:
// the record is marked as worked on (or left open) and the caller hands it to staff.
TEST_F(ChargeReversalTest, WhatCannotBeReversedStaysWithStaff)
{
    const struct
    {
        const char *name;
        QList<StandinProgramFolder::Line> script; // the approval's answer
        QString keys;                             // replaces the record's keys when set
        int VANGB = 4;
        bool asked = true; // a reversal went out
        int charged = 0;
    } cases[] = {
        // charged, and the network gives no word to the reversal either
        {"no word to the reversal", {{1, reversalApprovalAnswer(QStringLiteral("0000"))}}, {}, 4, true, 9000},
        // a record the reversal cannot be built from
        {"no reference",
         {{1, reversalApprovalAnswer(QStringLiteral("0000"))}},
         QStringLiteral("request=approval;terminal=DPT0TEST01;months=0"),
         4,
         false,
         9000},
        {"absurd amount",
         {{1, reversalApprovalAnswer(QStringLiteral("0000"))}},
         QStringLiteral("request=approval;terminal=DPT0TEST01;months=0;supply=8182;vat=99999999;taxFree=0;service=0;"
                        "ref.sent=240305142540;ref.serial=2142540"),
         4,
         false,
         9000},
        {"garbled reference",
         {{1, reversalApprovalAnswer(QStringLiteral("0000"))}},
         QStringLiteral("request=approval;terminal=DPT0TEST01;months=0;supply=8182;vat=818;taxFree=0;service=0;"
                        "ref.sent=2403;ref.serial=2142540"),
         4,
         false,
         9000},
        // the kiosk was moved to another network since
        {"network changed", {{1, reversalApprovalAnswer(QStringLiteral("0000"))}}, {}, 3, false, 9000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder.file(QString::fromLatin1(kJtnet) + QStringLiteral(".ledger")));
        for (int n = 1; n <= 3; ++n)
            QFile::remove(folder.file(QString::fromLatin1(kJtnet) + QStringLiteral(".request.%1").arg(n)));
        settings().VANGB = 4;
        payintent::Intent i = chargeOut(c.script);
        if (c.asked) // the network says nothing to the cancellation of that serial
            folder.write(QString::fromLatin1(kJtnet) + QStringLiteral(".ledger"),
                         folder.read(QString::fromLatin1(kJtnet) + QStringLiteral(".ledger")) + "unanswered "
                             + folder.request(kJtnet, 1).mid(14, 12).trimmed() + " 0\n");
        if (!c.keys.isEmpty()) {
            ASSERT_TRUE(db.exec(QStringLiteral("UPDATE PAY_INTENT SET REQKEYS = ? WHERE ID = ?"), {c.keys, i.id}));
            i = payintent::byId(db.db(), i.id);
        }
        settings().VANGB = c.VANGB;
        EXPECT_FALSE(reverseUnansweredCharge(db.db(), i));
        EXPECT_EQ(folder.hasRequest(kJtnet, 2), c.asked);
        EXPECT_EQ(charged(), c.charged);
        EXPECT_EQ(state(i.id), c.asked ? QStringLiteral("WORKING") : QStringLiteral("OPEN"));
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM PAY_INTENT")));
    }
}

// Vorla and prepaid charges, cash receipts and cancellations have no such reversal: untouched.
TEST_F(ChargeReversalTest, OtherRecordsAreLeftAsTheyAre)
{
    const payintent::Intent card = chargeOut({{1, reversalApprovalAnswer(QStringLiteral("0000"))}});
    for (const payintent::Kind kind :
         {payintent::Kind::Vorla, payintent::Kind::Prepaid, payintent::Kind::CashReceipt}) {
        payintent::Intent i = card;
        i.kind = kind;
        EXPECT_FALSE(reverseUnansweredCharge(db.db(), i)) << payintent::kindWord(kind).toStdString();
    }
    payintent::Intent cancel = card;
    cancel.keys.replace(QStringLiteral("request=approval"), QStringLiteral("request=cancel"));
    EXPECT_FALSE(reverseUnansweredCharge(db.db(), cancel));
    EXPECT_FALSE(folder.hasRequest(kJtnet, 2));
    EXPECT_EQ(state(card.id), QStringLiteral("OPEN"));
}
