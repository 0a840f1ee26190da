// The prepaid dialog on a real pcscd with vpcd readers and virtual cards (run through
// run-with-pcscd.sh, which names the virtual card's port in KIOSK_VPCD_PORT).
#include "PrepaidFixture.h"
#include "support/WaitUntil.h"

#include "VirtualCard.h"

#include <QListWidget>

using namespace prepaid_test;

namespace {

// 20 bytes: a 40-character card id.
const std::vector<uint8_t> kAtr20 = {0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00,
                                     0x03, 0x06, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x6A};
const QString kId20 = QStringLiteral("3B8F8001804F0CA000000306030001000000006A");

class PrepaidReaderTest : public PrepaidFixture
{
protected:
    void SetUp() override
    {
        PrepaidFixture::SetUp();
        qunsetenv("KIOSK_PCSC_LIBRARY"); // the real pcsc-lite
        bool ok = false;
        const int port = qEnvironmentVariableIntValue("KIOSK_VPCD_PORT", &ok);
        ASSERT_TRUE(ok) << "run through run-with-pcscd.sh";
        slot0 = std::make_unique<VirtualCard>(static_cast<uint16_t>(port));
        slot1 = std::make_unique<VirtualCard>(static_cast<uint16_t>(port + 1));
    }

    // The two vpcd readers are listed once pcscd knows them.
    void openWithReaders(int meals = 3)
    {
        open(meals);
        ASSERT_TRUE(waitUntil([&] { return dialog->ReaderListBox->count() == 2; })) << qPrintable(folder.todaysLog());
    }

    std::unique_ptr<VirtualCard> slot0, slot1;
};

TEST_F(PrepaidReaderTest, CardOnReaderIsApprovedAndStored)
{
    server.setScript(
        {{replyBytes(QStringLiteral("20260314123501"), QStringLiteral("한빛식권"), QStringLiteral("0000"), QString())},
         {100, 54}});
    openWithReaders();
    const QString reader = dialog->ReaderListBox->item(0)->text();
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("New reader found: ") + reader));
    EXPECT_EQ(status(), QStringLiteral("카드를 리더기에 대주세요"));

    slot0->lay(kAtr20);
    ASSERT_TRUE(waitLog(QStringLiteral("Card State changed in ") + reader + QStringLiteral(" to available")))
        << qPrintable(folder.todaysLog());
    ASSERT_TRUE(waitFinished()) << qPrintable(status());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);

    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray expected = "0066"
                                "20260314123456"
                                "03"
                                + kId20.toLatin1() + "ST0001    ";
    EXPECT_EQ(server.requests().first(), expected);
    EXPECT_EQ(expected.size(), 70);
    const QString log = folder.todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Send : 00662026031412345603") + QString(36, QLatin1Char('*'))
                             + kId20.right(4) + QStringLiteral("ST0001    ")))
        << qPrintable(log);
    EXPECT_FALSE(log.contains(kId20));

    EXPECT_EQ(rows(), QStringList{expectedRow(1, kId20)});
    EXPECT_EQ(rec.ADVSEQ, 1);
    EXPECT_EQ(orderAdvSeq(), 1);
    EXPECT_EQ(rec.ADV_NAME, QStringLiteral("한빛식권"));
    EXPECT_EQ(rec.ADV_DATE, QStringLiteral("20260314123501"));
    EXPECT_EQ(rec.ADV_QTY, 3);
    EXPECT_EQ(rec.ADV_AMT, 19500);
}

// The card id is the ATR of the reader that saw the card, not of the first reader, and a card
// taken away is reported as "no card".
TEST_F(PrepaidReaderTest, SecondReaderCardAndRemoval)
{
    server.setScript({{replyBytes(QStringLiteral("20260314123501"), QString(), QStringLiteral("0099"),
                                  QStringLiteral("잔여식수부족"))}});
    openWithReaders();
    const QString first = dialog->ReaderListBox->item(0)->text();
    const QString second = dialog->ReaderListBox->item(1)->text();

    // An earlier card on the first reader leaves its ATR there.
    slot0->lay({0x3B, 0x00});
    ASSERT_TRUE(waitLog(QStringLiteral("Card State changed in ") + first + QStringLiteral(" to available")));
    slot0->takeAway();
    ASSERT_TRUE(waitLog(QStringLiteral("Card State changed in ") + first + QStringLiteral(" to no card")));
    ASSERT_TRUE(waitStatus(QStringLiteral("잔여식수부족")));
    ASSERT_TRUE(waitStatus(QStringLiteral("카드를 리더기에 대주세요")));

    slot1->lay({0x3B, 0x02, 0x14, 0x50});
    ASSERT_TRUE(waitLog(QStringLiteral("Card State changed in ") + second + QStringLiteral(" to available")));
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 2; }));
    EXPECT_EQ(server.requests().at(1).mid(20, 40), QByteArray("3B021450").leftJustified(40, ' '));
    EXPECT_TRUE(rows().isEmpty());
}

} // namespace
