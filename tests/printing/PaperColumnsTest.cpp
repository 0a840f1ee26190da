// Every paper of the receipt printer, in Korean and in English, with the language files of the
// demo store: in each block of labelled lines ("label : value", one after another) the colons
// stand in one print column. A Korean character takes two columns on the printer (CP949), so
// labels padded by characters put their colons out of line.
#include "ReceiptFixture.h"
#include "support/TestCustomer.h"

#include "printing/CashReturnReceipt.h"
#include "printing/ManagerPrintout.h"
#include "printing/PreorderPrint.h"
#include "printing/ReceiptBuilder.h"
#include "printing/ReceiptRules.h"
#include "printing/SaleReprintReceipt.h"
#include "core/store/VorlaRecord.h"

using namespace receipttest;

namespace {

// One labelled line as printed, with the print column its label's colon falls in; the blocks
// compare this column across lines.
struct Labelled
{
    QString line;
    int colon = 0; // print column of the label's colon
};

// The printed lines of a paper: control entries (ESC, GS, FS sequences) print no text and do
// not part a block; an empty line, a rule or any line without a label does.
QList<QList<Labelled>> labelBlocks(const QStringList &entries)
{
    // The pass works line by line and keeps one open block. The block is closed, and kept only if
    // it holds at least two lines, when a line has no label, when the label side changes, or when
    // the entries end.
    QList<QList<Labelled>> blocks;
    QList<Labelled> block;
    // Whether the lines of the open block have their labels pushed right. It is only read while
    // the block is non-empty.
    bool pushed = false;
    // A single labelled line has nothing to line up with, so blocks of one line are dropped. The
    // open block is cleared either way.
    const auto close = [&] {
        if (block.size() > 1)
            blocks << block;
        block.clear();
    };
    for (const QString &entry : entries) {
        // Only the entry's first character decides: an ESC (0x1b), FS (0x1c) or GS (0x1d) there
        // skips the whole entry, whatever follows it.
        if (!entry.isEmpty()
            && (entry.at(0) == QChar(0x1b) || entry.at(0) == QChar(0x1c) || entry.at(0) == QChar(0x1d)))
            continue;
        // One entry may carry several printed lines, and each is judged on its own. Dropping '\r'
        // makes "\r\n" endings count like "\n".
        for (QString line : entry.split(QLatin1Char('\n'))) {
            line.remove(QLatin1Char('\r'));
            // the label's colon: the first one a blank or the line's end follows
            int colon = -1;
            // A colon followed by a character other than a blank is not a label's colon. In " 판매시각
            // : 12:34" the colon after the label is chosen, not the one inside "12:34".
            for (int i = 0; i < line.size() && colon < 0; ++i)
                if (line.at(i) == QLatin1Char(':') && (i + 1 == line.size() || line.at(i + 1) == QLatin1Char(' ')))
                    colon = i;
            // A line with no label colon, a colon in column 0, or only blanks before its colon
            // (such as "    : 12") ends the open block instead of joining it.
            if (colon <= 0 || line.left(colon).trimmed().isEmpty()) {
                close();
                continue;
            }
            // a label at the paper's left and one pushed right (the totals) are two blocks
            int indent = 0;
            // Counts the leading blanks. More than two marks a pushed-right label, such as the
            // totals lines with their 22 leading blanks.
            while (indent < colon && line.at(indent) == QLatin1Char(' '))
                ++indent;
            const bool right = indent > 2;
            // A change between left and pushed-right labels starts a new block, so the two sides
            // are never compared with each other.
            if (!block.isEmpty() && right != pushed)
                close();
            pushed = right;
            // The column comes from receipt::columns over the text before the colon rather than
            // from a character count, so characters that print two columns wide weigh as they
            // print.
            block << Labelled{line, receipt::columns(line.left(colon))};
        }
    }
    // Keeps the last block when the entries end without a closing line.
    close();
    return blocks;
}

// The blocks whose colons stand in more than one column, for the failure message.
std::string misaligned(const QString &paper, const QStringList &entries)
{
    // Stays empty when every block is aligned, so the caller can concatenate the results of all
    // papers and test for empty once.
    std::string out;
    for (const QList<Labelled> &b : labelBlocks(entries)) {
        // Each colon is compared with the block's first one. A block of lines at columns 10, 10
        // and 12 is reported whole.
        bool same = true;
        for (const Labelled &l : b)
            same = same && l.colon == b.first().colon;
        if (same)
            continue;
        out += paper.toStdString() + ":\n";
        for (const Labelled &l : b)
            out += "  [" + std::to_string(l.colon) + "] " + l.line.toStdString() + "\n";
    }
    return out;
}

// Builds each paper from the demo store's real language files and fills the shop fields, so the
// header blocks have labelled lines to compare.
struct PaperColumnsTest : ReceiptFixture
{
    PaperColumnsTest()
    {
        // The demo language files are copied into the test folder before any language is loaded.
        for (const char *file : {"KOREAN.ini", "ENGLISH.ini"}) {
            QFile f(kioskSourceDir() + QStringLiteral("/demo/") + QLatin1String(file));
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file;
            folder.write(QLatin1String(file), f.readAll());
        }
        // The shop name, telephone, registration number and owner fill the shop block at the top
        // of the receipt.
        TSettings &s = settings();
        s.GmzName = u("한울분식");
        s.TelNo = QStringLiteral("02-123-4567");
        s.gsNo = QStringLiteral("123-45-67890");
        s.gBoss = u("김철수");
        // every labelled line the receipt can carry: bill and order numbers, the table
        s.useRecPrn3 = true;
        s.RecOrdNoPrn = true;
        kioskSettings().useTableNoSel = true;
        kioskSettings().TableDspName = u("테이블");
    }
    // Keeps the customer's choice and the loaded language texts in step: 1 is English, 0 is
    // Korean.
    void language(bool english)
    {
        testCustomer().choose(english ? 1 : 0);
        LoadLanguage(english ? 1 : 0, 0);
    }
    // The stored order of a 4,500-won burger, paid as `pay` sets it.
    ReceiptInput sale(const std::function<void(TORDER_REC_AMT &)> &pay)
    {
        cart->model.clear();
        cart->model.addItem(1, 1, 1);
        cart->GetTotal();
        rec.clear();
        TORDER_REC_AMT &r = rec;
        r.ORDNO = 12;
        r.BILLNO = QStringLiteral("20261214010001");
        // Net 4,091 plus VAT 409 gives the 4,500 paid.
        r.PAY_AMT = r.ACCEPT_AMT = 4500;
        r.NET = 4091;
        r.VAT = 409;
        pay(r);
        ReceiptInput in;
        // The input takes a copy of the order after `pay` has filled it in.
        in.rec = r;
        in.cat = &catalogue();
        in.lines = cart->model.lines();
        in.totalQty = 1;
        in.tableNo = 5;
        in.now = Clock::now();
        // The approval fields are written on the input's copy, not on the fixture's stored order.
        in.rec.VorlaAppr.POINTAMT = QStringLiteral("1,000");
        in.rec.VorlaAppr.COUPONAMT = QStringLiteral("500");
        in.rec.VorlaAppr.APPRAMT = QStringLiteral("3000");
        in.rec.VorlaAppr.APPROVALCOMPANY = u("Vorla페이");
        in.rec.VorlaAppr.MERCHANTKEY = QStringLiteral("M123456");
        in.rec.VorlaAppr.BuyCompanyName = u("국민카드");
        in.rec.VorlaAppr.MERCHANTNM = u("한울분식");
        return in;
    }
};

} // namespace

// Both languages are tried against every paper. Misaligned blocks are gathered into one text and
// checked once at the end, so a failure lists every bad block at the same time.
TEST_F(PaperColumnsTest, EveryLabelBlockOfEveryPaperHasItsColonsInOneColumn)
{
    // The four ways the receipt is paid, each filling the fields its own payment block reads.
    const std::pair<const char *, std::function<void(TORDER_REC_AMT &)>> payments[] = {
        {"cash with change and a cash receipt",
         [](TORDER_REC_AMT &r) {
             cashPaid(r, 4500, 10000);
             r.CASHSEQ = 7;
             r.CARD_NAME = u("소비자소득공제");
             r.CARD_NO = QStringLiteral("01012345678");
             r.CASH_APPR_NO = QStringLiteral("123456789");
             r.CARD_DATE = QStringLiteral("20261214123400");
         }},
        {"card",
         [](TORDER_REC_AMT &r) {
             r.CARD_AMT = 4500;
             r.CARD_APPR_NO = QStringLiteral("30012345");
             r.CARD_NO = QStringLiteral("9410-1234-5678-3456");
             r.CARD_NAME = u("신한카드");
             r.MONTHDIV = QStringLiteral("03");
             r.CARD_DATE = QStringLiteral("20261214123400");
         }},
        {"Vorla",
         [](TORDER_REC_AMT &r) {
             r.VORLA = true;
             r.CARD_AMT = 4500;
             r.CARD_APPR_AMT = QStringLiteral("3000");
             r.CARD_APPR_NO = QStringLiteral("V0001");
             r.CARD_NO = QStringLiteral("5310-****-****-1234");
             r.MONTHDIV = QStringLiteral("00");
             r.CARD_DATE = QStringLiteral("20261214123401");
         }},
        {"points",
         [](TORDER_REC_AMT &r) {
             cashPaid(r, 3500, 3500);
             r.POINT_APPRAMT = 1000;
             r.MEM_NO = QStringLiteral("01012345678");
             r.POINT_SEQ_NO = QStringLiteral("P123");
             r.fJANAK = QStringLiteral("2,500");
         }},
    };

    std::string found;
    for (bool english : {false, true}) {
        language(english);
        const QString in = english ? QStringLiteral(" (English)") : QStringLiteral(" (Korean)");
        for (const auto &[name, pay] : payments) {
            const ReceiptPrintout p =
                buildReceipt(sale(pay), english ? ReceiptLanguage::English : ReceiptLanguage::Korean);
            // A receipt with no labelled block would pass the alignment check without any
            // checking, so that case stops the test.
            ASSERT_FALSE(labelBlocks(p.receipt).isEmpty()) << name;
            found += misaligned(QStringLiteral("receipt, ") + QLatin1String(name) + in, p.receipt);
        }

        // The change voucher is built from the stored order alone. It is cleared and refilled, and
        // both voucher forms are checked.
        rec.clear();
        TORDER_REC_AMT &r = rec;
        r.CASH_BARCODE = QStringLiteral("2612141234561");
        r.PAY_AMT = 4500;
        r.RECV_AMT = 10000;
        r.REQ_AMT = 5500;
        r.RES_AMT = 3000;
        r.BILLNO = QStringLiteral("20261214010001");
        for (VoucherForm form : {VoucherForm::Full, VoucherForm::Reduced})
            found += misaligned(QStringLiteral("change voucher") + in, buildCashReturnReceipt(r, form, english));

        RefundVoucher v;
        v.claimNo = QStringLiteral("2612141234562");
        v.billNo = QStringLiteral("20261214010001");
        v.refund = v.refundAgain = 4500;
        v.paidOut = 1500;
        v.unpaid = 3000;
        const QStringList refund = buildRefundVoucher(v);
        // The refund voucher is expected to hold exactly one labelled block.
        ASSERT_EQ(labelBlocks(refund).size(), 1);
        found += misaligned(QStringLiteral("refund voucher") + in, refund);

        // The reprint from the sales screen uses a sale row and its detail, not the stored order.
        SaleRow row;
        row.billNo = QStringLiteral("240630-01-0007");
        row.total = 4500;
        row.cash = 4500;
        row.vat = 409;
        row.acceptAmt = 4500;
        row.recvAmt = 10000;
        row.sendAmt = -5500;
        row.otime = QStringLiteral("20240630101507");
        SaleDetail d;
        SaleItemLine item;
        item.name = u("불고기버거");
        item.qty = QStringLiteral("1");
        item.danga = item.amount = 4500;
        d.items = {item};
        d.payments = {{u("현금영수증"), u("승인"), QStringLiteral("CASH")},
                      {u("승인번호"), QStringLiteral("123456789"), QStringLiteral("CASH")}};
        found += misaligned(QStringLiteral("receipt printed again") + in, salereceipt::receiptLines(row, d, english));
        // The second reprint swaps the payment lines for the points fields.
        d.payments.clear();
        d.POINT_APPR_AMT = QStringLiteral("1000");
        d.POINT_APPR_GB = QStringLiteral("02");
        d.MEM_NO = QStringLiteral("01012345678");
        d.POINT_SEQ_NO = QStringLiteral("P123");
        d.fJANAK = QStringLiteral("2500");
        found += misaligned(QStringLiteral("receipt with points printed again") + in,
                            salereceipt::receiptLines(row, d, english));

        // `r` is still the reference to the stored order bound above, so it fills the freshly
        // cleared order.
        rec.clear();
        r.BILLNO = QStringLiteral("20261214010002");
        r.ORDNO = 13;
        r.PAY_AMT = r.ACCEPT_AMT = r.CARD_AMT = 4500;
        r.NET = 4091;
        r.VAT = 409;
        TRec &appr = r.VorlaAppr;
        appr.APPROVALCOMPANY = u("비씨카드");
        appr.CARDNO = QStringLiteral("941012******1234");
        appr.INSTALLMENT = QStringLiteral("00");
        appr.APPROVAL_NO = QStringLiteral("30012345");
        appr.APPROVAL_TIME = QStringLiteral("20240630111459");
        prepay::ItemRow pre;
        pre.name = u("불고기버거");
        pre.qty = 1;
        pre.amount = pre.danga = 4500;
        found += misaligned(QStringLiteral("pre-order receipt") + in,
                            prepay::buildPreorderReceipt(r, {pre}, Clock::now(), english).receipt);

        // The opening printout gets four count and amount rows.
        mngprint::OpeningPrint opening;
        opening.title = english ? QStringLiteral("Opening") : u("개점");
        opening.dateText = QStringLiteral("2026/12/14");
        opening.timeText = QStringLiteral("2026/12/14 09:00:00");
        opening.totalAmount = QStringLiteral("60,000");
        // All four rows carry equal texts, so only the labels can move a colon.
        for (int i = 0; i < 4; ++i) {
            opening.countText[i] = QStringLiteral("10");
            opening.amountText[i] = QStringLiteral("15,000");
        }
        opening.printedAt = Clock::now();
        const QStringList openingLines = mngprint::openingPrintout(opening);
        EXPECT_FALSE(labelBlocks(openingLines).isEmpty());
        found += misaligned(QStringLiteral("opening printout") + in, openingLines);

        // The close report fills its four-row tables and its three-row out and deposit tables.
        mngprint::CloseReport close;
        close.title = english ? QStringLiteral("Close") : u("마감");
        close.saleOrigin = QStringLiteral("2026/12/14");
        close.readyTime = QStringLiteral("2026/12/14 09:00:00");
        close.closeTime = QStringLiteral("2026/12/14 22:00:00");
        close.saleCnt = QStringLiteral("3");
        close.saleTotal = close.saleAmt = close.cash = QStringLiteral("13,500");
        close.banpumCnt = QStringLiteral("0");
        close.banpum = close.credit = close.etc = QStringLiteral("0");
        close.readyTotal = close.inTotal = close.outTotal = close.countedChangeTotal = QStringLiteral("60,000");
        for (int i = 0; i < 4; ++i) {
            close.readyQ[i] = close.inQ[i] = close.changeQ[i] = QStringLiteral("10");
            close.readyA[i] = close.inA[i] = close.changeA[i] = QStringLiteral("15,000");
        }
        for (int i = 0; i < 3; ++i) {
            close.outQ[i] = close.depositQ[i] = QStringLiteral("1");
            close.outA[i] = close.depositA[i] = QStringLiteral("5,000");
        }
        close.countedDepositTotal = close.computedCash = close.actualCash = QStringLiteral("13,500");
        close.overShort = QStringLiteral("0");
        close.printedAt = Clock::now();
        const QStringList closeLines = mngprint::closeReport(close);
        EXPECT_FALSE(labelBlocks(closeLines).isEmpty());
        found += misaligned(QStringLiteral("close report") + in, closeLines);
    }
    // `found` names every misaligned block of every paper in both languages.
    EXPECT_TRUE(found.empty()) << found;
}

// The points block of the customer receipt and of its reprint from the sales screen name each
// line alike, in either language: the label in front of each value.
TEST_F(PaperColumnsTest, ThePointsBlockHasTheSameWordsOnTheReceiptAndItsReprint)
{
    // Returns the trimmed text in front of the first " : " on the first line that ends with
    // `value`. When no such line exists it returns a text in parentheses, which the check below
    // catches by its leading '('.
    const auto labelOf = [](const QStringList &entries, const QString &value) {
        for (const QString &entry : entries)
            for (const QString &line : entry.split(QLatin1Char('\n')))
                if (line.endsWith(value) && line.contains(QStringLiteral(" : ")))
                    return line.left(line.indexOf(QStringLiteral(" : "))).trimmed();
        return QStringLiteral("(no line ends in ") + value + QLatin1Char(')');
    };
    for (bool english : {false, true}) {
        language(english);
        // The accepted amount of 3,500 is the 4,500 sale minus the 1,000 points.
        const ReceiptInput in = sale([](TORDER_REC_AMT &r) {
            cashPaid(r, 3500, 3500);
            r.POINT_APPRAMT = 1000;
            r.ACCEPT_AMT = 3500;
            r.MEM_NO = QStringLiteral("01012345678");
            r.POINT_SEQ_NO = QStringLiteral("P123");
            r.fJANAK = QStringLiteral("2,500");
        });
        const QStringList receipt =
            buildReceipt(in, english ? ReceiptLanguage::English : ReceiptLanguage::Korean).receipt;
        SaleRow row;
        row.billNo = QStringLiteral("240630-01-0007");
        row.total = 4500;
        row.cash = row.acceptAmt = 3500;
        row.vat = 409;
        SaleDetail d;
        d.POINT_APPR_AMT = QStringLiteral("1000");
        d.POINT_APPR_GB = QStringLiteral("02");
        d.MEM_NO = QStringLiteral("01012345678");
        d.POINT_SEQ_NO = QStringLiteral("P123");
        d.fJANAK = QStringLiteral("2500");
        // The reprint is given "1000" and "2500" without separators, so matching "1,000" and
        // "2,500" needs it to format them the way the receipt does.
        const QStringList reprint = salereceipt::receiptLines(row, d, english);
        for (const char *value : {"1,000", "01012345678", "P123", "2,500"}) {
            const QString label = labelOf(receipt, QLatin1String(value));
            // Makes sure the value was found on the receipt before its label is compared with the
            // reprint's.
            EXPECT_FALSE(label.startsWith(QLatin1Char('('))) << label.toStdString();
            EXPECT_EQ(labelOf(reprint, QLatin1String(value)).toStdString(), label.toStdString())
                << value << (english ? " in English" : " in Korean");
        }
    }
}
