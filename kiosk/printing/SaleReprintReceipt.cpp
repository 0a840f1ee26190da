/*
 * Rebuilds a listed sale's customer receipt from its stored row and detail. receiptLines runs a
 * one-shot Builder that walks the paper from top to bottom (title, shop, bill number, item table,
 * tax, totals, points, cash, card, sale time, remarks, cut) and appends everything to one
 * QStringList. receiptJob puts the printer start sequence, the optional logo and the Vorla banner
 * in front of those lines. sensitiveValues lists the values the log must mask. Labels come from
 * paper::words in the chosen language, and the layout from settings() as they stand when the
 * Builder is made.
 */
#include "printing/SaleReprintReceipt.h"

#include "printing/PaperWords.h"
#include "printing/ReceiptRules.h"
#include "core/text/Common.h"
#include "core/runtime/Cp949.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "cart/CartTotals.h"

namespace salereceipt {

namespace {

const QString kTimeMask = QStringLiteral("@@@@-@@-@@ @@:@@:@@");
const QString kColon = QStringLiteral(" : ");
constexpr int kNameBytes = 18; // the name column holds 18 bytes whatever the paper width

qint64 whole(const QString &text)
{
    return qint64(NoComma(text));
}

// The reprint's own layout: the customer receipt's rule, amounts indented by RecColCnt - 22
// blanks.
class Builder
{
public:
    // The row, detail, settings and messages are held by reference, so the Builder must not
    // outlive them; receiptLines creates it and builds within one expression.
    Builder(const SaleRow &row, const SaleDetail &detail, bool english)
        : r(row)
        , d(detail)
        , en(english)
        , s(settings())
        , msg(storeLang().sMSG_ARRAY_COMMON)
        , w(paper::words(english))
    {
        // base is used only to place the Vorla headings, e.g. RecColCnt 42 gives 22 dashes, so
        // half is 11. indent is 20 blanks at that width, with both clamped at zero for narrow
        // papers.
        base = QString(qMax(0, s.RecColCnt - 20), QLatin1Char('-'));
        indent = QString(qMax(0, s.RecColCnt - 22), QLatin1Char(' '));
        // One rule for the whole paper, as wide as the customer receipt's: two widths in
        // one printout read as a fault.
        shortRule = longRule = QString(qMax(0, s.RecColCnt + 2), QLatin1Char('-'));
    }

    QStringList build()
    {
        for (int i = 0; i < s.RecTopCnt; ++i)
            add(QString());
        if (s.useRecPrn1)
            add(GetCenterTitle(en ? msg[DSP_MSG_PRINT_RECEIPT_TITLE] : s.PrnTitle1, QStringLiteral("ftNormal")));
        if (s.useRecPrn2)
            shopBlock();
        add(QString());
        // The English label comes from the common messages; the Korean paper uses the fixed "S.No"
        // label.
        if (s.useRecPrn3)
            add(QLatin1Char(' ') + (en ? msg[DSP_MSG_PRINT_BILLNO] + QStringLiteral(" : ") : QStringLiteral("S.No  : "))
                + r.billNo);
        columnHeader();
        for (const SaleItemLine &item : d.items)
            itemLines(item);
        add(shortRule);
        taxLines();
        totalLines();
        pointLines();
        cashLines();
        cardLines();
        add(w.saleTime() + InMask(r.otime, kTimeMask));
        remarks();
        for (int i = 0; i < s.RecBotCnt; ++i)
            add(QStringLiteral(" "));
        add(kioskSettings().CUT_STRING);
        return out;
    }

private:
    void add(const QString &line) { out << line; }
    // indent + label + " : " + amount right-aligned in 11.
    void amountLine(const QString &label, qint64 value)
    {
        add(receipt::indentedWithin(indent, label + receipt::amount(value, 11)));
    }
    void shopBlock()
    {
        if (!s.GmzName.isEmpty())
            add(QLatin1Char(' ') + s.GmzName);
        // The phone number is padded to 13 characters so that what follows it on the wide layout
        // stays in place.
        const QString phone = s.TelNo.isEmpty() ? QString() : QStringLiteral("T.") + receipt::left(s.TelNo, 13);
        QString text = receipt::left(s.gsNo, 12) + QStringLiteral("  ") + receipt::left(s.gBoss, 6);
        // On papers of 40 columns or fewer the phone moves to its own line below the number and
        // owner.
        const bool narrow = s.RecColCnt <= 40;
        if (!narrow)
            text += QStringLiteral("  ") + phone;
        text = text.trimmed();
        // The line is printed only when the trimmed text takes more than two bytes, so shop fields
        // that are all blank leave no line.
        if (cp949::encode(text).size() > 2)
            add(QLatin1Char(' ') + text);
        if (narrow)
            add(phone);
        if (!s.gAddr1.isEmpty())
            add(QLatin1Char(' ') + s.gAddr1);
        if (!s.gAddr2.isEmpty())
            add(QLatin1Char(' ') + s.gAddr2);
    }

    void columnHeader()
    {
        // optRecType 2 prints no column header, only a blank line in its place.
        if (s.optRecType == 2) {
            add(QString());
            return;
        }
        add(shortRule);
        if (en) {
            // The English header has one layout with the price column and one without it; 13
            // blanks stand in for the price part when it is off.
            const QString tail = s.RecDangaPrn ? QStringLiteral("   ") + receipt::right(msg[DSP_MSG_PRINT_PRICE], 5)
                                                     + QStringLiteral("     ")
                                               : QString(13, QLatin1Char(' '));
            add(QLatin1Char(' ') + receipt::left(msg[DSP_MSG_PRINT_ITEM], 17)
                + receipt::right(msg[DSP_MSG_PRINT_QTY], 5) + tail + receipt::right(msg[DSP_MSG_PRINT_AMOUNT], 5));
        } else {
            add(QLatin1Char(' ') + receipt::left(QStringLiteral("상품명"), 17)
                + (s.RecDangaPrn ? QStringLiteral("수량   단가     금 액") : QStringLiteral("수량            금 액")));
        }
        add(shortRule);
    }

    void itemLines(const SaleItemLine &item)
    {
        const QString name = singleLineName(item.name).trimmed();
        const qint64 qty = whole(item.qty);
        const qint64 price = item.danga;
        // optRecType 1 recomputes the line amount from unit price times quantity; every other type
        // prints the stored amount.
        const qint64 amount = s.optRecType == 1 ? price * qty : item.amount;
        const QString priceCols = receipt::qty(qty) + QLatin1Char(' ') + receipt::amount(price, 7) + QLatin1Char(' ')
                                  + receipt::amount(amount, 9);
        if (s.RecMenu2Line) {
            add(QLatin1Char(' ') + receipt::left(name, s.RecColCnt - 1));
            add(QLatin1Char(' ') + receipt::left(item.stockCode, 18) + priceCols);
            return;
        }
        // A cut before a double-byte character keeps its trailing blank; any other is trimmed.
        const receipt::CutName cut = receipt::cutName(name, kNameBytes);
        // E.g. "a" followed by nine Korean characters (19 bytes) is cut after eight of them at 17
        // bytes, so splitAvoided is true. The field is then 20 - 8 = 12 characters, 20 columns on
        // paper.
        const bool splitAvoided = cut.bytes < kNameBytes && cp949::encode(name).size() > kNameBytes;
        const QString shown = splitAvoided ? cut.text : cut.text.trimmed();
        const QString field = receipt::left(shown, 20 - cut.doubleBytes);
        if (s.RecDangaPrn)
            add(QLatin1Char(' ') + field + priceCols);
        else
            add(QLatin1Char(' ') + field + receipt::qty(qty) + QString(7, QLatin1Char(' '))
                + receipt::amount(amount, 9));
    }

    void taxLines()
    {
        const qint64 vat = qint64(r.vat);
        // The block is left out when there is neither VAT nor a tax-free part. Net is derived as
        // total minus VAT minus the tax-free amount, e.g. 11,000 with VAT 1,000 prints 10,000 and
        // 1,000.
        if (vat == 0 && d.iNoNEt == 0)
            return;
        amountLine(w.net() + kColon, r.total - vat - d.iNoNEt);
        amountLine(w.vat() + kColon, vat);
        if (d.iNoNEt != 0)
            amountLine(w.noNet() + kColon, d.iNoNEt);
    }

    void totalLines()
    {
        // With a discount, the subtotal, the discount as a negative amount and the accepted amount
        // replace the single total line.
        if (r.saleAmt <= 0) {
            amountLine(w.total() + kColon, r.total);
            return;
        }
        amountLine(w.subtotal() + kColon, r.total);
        amountLine(w.discount() + kColon, -r.saleAmt);
        amountLine(w.accepted() + kColon, r.acceptAmt);
    }

    void pointLines()
    {
        const qint64 used = whole(d.POINT_APPR_AMT);
        if (used <= 0)
            return;
        add(longRule);
        // The block's labels are of one width: the colons in one column. The block's indent
        // gives way as far as its widest line (an English label, a long member or approval
        // number) needs to fit the paper, the same for every line of the block, so no line
        // moves its colon alone. What was paid stands with the totals, in their words.
        const QStringList block{w.pointKind() + kColon + w.pointUse(),
                                w.pointsUsed() + kColon + receipt::amount(used, 11),
                                w.pointMember() + kColon + d.MEM_NO, w.pointApproval() + kColon + d.POINT_SEQ_NO,
                                w.pointsLeft() + kColon + receipt::amount(whole(d.fJANAK), 11)};
        // The room starts at the normal indent and shrinks to what the widest line allows; e.g.
        // indent 20, 44 columns and a widest line of 30 give 14 blanks for every line.
        int room = int(indent.size());
        for (const QString &line : block)
            room = qMin(room, receipt::paperColumns() - receipt::columns(line));
        const QString at(qMax(0, room), QLatin1Char(' '));
        for (const QString &line : block)
            add(at + line);
        add(longRule);
        if (d.POINT_APPR_GB == QLatin1String("02"))
            amountLine(w.accepted() + kColon, r.acceptAmt);
    }

    // The rows of one kind stand one under the other: their captions padded to the widest in
    // print columns (a Korean character takes two), so that the colons line up.
    void paymentRows(const char *kind)
    {
        // E.g. the captions "카드" (4 columns) and "Card no" (7 columns) are both padded to 7
        // columns, so both colons fall in the same column.
        int width = 0;
        for (const SalePaymentLine &p : d.payments)
            if (p.kind == QLatin1String(kind))
                width = qMax(width, receipt::columns(p.caption));
        for (const SalePaymentLine &p : d.payments)
            if (p.kind == QLatin1String(kind))
                add(QLatin1Char(' ') + receipt::leftInColumns(p.caption, width) + QStringLiteral(" : ") + p.value);
    }

    void cashLines()
    {
        if (r.cash == 0)
            return;
        amountLine(w.cash() + kColon, r.cash);
        // A negative sendAmt is printed as change, turned positive, below the amount received.
        if (r.sendAmt < 0) {
            amountLine(w.received() + kColon, r.recvAmt);
            amountLine(w.change() + kColon, -r.sendAmt);
        }
        add(longRule);
        paymentRows("CASH");
        add(longRule);
    }

    void cardLines()
    {
        if (r.credit == 0)
            return;
        add(longRule);
        // A Vorla sale prints its stored approval block; any other sale prints its CREDIT payment
        // rows.
        if (d.Vorla_GB)
            vorlaLines();
        else
            paymentRows("CREDIT");
        add(longRule);
    }

    void vorlaLines()
    {
        const TRec &a = d.VorlaAppr;
        // A negative total amount marks a cancelled approval; this switches both headings and the
        // time label.
        const bool cancel = NoComma(a.TOTALAMT) < 0;
        // The headings are indented by the first half + 6 and the first half characters of indent,
        // e.g. 17 and 11 blanks at RecColCnt 42; on narrower papers left() stops at what indent
        // holds.
        const int half = int(base.size()) / 2;
        add(indent.left(half + 6) + w.vorlaHeading(cancel));
        const std::pair<QString, const QString *> amounts[] = {
            {w.vorlaPoint(), &a.POINTAMT}, {w.vorlaCoupon(), &a.COUPONAMT}, {w.vorlaCard(), &a.APPRAMT}};
        // Point, coupon and card amounts that are zero are left out.
        for (const auto &[caption, value] : amounts)
            if (const qint64 v = whole(*value); v != 0)
                add(caption + amountText(v));
        add(longRule);
        add(indent.left(half) + w.customerHeading(cancel));
        add(w.issuer() + a.APPROVALCOMPANY);
        // The card number is printed only through cardNumberText, so at most its first six and
        // last four positions show.
        add(w.cardNo() + receipt::cardNumberText(a.CARDNO));
        add(w.installment() + a.INSTALLMENT);
        add(w.approvalNo() + a.APPROVAL_NO);
        add((cancel ? w.cancelTime() : w.approvalTime()) + InMask(a.APPROVAL_TIME, kTimeMask));
        add(w.merchantNo() + a.MERCHANTKEY);
        add(w.acquirer() + a.BuyCompanyName); // the acquirer (VAN.RCVNAM)
        add(w.merchantName() + a.MERCHANTNM);
    }

    // Printed whatever ggRecBigo says, unlike the receipt's.
    void remarks() { out << receipt::remarkBlock(shortRule); }

    const SaleRow &r;
    const SaleDetail &d;
    const bool en;
    const TSettings &s;
    const decltype(TLanguage::sMSG_ARRAY_COMMON) &msg;
    const paper::Words w;
    QString base, indent, shortRule, longRule;
    QStringList out;
};

} // namespace

// The Builder is a temporary; build() is called once on it.
QStringList receiptLines(const SaleRow &row, const SaleDetail &detail, bool english)
{
    return Builder(row, detail, english).build();
}

// ESC @ comes first to reset the printer, and GS ! 0 sets the normal size before any logo, banner
// or line. The banner switches back to normal size, so the lines print at normal size.
QStringList receiptJob(const QStringList &lines, const SaleDetail &detail)
{
    QStringList job{receipt::kInit, receipt::kNormal};
    if (settings().UseLogoPrn1)
        job << receipt::kLogo;
    if (detail.Vorla_GB)
        job << receipt::kBig << QStringLiteral(" Vorla") << receipt::kNormal;
    return job + lines;
}

// Blank values are left out; a listed value is kept as stored, untrimmed.
QStringList sensitiveValues(const SaleDetail &detail)
{
    QStringList out;
    for (const QString &v : {detail.VorlaAppr.CARDNO, detail.MEM_NO})
        if (!v.trimmed().isEmpty())
            out << v;
    return out;
}

} // namespace salereceipt
