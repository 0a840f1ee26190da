/*
 * Checks whole receipts byte for byte against golden files. Each test fills the fixture's cart and
 * the stored order record, calls a print method on the checkout, and compares what the
 * pseudo-terminal printer received with the decoded golden bytes. namedShop and order set the
 * header settings and the amounts the receipt reads. expectPrinted reads the golden's length and
 * then whatever follows shortly, so both missing and extra bytes show up as a mismatch.
 * PaymentBlocks also checks that card numbers reach the log only masked.
 */
#include "ReceiptFixture.h"
#include "support/TestCustomer.h"
#include "printing/ReceiptRules.h"

#include "printing/CashReturnReceipt.h"
#include "core/runtime/Log.h"

using namespace receipttest;

namespace {

struct ReceiptGoldenTest : ReceiptFixture
{
    // Sets the name, telephone, business number and owner settings that the receipt header prints;
    // tests that skip it print with the reset settings.
    void namedShop()
    {
        TSettings &s = settings();
        s.GmzName = u("한울분식");
        s.TelNo = QStringLiteral("02-123-4567");
        s.gsNo = QStringLiteral("123-45-67890");
        s.gBoss = u("김철수");
    }
    // The stored order as the sale saving leaves it.
    void order(int payAmt, int net, int vat, int nonet = 0)
    {
        // Writes through rec, the fixture's reference into its own OrderInProgress, so the
        // checkout built over that order reads these values.
        TORDER_REC_AMT &r = rec;
        r.ORDNO = 12;
        r.BILLNO = QStringLiteral("20261214010001");
        r.PAY_AMT = payAmt;
        r.ACCEPT_AMT = payAmt;
        // The caller splits the payment so that NET + VAT + NONET equals payAmt, e.g. 9546 + 954 =
        // 10500 in CashWithChange.
        r.NET = net;
        r.VAT = vat;
        r.NONET = nonet;
    }
    void expectPrinted(const char *goldenName)
    {
        // The golden is turned into CP949 bytes first, so its size is the exact byte count the
        // printer owes.
        const QByteArray want = golden(QString::fromLatin1(goldenName));
        // Passing a count makes printed() wait for that many bytes instead of for a cut, so a
        // golden may end in either cut form.
        const QByteArray got = printed(want.size());
        EXPECT_EQ(got, want) << "got:\n" << lines(got) << "want:\n" << lines(want);
    }
};

} // namespace

// Two bulgogi burgers at 4500 and one coke at 1500 make 10500; with 20000 received, cashPaid
// stores SEND_AMT = 10500 - 20000 = -9500.
TEST_F(ReceiptGoldenTest, CashWithChange)
{
    namedShop();
    cart->model.addItem(1, 1, 2);
    cart->model.addItem(1, 2, 1);
    cart->GetTotal();
    order(10500, 9546, 954);
    cashPaid(rec, 10500, 20000);
    checkout->PrintReceipt();
    expectPrinted("cash_change.txt");
}

// Two cheese sets at 7000 with fries options worth 500 * 2, a tax-free water at 1000 and a coke at
// 1500 make 17500 = 15000 + 1500 + 1000 (NONET is the water).
TEST_F(ReceiptGoldenTest, SetWithOptionsAndTaxFreeMark)
{
    settings().VatGB = 1;
    addCheeseSet(2, 2, 2);
    cart->model.addItem(2, 1, 1);
    cart->model.addItem(1, 2, 1);
    cart->GetTotal();
    order(17500, 15000, 1500, 1000);
    // Paying exactly the amount leaves SEND_AMT at 0, so no change is owed.
    cashPaid(rec, 17500, 17500);
    checkout->PrintReceipt();
    expectPrinted("set_options.txt");
}

// One bulgogi burger (4500 = 4091 + 409) is paid three ways; each lambda sets only its payment
// fields on top of the common amounts.
TEST_F(ReceiptGoldenTest, PaymentBlocks)
{
    cart->model.addItem(1, 1, 1);
    cart->GetTotal();
    struct Case
    {
        const char *golden;
        std::function<void(TORDER_REC_AMT &)> pay;
    } cases[] = {
        {"card.txt",
         [](TORDER_REC_AMT &r) {
             r.CARD_AMT = 4500;
             r.CARD_APPR_NO = QStringLiteral("30012345");
             r.CARD_NO = QStringLiteral("9410-1234-5678-3456");
             r.CARD_NAME = u("신한카드");
             r.MONTHDIV = QStringLiteral("00");
             r.CARD_DATE = QStringLiteral("20261214123400");
         }},
        {"cash_receipt.txt",
         [](TORDER_REC_AMT &r) {
             cashPaid(r, 4500, 5000);
             r.CASHSEQ = 7;
             r.CARD_NAME = u("소비자소득공제");
             r.CARD_NO = QStringLiteral("01012345678");
             r.CASH_APPR_NO = QStringLiteral("123456789");
             r.CARD_DATE = QStringLiteral("202612141234");
         }},
        {"vorla.txt",
         [](TORDER_REC_AMT &r) {
             r.VORLA = true;
             r.CARD_AMT = 4500;
             r.CARD_APPR_AMT = QStringLiteral("3500");
             r.CARD_APPR_NO = QStringLiteral("V0001");
             r.CARD_NO = QStringLiteral("5310-****-****-1234");
             r.MONTHDIV = QStringLiteral("00");
             r.CARD_DATE = QStringLiteral("20261214123401");
             TRec &a = r.VorlaAppr;
             a.POINTAMT = QStringLiteral("1,000");
             a.COUPONAMT = QStringLiteral("0");
             a.APPRAMT = QStringLiteral("3500");
             a.APPROVALCOMPANY = u("Vorla페이");
             a.MERCHANTKEY = QStringLiteral("M123456");
             a.BuyCompanyName = u("국민카드");
             a.MERCHANTNM = u("한울분식");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.golden);
        // Clearing first keeps fields such as VORLA or CASHSEQ from one case out of the next
        // printout.
        rec.clear();
        order(4500, 4091, 409);
        c.pay(rec);
        checkout->PrintReceipt();
        expectPrinted(c.golden);
        // Card and identity numbers reach paper and log only masked: the first six and the
        // last four digits at most, whatever the network returned.
        const QString log = folder.todaysLog();
        // cardNumberText gives the paper form; it equals the stored number only when the network
        // sent it masked already.
        const QString shown = receipt::cardNumberText(rec.CARD_NO);
        // The raw number may not appear in the log at all, not even for a card that arrived
        // masked.
        EXPECT_FALSE(log.contains(rec.CARD_NO));
        // a number the network sent masked already is masked once more in the log
        EXPECT_TRUE(log.contains(shown == rec.CARD_NO ? maskSensitive(shown) : shown));
    }
}

// Customer language 1 is chosen and the common message slots get English text, so the golden holds
// no Korean labels; takeout option 4 with amount 500 adds a fee.
TEST_F(ReceiptGoldenTest, EnglishEndsWithPartialCutAndItsExtraWithTheCutSetting)
{
    testCustomer().choose(1);
    TLanguage &l = lang();
    const std::pair<int, const char *> texts[] = {
        {125, "Order No"}, {126, "<RECEIPT>"}, {127, "Receipt No"}, {130, "Item"},     {131, "Qty"},   {132, "Price"},
        {133, "Amount"},   {134, "Taxable"},   {135, "VAT"},        {136, "Tax-free"}, {137, "Total"}, {138, "Cash"},
        {139, "Received"}, {140, "Change"},    {88, "Sale Time"},   {145, "Packing"}};
    // The numbers index the message slots the receipt reads for each label and heading.
    for (const auto &[n, text] : texts)
        l.sMSG_ARRAY_COMMON[size_t(n)] = QString::fromLatin1(text);
    l.DEFAULT_LANGUAGE_TAKEOUT = QStringLiteral("TAKE OUT");
    kioskSettings().TAKEOUT_OPTION = 4;
    kioskSettings().SET_TAKEOUT_AMOUNT = 500;
    // CasinoPrn with one extra-printout line adds the extra printout after the receipt; the golden
    // holds its cut.
    settings().CasinoPrn = true;
    settings().Casino_Bigo[1] = QStringLiteral("Thank you");
    rec.TAKEOUT = QStringLiteral("TAKE OUT");
    addCheeseSet(1, 1, 0);
    cart->model.addItem(1, 2, 1);
    cart->GetTotal();
    // One cheese set with fries (7000 + 500) and a coke (1500) make 9000; the 1000 fee brings the
    // paid amount to 10000.
    ASSERT_EQ(cart->lastTotals().fee, 1000); // the fee is in the totals, not on the paper
    order(10000, 9091, 909);
    cashPaid(rec, 10000, 20000);
    checkout->PrintReceipt();
    expectPrinted("english.txt");
}

TEST_F(ReceiptGoldenTest, ChangeVouchers)
{
    TORDER_REC_AMT &r = rec;
    r.CASH_BARCODE = QStringLiteral("2612141234561");
    r.PAY_AMT = 12000;
    r.RECV_AMT = 20000;
    r.REQ_AMT = 8000;
    r.RES_AMT = 3000;
    r.BILLNO = QStringLiteral("20261214010001");

    // With RecpCnt 2 the full voucher prints twice, as its golden holds.
    settings().RecpCnt = 2;
    checkout->CashReturnReceipt();
    expectPrinted("voucher_full_2copies.txt");

    settings().RecpCnt = 1;
    settings().useRecFnt1 = true;
    // The reduced form is called directly with the fixture's serial devices and printed with the
    // large-font setting.
    EXPECT_TRUE(CashReturnReceipt(rec, &devices, VoucherForm::Reduced).ok());
    expectPrinted("voucher_reduced_large.txt");
}
