#include "StoreTestSupport.h"

#include "core/store/LateChange.h"

namespace {

// Two kiosks' orders may share their stamp, and a voucher's number is only as unique as the
// numbering of the kiosk that printed it: a late pay-out lowers the voucher of its own kiosk
// alone. A voucher stored before the POS number was kept with it is still found.
class LateChangeTest : public StoreTest
{
protected:
    void voucher(const char *posNo)
    {
        ASSERT_TRUE(tdb.exec(QStringLiteral("INSERT INTO KIOSK_CASH (BARCODENO, SALEGB, MJDT, POSNO, REQ_AMT, "
                                            "RES_AMT, OUTAMT, ORDSTAMP) VALUES ('V7', '1', '20240630', ?, 3000, "
                                            "3000, 0, '20240630101000')"),
                             {QString::fromLatin1(posNo)}));
    }
    QStringList paidOut() const
    {
        return tdb.rows(QStringLiteral("SELECT TRIM(POSNO), OUTAMT, RETURN_1000 FROM KIOSK_CASH ORDER BY 1"));
    }
    QString error;
};

TEST_F(LateChangeTest, TheLatePayoutLowersTheVoucherOfItsOwnKioskOnly)
{
    voucher("1");
    voucher("2");
    ASSERT_TRUE(lateChangeOnVoucher(tdb.db(), QStringLiteral("2"), QStringLiteral("V7"),
                                    QStringLiteral("20240630101000"), 2000, 2, 0, 0, &error))
        << error.toStdString();
    EXPECT_EQ(paidOut(), (QStringList{QStringLiteral("1|0|0"), QStringLiteral("2|2000|2")}));
    // a kiosk with no such voucher of its own changes none
    EXPECT_FALSE(lateChangeOnVoucher(tdb.db(), QStringLiteral("3"), QStringLiteral("V7"),
                                     QStringLiteral("20240630101000"), 1000, 1, 0, 0, &error));
    EXPECT_EQ(paidOut(), (QStringList{QStringLiteral("1|0|0"), QStringLiteral("2|2000|2")}));
}

TEST_F(LateChangeTest, AVoucherStoredWithoutAPosNumberIsStillLowered)
{
    voucher("");
    ASSERT_TRUE(lateChangeOnVoucher(tdb.db(), QStringLiteral("1"), QStringLiteral("V7"),
                                    QStringLiteral("20240630101000"), 3000, 3, 0, 0, &error))
        << error.toStdString();
    EXPECT_EQ(paidOut(), QStringList{QStringLiteral("|3000|3")});
}

} // namespace
