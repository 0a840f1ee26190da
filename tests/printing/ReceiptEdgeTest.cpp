/*
 * Prints the customer receipt through the fixture's checkout and checks the raw bytes the printer
 * received, as well as what the completion screen was handed. The layout test runs a table of
 * cases: each one resets the settings, catalogue, cart and stored order, prints the base 4,500-won
 * order after its own setup, then looks for byte runs that must appear or must not appear and
 * counts the printed order numbers. RecordingCompletion takes the place of the completion screen
 * and snapshots the printer output at the moment it is called, so a test can tell printing before
 * the screen from printing after it. Further tests cover the route choice, the extra printout
 * after the receipt, a printer port that fails, the English receipt, and extra-printout templates
 * read from the settings file.
 */
#include "ReceiptFixture.h"
#include "support/TestCustomer.h"

using namespace receipttest;

namespace {

// The rule line as printed under the default settings: 44 dashes and a line feed.
const QByteArray kRule = QByteArray(44, '-') + '\n';

// The completion screen as the receipt sees it: records what it was handed and what the
// printer had received by then.
struct RecordingCompletion : IReceiptHandOver
{
    // Set by the fixture and called inside showCompletion, so it must be set before any receipt
    // reaches the screen.
    std::function<QByteArray()> printedSoFar;
    int calls = 0;
    int tag = -1;
    QStringList sl, slCasino;
    // What the printer had received when the screen was handed the lines. It shows whether the
    // copies were printed before the screen or left to it.
    QByteArray printedBefore;
    void showCompletion(QWidget *, int t, const QStringList &a, const QStringList &c) override
    {
        ++calls;
        tag = t;
        sl = a;
        slCasino = c;
        printedBefore = printedSoFar();
    }
};

struct ReceiptEdgeTest : ReceiptFixture
{
    ReceiptEdgeTest()
    {
        // Gives the packing-fee line a known word. The case loop sets it again after each settings
        // reset.
        lang().sMSG_ARRAY_COMMON[145] = u("포장비");
        // Captures the fixture, so the recorder reads this fixture's printer output.
        recorder->printedSoFar = [this] { return printed(); };
        checkout->setCompletion(recorder);
    }
    // The base order: number 12, take-out, 4,500 won paid in cash. The cash received equals the
    // amount, so no change line is expected.
    void order()
    {
        TORDER_REC_AMT &r = rec;
        r.ORDNO = 12;
        r.BILLNO = QStringLiteral("20261214010001");
        r.TAKEOUT = u("포장");
        r.PAY_AMT = r.ACCEPT_AMT = 4500;
        r.NET = 4091;
        r.VAT = 409;
        r.CASH_AMT = 4500;
        r.RECV_AMT = 4500;
    }
    // Shared with the checkout through setCompletion, and counted across every print in one test.
    std::shared_ptr<RecordingCompletion> recorder = std::make_shared<RecordingCompletion>();
};

struct EdgeCase
{
    const char *name;
    std::function<void(ReceiptEdgeTest &)> setup;
    std::vector<QByteArray> present; // byte runs the printout holds
    std::vector<QByteArray> absent;  // byte runs it must not hold
    int orderNumbers = -1;           // how often " 주문번호 : 12" is printed; -1: not checked
};

} // namespace

TEST_F(ReceiptEdgeTest, LayoutRulesOfTheCustomerReceipt)
{
    // The item header with the unit-price column, as printed at the default width.
    const QByteArray header = b(" 상품명                수량   단가     금 액\n");
    const QByteArray ordNo = b(" 주문번호 : 12\n");
    // under the bill number its label takes the bill label's 11 columns
    const QByteArray ordNoInHeader = b(" 주문번호    : 12\n");
    // The title line as printed without the enlarged font.
    const QByteArray title = b("                 <영수증>\n");
    // clang-format off
    const EdgeCase cases[] = {
        {"no cart line: header, totals and payments only",
         [](ReceiptEdgeTest &) {}, {header + kRule + kRule, b("                      현    금 :       4,500\n")},
         {b("면세금액"), b("받은금액"), b("거 스 름")}, 1},
        {"cash receipt number without cash: no cash-receipt block",
         [](ReceiptEdgeTest &t) {
             // A cash-receipt sequence and number with no cash amount must print neither the
             // identification line nor the cash line.
             t.rec.CASH_AMT = 0;
             t.rec.CASHSEQ = 5;
             t.rec.CARD_NO = QStringLiteral("01012345678");
         },
         {}, {b("식별 I D"), b("현    금")}},
        {"order number at the top and the bottom, not in the middle",
         [](ReceiptEdgeTest &) { settings().RecOrdNoUpPrn = settings().RecOrdNoDownPrn = true; },
         {QByteArray("\n\n\n\x1d!\x00", 6) + kRule + ordNo + kRule + QByteArray("\x1d!\x00", 3) + title,
          b(" 판매일시 : 2026-12-14 12:34:56\n") + QByteArray("\x1d!\x00", 3) + kRule + ordNo + kRule + "\n\n\n\x1bi\n"},
         {b(" 영수증번호  : 20261214010001\n 주문번호")}, 2},
        {"order number at the bottom only, enlarged",
         [](ReceiptEdgeTest &) { settings().RecOrdNoDownPrn = settings().useRecFnt8 = true; },
         {kRule + QByteArray("\x1d!\x01", 3) + ordNo + QByteArray("\x1d!\x00", 3) + kRule + "\n\n\n\x1bi\n"}, {}, 1},
        {"no order number when both switches are off",
         [](ReceiptEdgeTest &) { settings().useRecPrn8 = false; settings().RecOrdNoUpPrn = true; }, {}, {}, 0},
        {"take-out word before the order number in option 2",
         [](ReceiptEdgeTest &) { kioskSettings().TAKEOUT_OPTION = 2; },
         {b(" 영수증번호  : 20261214010001\n 포장") + QByteArray(7, ' ') + " : 12\n"}, {ordNoInHeader}, 1},
        {"packing fee per item in option 4",
         [](ReceiptEdgeTest &t) {
             kioskSettings().TAKEOUT_OPTION = 4;
             kioskSettings().SET_TAKEOUT_AMOUNT = 500;
             t.cart->model.addItem(1, 1, 2);
             t.cart->GetTotal();
             // order() runs again after the cart total, so the stored order holds the base amounts
             // for this cart.
             t.order();
         },
         {b(" 불고기버거              2   4,500     9,000\n 포장비                  2     500     1,000\n") + kRule}, {}},
        {"tax-free packing fee carries the mark",
         [](ReceiptEdgeTest &t) {
             // With VatGB 1 and a tax-free fee, the fee line starts with '@' where a blank would
             // stand.
             settings().VatGB = 1;
             kioskSettings().TAKEOUT_OPTION = 4;
             kioskSettings().SET_TAKEOUT_AMOUNT = 500;
             t.cart->feeVat = u("면세");
             t.cart->model.addItem(1, 2, 1);
             t.cart->GetTotal();
             t.order();
         },
         {b("@포장비                  1     500       500\n")}, {}},
        {"one packing fee per order in option 5: no fee line",
         [](ReceiptEdgeTest &t) {
             // Option 5 charges the fee once per order, so no fee line follows the items.
             kioskSettings().TAKEOUT_OPTION = 5;
             kioskSettings().SET_TAKEOUT_AMOUNT = 500;
             t.cart->model.addItem(1, 1, 2);
             t.cart->GetTotal();
             t.order();
         },
         {b(" 불고기버거              2   4,500     9,000\n") + kRule}, {b("포장비")}},
        {"name whose byte 20 is a lead byte is cut one byte short and stays aligned",
         [](ReceiptEdgeTest &t) { t.cart->model.addItem(1, 4, 1); },
         {b(" A불고기버거세트메뉴     1   9,000     9,000\n")}, {b("메뉴추")}},
        {"40 columns and no telephone: an empty line after the registration line",
         [](ReceiptEdgeTest &) {
             // At 40 columns with no telephone, an empty line is expected after the registration
             // number. The 42-column case below expects none.
             settings().RecColCnt = 40;
             settings().iStockLen = 18;
             settings().sGuide = QString(20, QLatin1Char('-'));
             settings().sGuide2 = QString(20, QLatin1Char(' '));
             settings().gsNo = QStringLiteral("123-45-67890");
         },
         {b("                <영수증>\n 123-45-67890\n\n 영수증번호")}, {}},
        {"42 columns and no telephone: no empty line",
         [](ReceiptEdgeTest &) { settings().gsNo = QStringLiteral("123-45-67890"); },
         {b("<영수증>\n 123-45-67890\n 영수증번호")}, {}},
        {"remarks open only with one of the first four",
         [](ReceiptEdgeTest &) {
             // Only a remark set at index 5, outside the first four, must not open the remark
             // block.
             settings().ggRecBigo = true;
             settings().r_Bigo[5] = QStringLiteral("five");
         },
         {}, {b(" five\n")}},
        {"remark block with blanks for '|'",
         [](ReceiptEdgeTest &) {
             // The '|' in remark 3 prints as a blank, and remark 20 prints last, before the feeds
             // and the cut.
             settings().ggRecBigo = true;
             settings().r_Bigo[3] = u("감사합니다|또 오세요");
             settings().r_Bigo[20] = QStringLiteral("last");
         },
         {b(" 판매일시 : 2026-12-14 12:34:56\n") + kRule + b(" 감사합니다 또 오세요\n last\n\n\n\n\x1bi\n")}, {}},
        {"barcode of the bill number without the receipt-number line",
         [](ReceiptEdgeTest &) {
             // The bill number is expected as a barcode, while the receipt-number label line is
             // absent.
             settings().useRecPrn3 = false;
             settings().REcBarcodePrn = true;
         },
         {QByteArray("\x1dh\x4d\x1dw\x02\x1dH\x02\x1b" "a\x01\x1dk\x04" "20261214010001\x00\x1b" "a\x00\n\n\n\x1bi\n", 39)},
         {b("영수증번호")}},
        {"enlarged title, shop block, receipt number, table and items",
         [](ReceiptEdgeTest &t) {
             // Switches on the enlarged fonts for the title, shop, receipt number, table and item
             // lines. The expected bytes show each enlarged line wrapped in GS ! commands.
             TSettings &s = settings();
             s.useRecFnt1 = s.useRecFnt2 = s.useRecFnt3 = s.useRecFnt4 = s.useRecFnt6 = true;
             s.GmzName = u("한울분식");
             kioskSettings().useTableNoSel = true;
             kioskSettings().TableDspName = u("좌석NO");
             t.cart->model.addItem(1, 2, 1);
         },
         {QByteArray("\x1d!\x00\x1d!\x01", 6) + title + QByteArray("\x1d!\x00\x1d!\x01", 6) + b(" 한울분식\n")
              + QByteArray("\x1d!\x00\x1d!\x01", 6) + b(" 영수증번호  : 20261214010001\n") + QByteArray("\x1d!\x00", 3)
              + ordNoInHeader + QByteArray("\x1d!\x01", 3) + b(" 좌석NO      : 0\n") + QByteArray("\x1d!\x00", 3) + kRule + header
              + kRule + QByteArray("\x1d!\x01", 3) + b(" 콜라") + QByteArray(20, ' ') + "1   1,500     1,500\n"
              + QByteArray("\x1d!\x00", 3) + kRule},
         {}},
        {"without unit prices the header and lines lose that column",
         [](ReceiptEdgeTest &t) {
             // Without unit prices, that column is left blank in both the header and the item
             // lines.
             settings().RecDangaPrn = false;
             t.cart->model.addItem(1, 2, 1);
         },
         {b(" 상품명                수량            금 액\n"), b(" 콜라                    1           1,500\n")}, {}},
        {"logo, no feeds at either end, partial cut",
         [](ReceiptEdgeTest &) {
             // Logo on, no top feed, bottom count of -1, and the cut string turned into the
             // partial cut "\x1bm".
             settings().UseLogoPrn1 = true;
             settings().RecTopCnt = 0;
             settings().RecBotCnt = -1;
             kioskSettings().CUT_STRING = cutStringFor(1, kioskSettings().CUT_STRING);
         },
         {QByteArray("\x1b@\x1cp\x01\x33\x1d!\x00", 9) + title, b(" 판매일시 : 2026-12-14 12:34:56\n\x1bm\n")}, {}},
        {"a width below 22: names give way, rules keep their 22 dashes, nothing breaks",
         [](ReceiptEdgeTest &t) {
             // A width of 10 and a negative stock length: the expected output keeps 22-dash rules
             // and squeezes the name column.
             settings().RecColCnt = 10;
             settings().iStockLen = -12;
             settings().sGuide.clear();
             settings().sGuide2.clear();
             t.cart->model.addItem(1, 2, 1);
         },
         {QByteArray(22, '-') + "\n" + b(" 상품명수량   단가     금 액\n"), b("   1   1,500     1,500\n"),
          b("과세금액 :       4,091\n"), b("<영수증>\n")},
         {QByteArray(23, '-')}},
        {"points used",
         [](ReceiptEdgeTest &t) {
             // 1,000 points off the 4,500 total leave 3,500 paid in cash, printed in the
             // pushed-right block between two rules.
             TORDER_REC_AMT &r = t.rec;
             r.POINT_APPRAMT = 1000;
             r.MEM_NO = QStringLiteral("M77");
             r.POINT_SEQ_NO = QStringLiteral("P123");
             r.fJANAK = QStringLiteral("2,500");
             r.ACCEPT_AMT = 3500;
             r.CASH_AMT = 3500;
         },
         {b("                      합계금액 :       4,500\n") + QByteArray("\x1d!\x00", 3) + kRule
          + b("                      포 인 트 :       1,000\n"
              "                      회원 N O : M77\n"
              "                      승인번호 : P123\n"
              "                      잔    액 : 2,500\n")
          + kRule + b("                      결제금액 :       3,500\n"
                      "                      현    금 :       3,500\n")},
         {}},
    };
    // clang-format on
    for (const EdgeCase &c : cases) {
        // Every case starts from the same settings, catalogue, cart and base order, so no setup
        // carries over to the next case.
        SCOPED_TRACE(c.name);
        resetSettings();
        lang().sMSG_ARRAY_COMMON[145] = u("포장비");
        cart->model.clear();
        catalogue().resetAll();
        fillCatalogue(catalogue());
        cart->GetTotal();
        cart->feeVat = u("과세");
        rec.clear();
        order();
        c.setup(*this);
        checkout->PrintReceipt();
        const QByteArray got = printed();
        // Every printout must start with ESC @.
        ASSERT_TRUE(got.startsWith("\x1b@")) << lines(got);
        for (const QByteArray &want : c.present)
            EXPECT_TRUE(got.contains(want)) << "missing:\n" << lines(want) << "in:\n" << lines(got);
        for (const QByteArray &not_ : c.absent)
            EXPECT_FALSE(got.contains(not_)) << "unexpected:\n" << lines(not_) << "in:\n" << lines(got);
        // Counts every " : 12" line end, whichever label carries the order number.
        if (c.orderNumbers >= 0)
            EXPECT_EQ(got.count(b(" : 12\n")), c.orderNumbers) << lines(got);
    }
}

// Two receipt copies followed by one extra printout. In the expected bytes, "{…}" prints between
// ESC ! commands, "()" becomes the bill number in brackets, and "[d]" becomes the sale date.
TEST_F(ReceiptEdgeTest, ExtraPrintoutFollowsTheReceiptOnce)
{
    order();
    settings().RecpCnt = 2;
    settings().CasinoPrn = true;
    settings().Casino_Bigo[1] = u("{쿠폰}  번호 ()");
    settings().Casino_Bigo[2] = QStringLiteral("date [d]");
    settings().Casino_Bigo[30] = QStringLiteral("end");
    checkout->PrintReceipt();
    const QByteArray got = printed();
    const QByteArray extra =
        QByteArray(" \x1b!\x10", 4) + b("쿠폰") + QByteArray("\x1b!\x08", 3)
        + b("  번호 [20261214010001] date 2026-12-14\n end\n\n\n\n\n\x1bi\n"); // ESC in the line: no LF of its own
    ASSERT_TRUE(got.endsWith(extra)) << lines(got);
    // What comes before the extra printout must split into two identical halves, one per copy.
    const QByteArray receipt = got.left(got.size() - extra.size());
    ASSERT_EQ(receipt.size() % 2, 0);
    EXPECT_EQ(receipt.left(receipt.size() / 2), receipt.mid(receipt.size() / 2)); // two equal copies
    EXPECT_TRUE(receipt.endsWith("\n\n\n\x1bi\n"));

    // All template lines empty: one feed, the bottom feeds and the cut.
    for (QString &line : settings().Casino_Bigo)
        line.clear();
    // With every template empty and no copy, only the extra printout's feeds and cut remain.
    settings().RecpCnt = 0; // no receipt copy at all
    checkout->PrintReceipt();
    EXPECT_EQ(printed(), QByteArray("\n\n\n\n\x1bi\n"));
}

TEST_F(ReceiptEdgeTest, PrintedHandedOverOrBoth)
{
    // Each row gives the three settings that decide the route and the print and hand-over results
    // expected from them.
    struct Case
    {
        const char *name;
        int useCOMPLETE;
        bool useBell;
        int PointGB;
        bool print;
        bool handOver;
    } cases[] = {
        {"print only", 0, false, 0, true, false},
        {"completion screen", 1, false, 0, false, true},
        {"pager", 0, true, 0, false, true},
        {"completion and pager", 1, true, 14, false, true},
        {"points 14: both", 0, false, 14, true, true},
        {"points 15: both", 0, false, 15, true, true},
        {"another completion value, no pager: neither", 2, false, 0, false, false},
        {"another completion value with points 15", 2, false, 15, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Checks only the route decision, without printing anything.
        const ReceiptRoute r = receiptRoute(c.useCOMPLETE, c.useBell, c.PointGB);
        EXPECT_EQ(r.print, c.print);
        EXPECT_EQ(r.handOver, c.handOver);
    }

    // Both, through the real printer: RecpCnt copies first, then the screen gets the lines.
    order();
    rec.CARD_AMT = 4500;
    settings().PointGB = 15;
    settings().RecpCnt = 2;
    settings().CasinoPrn = true;
    settings().Casino_Bigo[1] = QStringLiteral("x");
    checkout->PrintReceipt();
    ASSERT_EQ(recorder->calls, 1);
    EXPECT_EQ(recorder->tag, 2); // a card was used: take it back
    EXPECT_EQ(recorder->sl.first(), QStringLiteral("\x1b@"));
    EXPECT_EQ(recorder->slCasino, (QStringList{QStringLiteral(" x"), "\n", "\n", "\n", "\n", "\x1bi\n"}));
    EXPECT_EQ(recorder->printedBefore.count("\x1b@"), 2);
    EXPECT_TRUE(recorder->printedBefore.endsWith(" x\n\n\n\n\n\x1bi\n"));

    // Pager in use: nothing printed here; a pager that gave no number shows on the lines.
    recorder->printedSoFar = [this] { return printedIfAny(); };
    kioskSettings().useBell = true;
    settings().PointGB = 0;
    settings().CasinoPrn = false;
    rec.CARD_AMT = 0;
    // A pager count of -1 puts the pager error line among the lines handed to the screen.
    rec.BELL_COUNT = -1;
    checkout->PrintReceipt();
    EXPECT_EQ(recorder->calls, 2);
    EXPECT_EQ(recorder->tag, 0);
    EXPECT_TRUE(recorder->printedBefore.isEmpty());
    EXPECT_TRUE(recorder->sl.contains(u("1 KIOSK 호출벨 불출오류 관리자에 문의해주세요")));
    EXPECT_TRUE(recorder->slCasino.isEmpty());
    EXPECT_TRUE(printedIfAny().isEmpty());
}

TEST_F(ReceiptEdgeTest, FailedWriteShowsTheErrorAndTheCompletionScreenStillOpens)
{
    lang().sMSG_ARRAY[26] = u("영수증 출력 오류 : ");
    // The port is opened on a pseudo-terminal, which is then destroyed, so every later write to
    // the printer fails.
    auto dead = std::make_unique<Pty>();
    folder.write("Servers.ini", QStringLiteral("[PORTS]\r\nCOM1=%1\r\n").arg(dead->slavePath()).toUtf8());
    SerialDevices other{[] { return SerialRuntimeConfig{}; }};
    other.openPrinterPorts(SerialPortSettings{});
    ASSERT_TRUE(other.billComm.isOpen());
    dead.reset();
    CheckoutDevices d;
    d.serial = &other;
    // A separate checkout on the failing devices, sharing the fixture's cart.
    TKioskCheckout failing(d, cart, ReceiptFixture::order);
    failing.setCompletion(recorder);
    order();
    settings().PointGB = 14;
    // Three copies are asked for, yet the log holds a single error, and the screen still opens
    // with the lines.
    settings().RecpCnt = 3;
    failing.PrintReceipt();
    const QString log = folder.todaysLog();
    EXPECT_EQ(log.count(u("영수증 출력 오류 : ")), 1); // the first failed copy ends the printing
    EXPECT_TRUE(log.contains(QStringLiteral("DunmoMsg(test) style 2")));
    EXPECT_EQ(recorder->calls, 1);
    EXPECT_EQ(recorder->sl.first(), QStringLiteral("\x1b@"));
}

// English prints a list cart's Korean names, newest line first as the cart shows them.
TEST_F(ReceiptEdgeTest, EnglishPrintsDirectlyWithItsOwnTexts)
{
    testCustomer().choose(1);
    kioskSettings().useCOMPLETE = 1;
    kioskSettings().useBell = true;
    kioskSettings().KIOSK_Sale_TYPE = 1;
    settings().RecpCnt = 2;
    rec.BELL_COUNT = -1;
    // The name is stored with surrounding blanks. The expected item line shows it without them.
    TStock &kimbap = catalogue().StockInfo[7];
    kimbap.StockName = u("  참치김밥 ");
    kimbap.StockCode = QStringLiteral("880001");
    kimbap.EngName = QStringLiteral("Tuna Kimbap");
    kimbap.Amount = 3000;
    TStock &water = catalogue().StockInfo[9];
    water.StockName = u("생수");
    water.Amount = 1000;
    // In list mode the cart shows the newest line first, so the water added last is printed first.
    cart->model.listMode = true;
    ASSERT_TRUE(cart->model.addStock(7).ok());
    ASSERT_TRUE(cart->model.addStock(9).ok());
    order();
    // The points fields other than the amount are left unset, so the English points block prints
    // empty values after their labels.
    rec.POINT_APPRAMT = 1000;
    rec.ACCEPT_AMT = 3500;
    checkout->PrintReceipt();
    // the completion screen as for a Korean order, with no lines: the receipt is printed here,
    // before the screen comes
    EXPECT_EQ(recorder->calls, 1);
    EXPECT_TRUE(recorder->sl.isEmpty());
    const QByteArray got = recorder->printedBefore + printedIfAny();
    EXPECT_EQ(got.count("\x1b@"), 2);
    EXPECT_TRUE(got.endsWith("\n\n\n\x1bm\n"));
    for (const QByteArray &want :
         {b(" 생수                    1   1,000     1,000\n 참치김밥                1   3,000     3,000\n"),
          b(" USE POINT    : 1,000\n MEMBER NO    : \n APPROVAL NO  : \n USABLE POINT : \n") + QByteArray(44, '-')
              + b("\n ACCEPT AMOUT : 3,500\n"),
          b("1 KIOSK BELL OUTPUT ERROR / Please Qtuestion to Shop Manager \n")})
        EXPECT_TRUE(got.contains(want)) << "missing:\n" << lines(want) << "in:\n" << lines(got);
}

TEST_F(ReceiptEdgeTest, ExtraPrintoutTemplatesComeFromTheSettingsFile)
{
    // Written before GetiniInfo reads it. "||" prints as two blanks, and "()" becomes the bill
    // number in brackets.
    folder.write("Morvent.ini", "[Morvent]\r\nCasinoPrn=1\r\nCasino_Bigo1=No.|()\r\nCasino_Bigo30=a||b\r\n");
    GetiniInfo();
    ASSERT_TRUE(settings().CasinoPrn);
    Clock::setTestNow(QDateTime(QDate(2026, 12, 14), QTime(12, 34, 56)));
    order();
    checkout->PrintReceipt();
    EXPECT_TRUE(printed().endsWith(" No. [20261214010001]\n a  b\n\n\n\n\n\x1bi\n"));
}
