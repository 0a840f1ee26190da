/*
 * Checks the cash return voucher against a fixture order 31 with bill number 20261214010009, 8000
 * requested and 3000 returned. With the receipt printer setting off, the only result is the logged
 * notice. The reduced voucher with no barcode number still prints, and the owed amounts can be
 * read back from the log. A closed printer port gives a failed result and no notice.
 */
#include "ReceiptFixture.h"

#include "printing/CashReturnReceipt.h"

using namespace receipttest;

namespace {
struct CashReturnReceiptTest : ReceiptFixture
{
    CashReturnReceiptTest()
    {
        // Message slot 25 gets the notice text so the first test can find it in the log.
        lang().sMSG_ARRAY[25] = u("영수증 프린터가 없습니다");
        TORDER_REC_AMT &r = rec;
        r.ORDNO = 31;
        r.BILLNO = QStringLiteral("20261214010009");
        r.REQ_AMT = 8000;
        r.RES_AMT = 3000;
    }
};
} // namespace

TEST_F(CashReturnReceiptTest, WithoutReceiptPrinterOnlyTheNotice)
{
    settings().useRecPrn = false;
    rec.CASH_BARCODE = QStringLiteral("2612141234561");
    const DeviceSendResult r = CashReturnReceipt(rec, &devices, VoucherForm::Full);
    EXPECT_EQ(r.sent, 0);
    EXPECT_TRUE(printedIfAny().isEmpty());
    const QString log = folder.todaysLog();
    EXPECT_TRUE(log.contains(u("영수증 프린터가 없습니다")));
    EXPECT_TRUE(log.contains(QStringLiteral("DunmoMsg(test) style 2")));
}

TEST_F(CashReturnReceiptTest, VoucherWithoutNumberStillPrintsAndLeavesWhatIsOwedInTheLog)
{
    const DeviceSendResult r = CashReturnReceipt(rec, &devices, VoucherForm::Reduced);
    EXPECT_EQ(r.sent, 1);
    const QByteArray got = printed();
    EXPECT_TRUE(got.contains(b("처 리 번 호 : \n"))) << lines(got);
    EXPECT_TRUE(got.contains(QByteArray("\x1b"
                                        "a\x01\x1dk\x04\x00\x1b"
                                        "a\x00",
                                        10)))
        << lines(got); // empty barcode
    // One log line holds what is owed with the order and bill numbers.
    QString owed;
    // The log splits on CRLF, and the last line holding the bill number is the one checked.
    for (const QString &line : folder.todaysLog().split(QStringLiteral("\r\n")))
        if (line.contains(QStringLiteral("20261214010009")))
            owed = line;
    // 5000 is 8000 minus 3000. The blank in " 31" requires a separator before the order number, so
    // a 31 inside a longer number does not count.
    for (const char *part : {"8000", "5000", "3000", " 31"})
        EXPECT_TRUE(owed.contains(QString::fromLatin1(part))) << part << " in " << owed.toStdString();
}

TEST_F(CashReturnReceiptTest, ClosedPrinterPortDropsTheVoucherSilently)
{
    rec.CASH_BARCODE = QStringLiteral("2612141234561");
    devices.billComm.close();
    const DeviceSendResult r = CashReturnReceipt(rec, &devices, VoucherForm::Full);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(folder.todaysLog().contains(QStringLiteral("DunmoMsg")));
}
