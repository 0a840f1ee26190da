#include "ManagerFixture.h"
#include "support/Pty.h"

#include "core/settings/KioskSettings.h"
#include "core/devices/SerialDevices.h"
#include "printing/SaleReprintReceipt.h"
#include "manager/sales/SaleReprints.h"

#include <QFile>
#include <gtest/gtest.h>
#include "support/TestPaths.h"
#include "support/WaitUntil.h"
#include "core/runtime/Cp949.h"

namespace {

QByteArray golden(const char *name)
{
    QFile f((kioskSourceDir() + QStringLiteral("/tests/manager/golden/")) + QString::fromLatin1(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

SaleItemLine item(const char *name, const char *qty, qint64 danga, qint64 amount, const char *code = "")
{
    SaleItemLine l;
    l.name = QString::fromUtf8(name);
    l.qty = QString::fromLatin1(qty);
    l.danga = danga;
    l.amount = amount;
    l.stockCode = QString::fromLatin1(code);
    return l;
}

// A sale of three at 5,000 paid 10,000 by card and 5,000 by points (balance 2,500 left).
void pointUseSale(const char *billNo, const char *itemName, const char *grade, const char *seqNo, SaleRow &row,
                  SaleDetail &d)
{
    row.billNo = QString::fromLatin1(billNo);
    row.total = 15000;
    row.credit = 10000;
    row.vat = 1364;
    row.saleAmt = 5000;
    row.acceptAmt = 10000;
    row.otime = QStringLiteral("20240630120000");
    d.items = {item(itemName, "3", 5000, 15000)};
    d.POINT_APPR_AMT = QStringLiteral("5000");
    d.POINT_APPR_GB = QString::fromLatin1(grade);
    d.MEM_NO = QStringLiteral("01012345678");
    d.POINT_SEQ_NO = QString::fromLatin1(seqNo);
    d.fJANAK = QStringLiteral("2500");
}

// The receipt printer is a pty on COM1; the shop of the fixtures.
class SaleReprintReceipt : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(printer.ok());
        f.folder.write("Servers.ini", QStringLiteral("[PORTS]\r\nCOM1=%1\r\n").arg(printer.slavePath()).toUtf8());
        serial = std::make_unique<SerialDevices>([] { return SerialRuntimeConfig{}; });
        serial->openPrinterPorts(SerialPortSettings{});
        ASSERT_TRUE(serial->billComm.isOpen());
        TSettings &s = settings();
        s.GmzName = QStringLiteral("행복식당");
        s.gsNo = QStringLiteral("123-45-67890");
        s.gBoss = QStringLiteral("홍길동");
        s.gAddr1 = QStringLiteral("서울시 중구 1");
        s.RecTopCnt = 0;
        s.RecBotCnt = 0;
    }

    QByteArray printed(int n) { return printer.read(n); }

    ManagerFixture f;
    Pty printer;
    std::unique_ptr<SerialDevices> serial;
};

} // namespace

// 40 columns: phone line of its own (empty), long names cut without splitting a Korean
// character, tax-free rows, a 1,500-won discount, change, cash-receipt rows, remarks.
TEST_F(SaleReprintReceipt, KoreanCashSaleAtFortyColumns)
{
    TSettings &s = settings();
    s.RecColCnt = 40;
    s.RecTopCnt = 1;
    s.RecBotCnt = 1;
    s.UseLogoPrn1 = true;
    s.r_Bigo[1] = QStringLiteral("감사합니다");
    s.r_Bigo[5] = QStringLiteral("또|오세요");
    SaleRow row;
    row.billNo = QStringLiteral("240630-01-0007");
    row.total = 20000;
    row.cash = 18500;
    row.vat = 1500;
    row.saleAmt = 1500;
    row.acceptAmt = 18500;
    row.recvAmt = 20000;
    row.sendAmt = -1500;
    row.otime = QStringLiteral("20240630101507");
    SaleDetail d;
    d.items = {item("ABCDEFGHIJKLMNOPQ김밥", "1", 8000, 8000), item("가나다라마바사아자차", "2", 4500, 9000),
               item("생수", "1", 3000, 3000)};
    d.iNoNEt = 3000;
    d.payments = {{QStringLiteral("현금영수증"), QStringLiteral("승인"), QStringLiteral("CASH")},
                  {QStringLiteral("승인번호"), QStringLiteral("123456789"), QStringLiteral("CASH")},
                  {QStringLiteral("쿠폰할인"), QStringLiteral("-1,500"), QStringLiteral("COUPON")}};

    TSaleReprints reprints({nullptr, nullptr, nullptr, serial.get()});
    reprints.PrintReceipt(row, d);
    const QByteArray expected = golden("reprint_ko40.bin");
    EXPECT_EQ(printed(int(expected.size())), expected);
    EXPECT_TRUE(printer.readAvailable().isEmpty()); // one copy
    EXPECT_EQ(reprints.previewLines().first(), QString());
    EXPECT_EQ(reprints.previewLines().last(), kioskSettings().CUT_STRING);

    // The same sale with a phone: at 40 columns it takes the line of its own.
    s.TelNo = QStringLiteral("02-123-4567");
    const QStringList lines = salereceipt::receiptLines(row, d, false);
    EXPECT_EQ(lines.at(4), QStringLiteral("T.02-123-4567  "));
}

// A Korean point use at 40 columns whose approval number is long: the block's lines stand
// at one indent, so each colon is in the column of the others (the approval line does not
// move left alone to fit its number).
TEST_F(SaleReprintReceipt, APointBlocksColonsStayInOneColumn)
{
    settings().RecColCnt = 40;
    SaleRow row;
    SaleDetail d;
    pointUseSale("240630-01-0011", "커피", "01", "2026121612345678", row, d);
    TSaleReprints({nullptr, nullptr, nullptr, serial.get()}).PrintReceipt(row, d);

    // 42 print columns; the approval line is the widest (8 + 3 + 16): the block stands 15 in
    const QString at(15, QLatin1Char(' '));
    const QByteArray block = cp949::encode(
        at + QStringLiteral("구    분 : 사용 \n") + at + QStringLiteral("포 인 트 :       5,000\n") + at
        + QStringLiteral("회원 N O : 01012345678\n") + at + QStringLiteral("승인번호 : 2026121612345678\n") + at
        + QStringLiteral("잔    액 :       2,500\n"));
    QByteArray all;
    waitUntil([&] {
        all += printer.readAvailable(20);
        return all.contains(block);
    });
    EXPECT_TRUE(all.contains(block)) << cp949::decode(all).toStdString();
}

// 41 columns, a Vorla cancellation: negative amounts, cancellation headings, no tax lines;
// remarks only from r_Bigo5 on print nothing. Card and member numbers reach the log masked.
TEST_F(SaleReprintReceipt, VorlaCancellationAtFortyOneColumns)
{
    TSettings &s = settings();
    s.RecColCnt = 41;
    s.RecBotCnt = 2;
    s.RecDangaPrn = false;
    s.TelNo = QStringLiteral("02-123-4567");
    s.r_Bigo[5] = QStringLiteral("또|오세요");
    s.r_Bigo[20] = QStringLiteral("끝");
    SaleRow row;
    row.billNo = QStringLiteral("240630-01-0008");
    row.total = -12000;
    row.credit = -12000;
    row.otime = QStringLiteral("20240630111500");
    SaleDetail d;
    d.items = {item("비빔밥", "-2", 6000, -12000)};
    d.Vorla_GB = true;
    TRec &a = d.VorlaAppr;
    a.TOTALAMT = QStringLiteral("-12000");
    a.APPRAMT = QStringLiteral("-11000");
    a.COUPONAMT = QStringLiteral("0");
    a.POINTAMT = QStringLiteral("-1000");
    a.APPROVALCOMPANY = QStringLiteral("비씨카드");
    a.CARDNO = QStringLiteral("941012******1234");
    a.INSTALLMENT = QStringLiteral("00");
    a.APPROVAL_NO = QStringLiteral("30012345");
    a.APPROVAL_TIME = QStringLiteral("20240630111459");
    a.MERCHANTKEY = QStringLiteral("M0001");
    a.BuyCompanyName = QStringLiteral("비씨");
    a.MERCHANTNM = QStringLiteral("행복식당");

    TSaleReprints({nullptr, nullptr, nullptr, serial.get()}).PrintReceipt(row, d);
    const QByteArray expected = golden("reprint_ko41_vorla_cancel.bin");
    EXPECT_EQ(printed(int(expected.size())), expected);
    const QString log = f.folder.todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral(" 카드번호 : ")));
    EXPECT_FALSE(log.contains(a.CARDNO));
}

TEST_F(SaleReprintReceipt, EnglishPointUseAndCard)
{
    settings().useRecPrn2 = false;
    auto &msg = lang().sMSG_ARRAY_COMMON;
    const std::pair<int, const char *> labels[] = {
        {88, "SALE TIME"}, {126, "<RECEIPT>"}, {127, "BILL NO"}, {130, "ITEM"},     {131, "QTY"},   {132, "PRICE"},
        {133, "AMOUNT"},   {134, "NET"},       {135, "VAT"},     {136, "TAX FREE"}, {137, "TOTAL"}, {138, "CASH"}};
    for (const auto &[n, text] : labels)
        msg[size_t(n)] = QString::fromLatin1(text);
    SaleRow row;
    SaleDetail d;
    pointUseSale("240630-01-0009", "Coffee", "02", "P123", row, d);
    d.payments = {{QStringLiteral("구분"), QStringLiteral("승인"), QStringLiteral("CREDIT")},
                  {QStringLiteral("승인금액"), QStringLiteral("10,000"), QStringLiteral("CREDIT")},
                  {QStringLiteral("카드번호"), QStringLiteral("****5678"), QStringLiteral("CREDIT")},
                  {QStringLiteral("POINT"), QStringLiteral("USE"), QStringLiteral("POINT")}};

    TSaleReprints({nullptr, nullptr, nullptr, serial.get()}).en_PrintReceipt(row, d);
    const QByteArray expected = golden("reprint_en42.bin");
    EXPECT_EQ(printed(int(expected.size())), expected);
    const QString log = f.folder.todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("MEMBER NO    : ")));
    EXPECT_FALSE(log.contains(d.MEM_NO));
}

// Layout switches that change single lines: the two-line item form, the empty line in
// place of the column header, the line amount from the unit price.
TEST_F(SaleReprintReceipt, ItemLayoutSwitches)
{
    SaleRow row;
    row.billNo = QStringLiteral("240630-01-0010");
    row.total = 9000;
    SaleDetail d;
    d.items = {item("김치찌개", "2", 4000, 9000, "S002")};
    settings().useRecPrn2 = false;
    const auto itemLine = [&] {
        const QStringList l = salereceipt::receiptLines(row, d, false);
        return l.mid(l.indexOf(QStringLiteral(" S.No  : 240630-01-0010")) + 1);
    };
    // Stored amount, one line.
    EXPECT_EQ(itemLine().at(3),
              QStringLiteral(" 김치찌개") + QString(12, ' ') + QStringLiteral("  2   4,000     9,000"));
    // optRecType 2: an empty line instead of the header; 1: unit price times quantity.
    settings().optRecType = 2;
    EXPECT_EQ(itemLine().at(0), QString());
    settings().optRecType = 1;
    EXPECT_EQ(itemLine().at(3).right(9), QStringLiteral("    8,000"));
    // Two lines: the whole name, then the stock code in 18 with the price columns.
    settings().optRecType = 0;
    settings().RecMenu2Line = true;
    settings().RecDangaPrn = false;
    EXPECT_EQ(itemLine().at(3), QStringLiteral(" 김치찌개").leftJustified(42, ' '));
    EXPECT_EQ(itemLine().at(4), QStringLiteral(" S002") + QString(14, ' ') + QStringLiteral("  2   4,000     9,000"));
}
