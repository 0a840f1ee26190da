#include "manager/sales/PaymentChecks.h"
#include "sale/PaymentIntents.h"

#include <gtest/gtest.h>

namespace {

using payintent::Kind;

// A record of `kind` left to staff, as the kiosk writes one for an order.
payintent::Intent staffRecord(Kind kind)
{
    payintent::Intent i;
    i.id = 7;
    i.posNo = QStringLiteral("1");
    i.kind = kind;
    i.kindText = payintent::kindWord(kind);
    i.ordStamp = QStringLiteral("20261216104850");
    i.ordNo = 12;
    i.amount = 9000;
    i.network = kind == Kind::Payout || kind == Kind::Accept ? QStringLiteral("CASH") : QStringLiteral("VAN3");
    i.keys = kind == Kind::Payout ? QStringLiteral("purpose=change") : QStringLiteral("request=approval");
    i.state = payintent::State::Staff;
    i.stateText = payintent::stateWord(i.state);
    i.result = QStringLiteral("why=no answer");
    i.created = i.updated = QStringLiteral("20261216104851");
    payintent::derive(i);
    return i;
}

// Every kind of payment record is stored by a word of its own and read back as itself, and staff
// read what it is, what is known and not known of it, how to check it and what each key books. A
// kind added without one of these fails here, naming the kind and what it lacks.
TEST(PaymentRecordKinds, EachHasItsStoredWordAndItsWordsForStaff)
{
    for (int n = 0; n < int(Kind::Unknown); ++n) {
        const Kind kind = Kind(n);
        const QString word = payintent::kindWord(kind);
        const std::string name = "kind " + std::to_string(n) + " (" + word.toStdString() + ")";
        EXPECT_NE(word, QStringLiteral("UNKNOWN")) << name << ": no stored word";
        EXPECT_EQ(payintent::kindOf(word), kind) << name << ": its word is read back as another kind";

        const payintent::Intent i = staffRecord(kind);
        EXPECT_FALSE(i.damaged()) << name << ": a record as the kiosk writes it reads as damaged (its effect unknown?)";
        const QString facts = paychecks::factsText(i);
        const QString row = paychecks::rowText(i);
        EXPECT_FALSE(row.startsWith(QStringLiteral("알 수 없는 기록")))
            << name << ": no name for staff: " << row.toStdString();
        EXPECT_TRUE(facts.contains(QStringLiteral("· 아는 것: ")) || facts.contains(QStringLiteral("· 모르는 것: ")))
            << name << ": staff are not told what is known\n"
            << facts.toStdString();
        EXPECT_TRUE(facts.contains(QStringLiteral("확인 방법: "))) << name << ": staff are not told how to check\n"
                                                                   << facts.toStdString();
        const paychecks::Offer offer = paychecks::offerFor(i);
        EXPECT_TRUE(offer.first && !offer.firstText.isEmpty()) << name << ": no key for staff";
        EXPECT_TRUE(!offer.second || !offer.secondText.isEmpty()) << name << ": a second key without its words";
    }
}

} // namespace
