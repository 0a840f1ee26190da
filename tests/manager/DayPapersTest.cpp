// Every paper of one business day, in Korean and in English, against the paper's width:
// a line that passes the columns wraps on paper and scatters what it lines up.
#include "ManagerFixture.h"
#include "printing/ReceiptFixture.h"
#include "support/TestPaths.h"

#include "core/runtime/Cp949.h"
#include "core/settings/KioskSettings.h"
#include "printing/ManagerPrintout.h"
#include "printing/SaleReprintReceipt.h"
#include "printing/SaleReprintTickets.h"
#include "printing/PreorderPrint.h"
#include "printing/CashReturnReceipt.h"
#include "printing/ReceiptRules.h"
#include "printing/KitchenTickets.h"
#include "printing/ReceiptBuilder.h"
#include "printing/TicketText.h"
#include "payment/vorla/VorlaApproval.h"

#include <QFile>
#include <QMap>
#include <gtest/gtest.h>

namespace {

// One printed line: its text and the columns it takes on paper.
struct PaperLine
{
    QString text;
    int columns = 0;
};

// The bytes a printout is sent as: a line list gets a line feed after every entry that holds
// no ESC, FS, GS or LF (the receipt printer's rule); a text goes as it stands.
QByteArray sentBytes(const QStringList &entries)
{
    // Each entry is encoded to CP949 on its own. A line feed is added only to plain entries; an
    // entry holding a command or its own LF is sent as it is.
    QByteArray out;
    for (const QString &e : entries) {
        out += cp949::encode(e);
        // The checks are ESC (0x1b), FS (0x1c), GS (0x1d) and LF.
        const bool control = e.contains(QChar(0x1b)) || e.contains(QChar(0x1c)) || e.contains(QChar(0x1d))
                             || e.contains(QLatin1Char('\n'));
        if (!control)
            out += '\n';
    }
    return out;
}

// The lines of ESC/POS bytes as a printer lays them out: printable bytes times the width
// factor of the character size in force (GS ! n: (n >> 4) + 1; ESC ! n: 2 with bit 0x20),
// a line ending at LF. Commands and their parameters take no column; a barcode's data runs
// to its NUL.
QList<PaperLine> paperLines(const QByteArray &bytes)
{
    // Walks the bytes once, keeping the current line's raw bytes and its column count. A line is
    // closed at LF and decoded to text.
    QList<PaperLine> lines;
    QByteArray text;
    int columns = 0;
    // The width factor persists across lines until a size command or ESC @ changes it.
    int factor = 1;
    auto end = [&] {
        lines.append({cp949::decode(text), columns});
        text.clear();
        columns = 0;
    };
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = quint8(bytes.at(i));
        // Past the end, `next` yields 0, so a command cut short reads its parameter as 0.
        const auto next = [&](qsizetype k) { return i + k < bytes.size() ? quint8(bytes.at(i + k)) : 0; };
        if (c == '\n') {
            end();
        } else if (c == 0x1b) {
            const quint8 cmd = next(1);
            if (cmd == '@') {
                factor = 1;
                i += 1;
            } else if (cmd == '!') {
                // ESC ! n doubles the width only when bit 0x20 is set. For example, n = 0x30 gives
                // 2 and n = 0x10 gives 1.
                factor = next(2) & 0x20 ? 2 : 1;
                i += 2;
            } else if (cmd == 'i' || cmd == 'm') {
                // ESC i and ESC m take no parameter, so only the command byte is skipped.
                i += 1;
            } else {
                // Any other ESC command is taken to carry exactly one parameter byte.
                i += 2; // ESC a n, ESC d n, ESC E n...
            }
        } else if (c == 0x1d) {
            const quint8 cmd = next(1);
            if (cmd == '!') {
                // The GS ! width is the high nibble plus one: 0x11 gives 2 and 0x00 gives 1.
                factor = ((next(2) >> 4) & 7) + 1;
                i += 2;
            } else if (cmd == 'k') {
                // GS k: the command and the barcode type are skipped, then the loop runs to the
                // byte before the NUL. The final step lands on the NUL, so the barcode data counts
                // no columns.
                i += 2;
                while (i + 1 < bytes.size() && bytes.at(i + 1) != '\0')
                    ++i;
                ++i;
            } else if (cmd == 'V') {
                // GS V with m of 65 or more carries one extra feed byte, so four bytes are skipped
                // in all instead of three.
                i += next(2) >= 65 ? 3 : 2;
            } else {
                i += 2; // GS h n, GS w n, GS H n...
            }
        } else if (c == 0x1c) {
            // FS p n m is four bytes. Any other FS command is skipped as two.
            i += next(1) == 'p' ? 3 : 1; // FS p n m: a stored logo
        } else if (c >= 0x20 && c != 0x7f) {
            text += char(c);
            columns += factor;
        }
    }
    // A last line with text but no closing LF is still reported. A trailing run of commands only
    // adds no line.
    if (!text.isEmpty())
        end();
    return lines;
}

// Lists every line wider than `limit` as "name: N columns: [text]". An empty result means the
// paper fits.
std::string overflowing(const QString &name, const QByteArray &bytes, int limit)
{
    std::string out;
    for (const PaperLine &l : paperLines(bytes))
        if (l.columns > limit)
            out += name.toStdString() + ": " + std::to_string(l.columns) + " columns: [" + l.text.toStdString() + "]\n";
    return out;
}

// Reads a file from the source tree's demo folder. It returns an empty text when the file cannot
// be opened.
QString demoFile(const char *name)
{
    QFile f(kioskSourceDir() + QStringLiteral("/demo/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct DayPapers
    : ::testing::TestWithParam<int>
    , ManagerFixture
{
    // The language files are written before LoadLanguage so it can read them. Parameter 0 is
    // Korean and 1 is English.
    DayPapers()
    {
        folder.write("KOREAN.ini", demoFile("KOREAN.ini").toUtf8());
        folder.write("ENGLISH.ini", demoFile("ENGLISH.ini").toUtf8());
        language = GetParam();
        LoadLanguage(language, 0);
        kioskSettings().DEFAULT_LANGUAGE = language;
        TSettings &s = settings();
        // These Korean shop details reappear as data in EnglishDayPapers' expected lines.
        s.GmzName = u("김밥천국 강남역점");
        s.gsNo = u("123-45-67890");
        s.gBoss = u("홍길동");
        s.TelNo = u("02-1234-5678");
        s.gAddr1 = u("서울 강남구 테헤란로 123");
        s.RecDangaPrn = true;
        s.useRecPrn3 = s.useRecPrn6 = s.RecOrdNoPrn = true;
        s.REcBarcodePrn = true;
        s.ggRecBigo = true;
        s.r_Bigo[1] = u("교환·환불은 영수증을 지참하세요");
        s.kitAmountPrn = true;
        s.CurPosNO = u("01");
        catalogue().resetAll();
        receipttest::fillCatalogue(catalogue());
        for (int i = 1; i <= 4; ++i)
            catalogue().menuKIT[1][i] = QStringLiteral("1");
        catalogue().menuKIT[2][1] = QStringLiteral("2");
    }
    // Clears the catalogue and the default language so the next test starts from defaults.
    ~DayPapers() override
    {
        catalogue().resetAll();
        kioskSettings().DEFAULT_LANGUAGE = 0;
    }

    std::vector<CartLine> cart() const
    {
        std::vector<CartLine> lines;
        CartLine a;
        // A quantity of 12 fills a two-digit quantity column next to the longest item name.
        a.Tag = 1004; // the longest name of the menu
        a.qty = 12;
        a.price = 9000;
        lines.push_back(a);
        CartLine b;
        b.Tag = 2001;
        b.qty = 1;
        b.price = 1000;
        lines.push_back(b);
        return lines;
    }
    // The figures are seven digits wide to fill the amount columns. NET 1,121,818 + VAT 112,182 =
    // 1,234,000. Received 1,250,000 − 1,234,000 leaves the 16,000 change, which is stored negative
    // in SEND_AMT.
    static TORDER_REC_AMT order()
    {
        TORDER_REC_AMT o;
        o.BILLNO = QStringLiteral("261214-01-0042");
        o.ORDNO = 42;
        o.PAY_AMT = o.ACCEPT_AMT = 1234000;
        o.NET = 1121818;
        o.VAT = 112182;
        o.NONET = 1000;
        o.CASH_AMT = 1234000;
        o.RECV_AMT = 1250000;
        o.SEND_AMT = -16000;
        o.REQ_AMT = 16000;
        o.RES_AMT = 15000;
        o.CASH_BARCODE = QStringLiteral("2612141234561");
        o.CASHSEQ = 3;
        o.CARD_NAME = u("소비자소득공제");
        o.CARD_NO = QStringLiteral("01012345678");
        o.CASH_APPR_NO = QStringLiteral("123456789");
        o.CARD_DATE = QStringLiteral("20261214123456");
        o.POINT_APPRAMT = 12000;
        o.MEM_NO = QStringLiteral("G0000004242");
        o.POINT_SEQ_NO = QStringLiteral("TX20261214000000055");
        o.fJANAK = QStringLiteral("1,234,567");
        return o;
    }
    // This is the cash order with every cash figure zeroed and the same total moved to the card
    // fields. `vorla` selects the Vorla approval layout.
    static TORDER_REC_AMT cardOrder(bool vorla)
    {
        TORDER_REC_AMT o = order();
        o.CASH_AMT = o.RECV_AMT = o.SEND_AMT = o.REQ_AMT = o.RES_AMT = 0;
        o.CASHSEQ = 0;
        o.CARD_AMT = 1234000;
        o.CARD_APPR_AMT = QStringLiteral("1234000");
        o.CARD_NO = QStringLiteral("9410-1234-5678-5678");
        o.CARD_NAME = u("국민카드");
        o.CARD_APPR_NO = QStringLiteral("30012345");
        o.MONTHDIV = u("일시불");
        o.VORLA = vorla;
        return o;
    }
    SaleRow saleRow(bool cancellation) const
    {
        SaleRow r;
        // Cancellation negates every amount and drops the tendered and change figures. For
        // example, 12 × 9,000 = 108,000 becomes −12 and −108,000.
        const qint64 sign = cancellation ? -1 : 1;
        r.billNo = QStringLiteral("261214-01-0042");
        r.total = sign * 1234000;
        r.cash = sign * 1234000;
        r.recvAmt = cancellation ? 0 : 1250000;
        r.sendAmt = cancellation ? 0 : -16000;
        r.vat = double(sign * 112182);
        r.otime = QStringLiteral("20261214123456");
        r.tableNo = 42;
        return r;
    }
    SaleDetail saleDetail(bool cancellation) const
    {
        SaleDetail d;
        const qint64 sign = cancellation ? -1 : 1;
        SaleItemLine l;
        l.name = u("A불고기버거세트메뉴추가");
        l.qty = QString::number(sign * 12);
        l.danga = 9000;
        l.amount = sign * 108000;
        l.stockCode = QStringLiteral("10004");
        l.kitPrn = QStringLiteral("1");
        d.items << l;
        // the captions as the sales list gives them: the shown language's common messages
        const auto &msg = lang().sMSG_ARRAY_COMMON;
        d.payments << SalePaymentLine{msg[56], msg[76], QStringLiteral("CASH")}
                   << SalePaymentLine{msg[67], QStringLiteral("*******5678"), QStringLiteral("CASH")};
        d.iNoNEt = sign * 1000;
        d.MEM_NO = QStringLiteral("G0000004242");
        d.POINT_SEQ_NO = QStringLiteral("TX20261214000000055");
        d.POINT_APPR_AMT = QString::number(sign * 12000);
        d.POINT_APPR_GB = QStringLiteral("02");
        d.fJANAK = QStringLiteral("1234567");
        return d;
    }

    // Every paper of the day as the printer gets it.
    QList<std::pair<QString, QByteArray>> papers() const
    {
        QList<std::pair<QString, QByteArray>> out;
        const ReceiptLanguage receiptLanguage = language == 1 ? ReceiptLanguage::English : ReceiptLanguage::Korean;

        mngprint::OpeningPrint open;
        open.title = lang().sDSP_ARRAY_LABEL[11];
        open.dateText = QStringLiteral("2026/12/14");
        open.timeText = QStringLiteral("2026/12/14 09:00:00");
        open.totalAmount = QStringLiteral("1,234,500");
        // Four denomination rows, with counts up to 999 and amounts up to seven digits.
        const char *counts[4] = {"200", "150", "300", "999"};
        const char *amounts[4] = {"1,000,000", "150,000", "150,000", "99,900"};
        for (int i = 0; i < 4; ++i) {
            open.countText[i] = QString::fromLatin1(counts[i]);
            open.amountText[i] = QString::fromLatin1(amounts[i]);
        }
        open.printedAt = QDateTime(QDate(2026, 12, 14), QTime(9, 0));
        out.append({u("opening"), sentBytes(mngprint::openingPrintout(open))});

        // This yields three receipts: cash, card and card with Vorla. Vorla without a card is
        // skipped.
        for (bool card : {false, true})
            for (bool vorla : {false, true}) {
                if (vorla && !card)
                    continue;
                ReceiptInput in;
                in.rec = card ? cardOrder(vorla) : order();
                in.lines = cart();
                in.now = QDateTime(QDate(2026, 12, 14), QTime(12, 34, 56));
                in.rec.VorlaAppr.POINTAMT = QStringLiteral("1,000");
                in.rec.VorlaAppr.APPRAMT = QStringLiteral("1,233,000");
                in.rec.VorlaAppr.APPROVALCOMPANY = u("국민카드");
                in.rec.VorlaAppr.MERCHANTKEY = QStringLiteral("00123456789");
                in.rec.VorlaAppr.BuyCompanyName = u("국민카드");
                in.rec.VorlaAppr.MERCHANTNM = u("김밥천국 강남역점");
                const QString name = card ? (vorla ? u("receipt, Vorla") : u("receipt, card")) : u("receipt, cash");
                out.append({name, sentBytes(buildReceipt(in, receiptLanguage).receipt)});
            }
        const TORDER_REC_AMT cash = order();
        // `language == 1` selects the English form of both change vouchers.
        out.append({u("change voucher"), sentBytes(buildCashReturnReceipt(cash, VoucherForm::Full, language == 1))});
        out.append({u("change voucher, reduced"),
                    sentBytes(buildCashReturnReceipt(cash, VoucherForm::Reduced, language == 1))});
        RefundVoucher refund;
        refund.claimNo = QStringLiteral("2612141234561");
        refund.billNo = QStringLiteral("261214-01-0042");
        // 1,219,000 paid out plus 15,000 unpaid makes up the 1,234,000 refund.
        refund.refund = refund.refundAgain = 1234000;
        refund.paidOut = 1219000;
        refund.unpaid = 15000;
        out.append({u("refund voucher"), sentBytes(buildRefundVoucher(refund))});

        // There is one ticket per kitchen printer the set reports. Tickets are already finished
        // text, so they are encoded without sentBytes' line-feed rule.
        const KitchenTicketSet kitchen = buildKitchenTickets(cash, cart(), 7, TicketUse::Kitchen);
        for (int p : kitchen.printers())
            out.append({u("kitchen ticket %1").arg(p), cp949::encode(kitchen.completed(p))});
        const KitchenTicketSet orderCopy = buildKitchenTickets(cash, cart(), 7, TicketUse::OrderTicket);
        for (int p : orderCopy.printers())
            out.append({u("order ticket %1").arg(p), cp949::encode(orderCopy.orderTicketText(p))});
        for (const MealTicket &t : buildMealTickets(cash, cart(), false))
            out.append({u("meal ticket"), cp949::encode(t.text)});

        // For the sale and then its cancellation: the reprinted receipt, its order or cancel
        // tickets, and its meal tickets.
        for (bool cancellation : {false, true}) {
            const SaleRow row = saleRow(cancellation);
            const SaleDetail detail = saleDetail(cancellation);
            const QString what = cancellation ? u("cancellation ") : QString();
            out.append({what + u("reprint"), sentBytes(salereceipt::receiptJob(
                                                 salereceipt::receiptLines(row, detail, language == 1), detail))});
            for (const saletickets::KitchenTicket &t :
                 cancellation ? saletickets::cancelTickets(row, detail) : saletickets::orderTickets(row, detail))
                out.append({what + u("reprinted ticket"), cp949::encode(t.text)});
            out.append({what + u("reprinted meal tickets"), cp949::encode(saletickets::mealTickets(row, detail))});
        }

        {
            // a Vorla sale reprinted, and its cancellation
            for (bool cancellation : {false, true}) {
                SaleRow row = saleRow(cancellation);
                // The total moves from cash to credit, and the tendered and change figures are
                // zeroed, so only the Vorla approval describes the payment.
                std::swap(row.cash, row.credit);
                row.recvAmt = row.sendAmt = 0;
                SaleDetail detail = saleDetail(cancellation);
                // Payment lines are cleared and Vorla_GB is set, so the reprint shows the Vorla
                // approval block.
                detail.payments.clear();
                detail.Vorla_GB = true;
                // A cancellation prefixes a minus to each Vorla amount text, for example
                // "-1234000".
                const QString sign = cancellation ? QStringLiteral("-") : QString();
                detail.VorlaAppr.TOTALAMT = sign + QStringLiteral("1234000");
                detail.VorlaAppr.POINTAMT = sign + QStringLiteral("1000");
                detail.VorlaAppr.APPRAMT = sign + QStringLiteral("1233000");
                detail.VorlaAppr.APPROVALCOMPANY = detail.VorlaAppr.BuyCompanyName = u("국민카드");
                detail.VorlaAppr.CARDNO = QStringLiteral("9410123456785678");
                detail.VorlaAppr.INSTALLMENT = QStringLiteral("00");
                detail.VorlaAppr.APPROVAL_NO = QStringLiteral("30012345");
                detail.VorlaAppr.APPROVAL_TIME = QStringLiteral("20261214123456");
                detail.VorlaAppr.MERCHANTKEY = QStringLiteral("00123456789");
                detail.VorlaAppr.MERCHANTNM = u("김밥천국 강남역점");
                out.append({(cancellation ? u("cancellation ") : QString()) + u("reprint, Vorla"),
                            sentBytes(salereceipt::receiptJob(salereceipt::receiptLines(row, detail, language == 1),
                                                              detail))});
            }
        }

        // One pre-order line: 12 × 9,000 = 108,000, with the same long name as the reprint.
        std::vector<prepay::ItemRow> items(1);
        items[0].name = u("A불고기버거세트메뉴추가");
        items[0].qty = 12;
        items[0].danga = 9000;
        items[0].amount = 108000;
        items[0].stockCode = QStringLiteral("10004");
        items[0].kitPrn = QStringLiteral("1");
        out.append(
            {u("pre-order receipt"),
             sentBytes(prepay::buildPreorderReceipt(cardOrder(false), items,
                                                    QDateTime(QDate(2026, 12, 14), QTime(12, 40, 1)), language == 1)
                           .receipt)});
        out.append({u("pre-order tickets"), cp949::encode(prepay::buildPreorderTickets(cash, items).text)});

        out.append({u("close report"), sentBytes(mngprint::closeReport(closeReport()))});
        return out;
    }

    // Every figure is given a wide value: four denomination rows at 6,170,000 and three
    // out/deposit rows at 9,990,000, so the longest amounts meet the widest captions.
    static mngprint::CloseReport closeReport()
    {
        mngprint::CloseReport r;
        r.title = lang().sDSP_ARRAY_LABEL[13];
        r.saleOrigin = QStringLiteral("2026/12/14");
        r.readyTime = QStringLiteral("2026/12/14 09:00:00");
        r.closeTime = QStringLiteral("2026/12/14 22:00:00");
        r.saleCnt = QStringLiteral("1,234");
        r.saleTotal = r.saleAmt = QStringLiteral("12,345,000");
        r.banpumCnt = QStringLiteral("12");
        r.banpum = QStringLiteral("-123,000");
        r.cash = QStringLiteral("2,345,000");
        r.credit = QStringLiteral("9,999,000");
        r.etc = QStringLiteral("1,000");
        r.readyTotal = r.inTotal = r.outTotal = r.computedCash = QStringLiteral("1,234,500");
        r.countedChangeTotal = r.countedDepositTotal = r.actualCash = QStringLiteral("1,234,500");
        r.overShort = QStringLiteral("-10,000");
        for (int i = 0; i < 4; ++i) {
            r.readyQ[i] = r.inQ[i] = r.changeQ[i] = QStringLiteral("1,234");
            r.readyA[i] = r.inA[i] = r.changeA[i] = QStringLiteral("6,170,000");
        }
        for (int i = 0; i < 3; ++i) {
            r.outQ[i] = r.depositQ[i] = QStringLiteral("999");
            r.outA[i] = r.depositA[i] = QStringLiteral("9,990,000");
        }
        r.printedAt = QDateTime(QDate(2026, 12, 14), QTime(22, 0, 1));
        return r;
    }

    // Set from the test parameter in the constructor: 0 for Korean, 1 for English.
    int language = 0;
};

} // namespace

// The receipt and every paper beside it are laid out to RecColCnt + 2 columns (the rule
// line's width); none may pass it.
TEST_P(DayPapers, NoLinePassesThePaperWidth)
{
    // For example, a RecColCnt of 40 allows 42 columns per printed line.
    const int limit = settings().RecColCnt + 2;
    std::string faults;
    const auto all = papers();
    for (const auto &[name, bytes] : all) {
        // Every paper must yield at least one line, so an empty paper cannot pass the width check
        // unseen.
        EXPECT_FALSE(paperLines(bytes).isEmpty()) << name.toStdString();
        faults += overflowing(name, bytes, limit);
    }
    // Collecting every fault and comparing with "" makes one failure list all the overflowing
    // lines of all the papers.
    EXPECT_EQ(faults, "");
}

// The close report lines its figures up: every colon in one column, every amount ending in
// one column, whatever the width of the captions in the language of the day.
TEST_P(DayPapers, TheCloseReportLinesUpItsColonsAndAmounts)
{
    const QList<PaperLine> lines = paperLines(sentBytes(mngprint::closeReport(closeReport())));
    const QString unit = lang().sMSG_ARRAY_COMMON[29].trimmed();
    QSet<int> colons, ends;
    std::string shown;
    for (const PaperLine &l : lines) {
        shown += std::to_string(l.columns) + " [" + l.text.toStdString() + "]\n";
        // Only lines with " : " are aligned, and "<<" title lines are skipped. A colon's column is
        // measured from the caption on paper, so Hangul counts double.
        const int colon = int(l.text.indexOf(QStringLiteral(" : ")));
        if (colon < 0 || l.text.startsWith(QStringLiteral("<<")))
            continue;
        const int column = receipt::columns(l.text.left(colon));
        colons.insert(column);
        // Line ends are compared only on lines ending in the currency unit, the trimmed common
        // message 29 of the loaded language.
        if (l.text.endsWith(unit))
            ends.insert(l.columns);
    }
    // One distinct colon column and one distinct line end mean every figure lines up. On failure
    // the whole report is printed with its widths.
    EXPECT_EQ(colons.size(), 1) << shown;
    EXPECT_EQ(ends.size(), 1) << shown;
}

// Names the two instances Korean and English instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Languages, DayPapers, ::testing::Values(0, 1), [](const auto &info) {
    return info.param == 1 ? std::string("English") : std::string("Korean");
});

namespace {

// Checks the Hangul syllables (U+AC00–U+D7A3), Hangul Jamo (U+1100–U+11FF) and compatibility Jamo
// (U+3130–U+318F).
bool paperHasHangul(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0xac00 && u <= 0xd7a3) || (u >= 0x1100 && u <= 0x11ff) || (u >= 0x3130 && u <= 0x318f))
            return true;
    }
    return false;
}

// The lines of a printout that hold Korean, blanks at the end dropped.
QStringList koreanLines(const QByteArray &bytes)
{
    QStringList out;
    for (const PaperLine &l : paperLines(bytes))
        if (paperHasHangul(l.text)) {
            QString t = l.text;
            // Trailing blanks are trimmed so padding to the paper's width does not enter the
            // comparison.
            while (t.endsWith(QLatin1Char(' ')))
                t.chop(1);
            out << t;
        }
    return out;
}

// A separate suite, so this check runs only with the English parameter set at its instantiation.
struct EnglishDayPapers : DayPapers
{
};

} // namespace

// Staff and customers who work in English get papers in English: the only Korean left on them
// is data (the store's name, owner, address and remark, stored item names, the card
// network's issuer, acquirer and instalment words), never a label of ours.
TEST_P(EnglishDayPapers, CarryNoKoreanButTheirData)
{
    // The shop's name, registration number, owner, phone and address are printed as stored, one
    // per line.
    const QStringList shop = {u(" 김밥천국 강남역점"), u(" 123-45-67890  홍길동      T.02-1234-5678"),
                              u(" 서울 강남구 테헤란로 123")};
    // the reprint starts its phone with "T." and no blank
    const QStringList reprintShop = {u(" 김밥천국 강남역점"), u(" 123-45-67890  홍길동     T.02-1234-5678"),
                                     u(" 서울 강남구 테헤란로 123")};
    const QString remark = u(" 교환·환불은 영수증을 지참하세요");
    const QString cardKind = u(" CARD TYPE    : 국민카드");
    const QString months = u(" INSTALLMENT  : 일시불");
    // clang-format off
    const QMap<QString, QStringList> expected = {
        {u("opening"), {}},
        {u("receipt, cash"), shop + QStringList{remark}},
        {u("receipt, card"), shop + QStringList{cardKind, months, remark}},
        {u("receipt, Vorla"),
         shop + QStringList{u(" ISSUER       : 국민카드"), months, u(" ACQUIRER     : 국민카드"),
                            u(" MERCHANT     : 김밥천국 강남역점"), remark}},
        {u("reprint"), reprintShop + QStringList{u(" A불고기버거세트메    12   9,000   108,000"), remark}},
        {u("cancellation reprint"), reprintShop + QStringList{u(" A불고기버거세트메   -12   9,000  -108,000"), remark}},
        {u("reprint, Vorla"),
         reprintShop + QStringList{u(" A불고기버거세트메    12   9,000   108,000"), u(" ISSUER       : 국민카드"),
                                   u(" ACQUIRER     : 국민카드"), u(" MERCHANT     : 김밥천국 강남역점"), remark}},
        {u("cancellation reprint, Vorla"),
         reprintShop + QStringList{u(" A불고기버거세트메   -12   9,000  -108,000"), u(" ISSUER       : 국민카드"),
                                   u(" ACQUIRER     : 국민카드"), u(" MERCHANT     : 김밥천국 강남역점"), remark}},
        {u("pre-order receipt"),
         shop + QStringList{u(" A불고기버거세트메뉴    12   9,000   108,000"), cardKind, months, remark}},
        {u("change voucher"), {}},
        {u("change voucher, reduced"), {}},
        {u("refund voucher"), {}},
        {u("close report"), {}},
    };
    // clang-format on
    QMap<QString, QStringList> printed;
    // Only papers named in `expected` are compared, so the kitchen, order and meal tickets are not
    // checked here.
    for (const auto &[name, bytes] : papers())
        if (expected.contains(name))
            printed[name] = koreanLines(bytes);
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        // A paper missing from the printed set stops the test, so a renamed paper fails instead of
        // being silently skipped.
        ASSERT_TRUE(printed.contains(it.key())) << it.key().toStdString();
        // Both sides are joined with newlines, so a mismatch shows the two lists of lines whole.
        EXPECT_EQ(printed[it.key()].join(QLatin1Char('\n')).toStdString(),
                  it.value().join(QLatin1Char('\n')).toStdString())
            << it.key().toStdString();
    }
}

// English only: the Korean papers are meant to carry Korean labels.
INSTANTIATE_TEST_SUITE_P(English, EnglishDayPapers, ::testing::Values(1));
