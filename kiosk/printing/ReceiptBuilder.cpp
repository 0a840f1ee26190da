/*
 * Builds the customer receipt of a sale as ESC/POS lines from a ReceiptInput (order record, cart
 * lines, table, pager answer, time) and the current settings. buildReceipt makes a fresh Builder.
 * The Builder holds references to the input, the record and both settings objects, and appends to
 * one line list in the order header, items, footer. It returns the lines with the optional remark
 * printout. Settings switch the blocks on or off. Labels come from paper::Words or the language
 * table, in English or Korean by the chosen language. receiptApprovalTime formats the card dates
 * this receipt shows.
 */
#include "printing/ReceiptBuilder.h"

#include "printing/PaperWords.h"
#include "printing/ReceiptRules.h"
#include "core/text/Common.h"
#include "core/runtime/Cp949.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"

using namespace receipt;

namespace {

const QString kTaxFree = QStringLiteral("면세");
const QString kNormalTitle = QStringLiteral("ftNormal");

// build() appends to `lines` and never clears it; buildReceipt uses each Builder for one receipt.
class Builder
{
public:
    // Stores references, so the input must outlive the Builder; the language is fixed here for
    // every label.
    Builder(const ReceiptInput &in, ReceiptLanguage language)
        : in(in)
        , rec(in.rec)
        , s(settings())
        , k(kioskSettings())
        , en(language == ReceiptLanguage::English)
        , w(paper::words(en))
    {
    }

    // The order matters: footer() first undoes the big font that header() may have left on for the
    // item lines.
    ReceiptPrintout build()
    {
        ReceiptPrintout out;
        header();
        items();
        footer();
        out.receipt = lines;
        if (s.CasinoPrn)
            out.extra = extra();
        return out;
    }

private:
    const ReceiptInput &in;
    const TORDER_REC_AMT &rec;
    const TSettings &s;
    const TKioskSettings &k;
    const bool en;
    const paper::Words w;
    QStringList lines;

    QString common(int n) const { return lang().sMSG_ARRAY_COMMON[size_t(n)]; }
    void add(const QString &line) { lines << line; }
    void addIf(bool on, const QString &line)
    {
        if (on)
            lines << line;
    }
    // Either setting prints the order number. RecOrdNoUpPrn or RecOrdNoDownPrn then also print it
    // in its own block, above the title or after the barcode.
    bool orderNoOn() const { return s.RecOrdNoPrn || s.useRecPrn8; }

    QString orderNoWord() const
    {
        const int t = k.TAKEOUT_OPTION;
        // Takeout options 2 to 4 use the order's TAKEOUT text as the label; otherwise the label is
        // the English table word or the PrnTitle4 setting.
        return (t == 2 || t == 3 || t == 4) ? rec.TAKEOUT : en ? common(DSP_MSG_PRINT_ORDNO) : s.PrnTitle4;
    }
    // `width`: the label's print columns in a block of labelled lines (0: as it stands)
    QString orderNoLine(int width = 0) const
    {
        // With width 10, a 6-column label gets 4 spaces of padding before " : "; with 0 it is not
        // padded.
        return QLatin1Char(' ') + leftInColumns(orderNoWord(), width) + QStringLiteral(" : ")
               + QString::number(rec.ORDNO);
    }
    // The header's labelled lines (bill number, order number, table) stand one under the other:
    // their labels padded to one width in print columns, so that the colons line up.
    QString billNoLabel() const { return en ? common(DSP_MSG_PRINT_BILLNO) : QStringLiteral("영수증번호 "); }
    // The header line is used only when neither separate block is chosen.
    bool orderNoInHeader() const { return orderNoOn() && !s.RecOrdNoUpPrn && !s.RecOrdNoDownPrn; }
    // The widest of the labels actually printed, in print columns: a 10-column bill label and an
    // 8-column table name give 10, so both are padded to 10.
    int headerLabelWidth() const
    {
        int width = 0;
        if (s.useRecPrn3)
            width = qMax(width, columns(billNoLabel()));
        if (orderNoInHeader())
            width = qMax(width, columns(orderNoWord()));
        if (k.useTableNoSel)
            width = qMax(width, columns(k.TableDspName));
        return width;
    }

    // Normal font, rule, order number, rule; used above the title or after the barcode.
    void orderNoBlock()
    {
        add(kNormal);
        add(rule());
        orderNoOnly();
        add(rule());
    }
    void orderNoOnly()
    {
        addIf(s.useRecFnt8, kBig);
        add(orderNoLine());
        addIf(s.useRecFnt8, kNormal);
    }

    // A total or payment line pushed right: strip + label (paper::Words's) + " : " + amount (11).
    QString total(const QString &label, qint64 value) const
    {
        return s.sGuide2 + label + QStringLiteral(" : ") + amount(value, 11);
    }

    void header()
    {
        add(receipt::kInit); // kitchentext has one too
        lines << feeds(s.RecTopCnt);
        addIf(s.UseLogoPrn1, kLogo);
        if (rec.VORLA)
            lines << kBig << QStringLiteral(" Vorla") << kNormal;
        // The order-number block above the title appears only when asked for.
        if (orderNoOn() && s.RecOrdNoUpPrn)
            orderNoBlock();

        add(kNormal);
        addIf(s.useRecFnt1, kBig);
        add(GetCenterTitle(en ? common(DSP_MSG_PRINT_RECEIPT_TITLE) : s.PrnTitle1, kNormalTitle));
        addIf(s.useRecFnt1, kNormal);

        shopBlock();

        const int width = headerLabelWidth();
        if (s.useRecPrn3) {
            addIf(s.useRecFnt3, kBig);
            add(QLatin1Char(' ') + leftInColumns(billNoLabel(), width) + QStringLiteral(" : ") + rec.BILLNO);
            addIf(s.useRecFnt3, kNormal);
        }
        if (orderNoInHeader()) {
            addIf(s.useRecFnt8, kBig);
            add(orderNoLine(width));
            addIf(s.useRecFnt8, kNormal);
        }
        if (k.useTableNoSel) {
            addIf(s.useRecFnt4, kBig);
            // The configured display name is the label, and the number is the input's table.
            add(QLatin1Char(' ') + leftInColumns(k.TableDspName, width) + QStringLiteral(" : ")
                + QString::number(in.tableNo));
            addIf(s.useRecFnt4, kNormal);
        }
        if (s.useRecPrn6) {
            add(rule());
            add(columnHeader());
            add(rule());
            // Big font for the item lines, undone at the start of footer().
            addIf(s.useRecFnt6, kBig);
        }
    }

    void shopBlock()
    {
        addIf(s.useRecFnt2, kBig);
        if (!s.GmzName.isEmpty())
            add(QLatin1Char(' ') + s.GmzName);
        // Here " T." and the number are cut together to 13 columns; papers over 40 columns put the
        // phone on the registration line.
        const QString tel = s.TelNo.isEmpty() ? QString() : left(QStringLiteral(" T.") + s.TelNo, 13);
        QString reg = left(s.gsNo, 12) + QStringLiteral("  ") + left(s.gBoss, 6);
        if (s.RecColCnt > 40)
            reg += QStringLiteral("  ") + tel;
        reg = reg.trimmed();
        // Printed only when more than 2 bytes remain after trimming; when every part is empty the
        // line disappears.
        if (cp949::encode(reg).size() > 2)
            add(QLatin1Char(' ') + reg);
        if (s.RecColCnt <= 40)
            add(tel); // an empty line when there is no telephone
        if (!s.gAddr1.isEmpty())
            add(QLatin1Char(' ') + s.gAddr1);
        if (!s.gAddr2.isEmpty())
            add(QLatin1Char(' ') + s.gAddr2);
        addIf(s.useRecFnt2, kNormal);
    }

    // The name column is iStockLen - 1 wide; the quantity, price and amount headings follow at
    // fixed widths.
    QString columnHeader() const
    {
        if (!en)
            return QLatin1Char(' ') + left(QStringLiteral("상품명"), s.iStockLen - 1)
                   + (s.RecDangaPrn ? QStringLiteral("수량   단가     금 액")
                                    : QStringLiteral("수량            금 액"));
        const QString head =
            QLatin1Char(' ') + left(common(DSP_MSG_PRINT_ITEM), s.iStockLen - 1) + right(common(DSP_MSG_PRINT_QTY), 5);
        if (s.RecDangaPrn)
            return head + QStringLiteral("   ") + right(common(DSP_MSG_PRINT_PRICE), 5) + QStringLiteral("     ")
                   + right(common(DSP_MSG_PRINT_AMOUNT), 5);
        return head + QString(13, QLatin1Char(' ')) + right(common(DSP_MSG_PRINT_AMOUNT), 5);
    }

    // "@" only for a tax-free kind with VatGB above zero; otherwise empty.
    QString markFor(const QString &taxKind) const
    {
        return s.VatGB > 0 && taxKind == kTaxFree ? QStringLiteral("@") : QString();
    }

    void items()
    {
        // A catalogue given in the input is used instead of the global one.
        const TCatalogue &c = in.cat ? *in.cat : catalogue();
        for (const CartLine &cl : in.lines) {
            ItemLine line;
            line.qty = cl.qty;
            // In list mode Tag indexes StockInfo. Tags below 1 or past the end are skipped, so
            // index 0 never prints.
            if (in.listMode) {
                if (cl.Tag < 1 || size_t(cl.Tag) >= c.StockInfo.size())
                    continue;
                const TStock &st = c.StockInfo[size_t(cl.Tag)];
                line.name = st.StockName.trimmed();
                line.price = st.Amount;
                line.mark = markFor(st.VatGB);
                line.stockCode = st.StockCode;
                // The amount is quantity × catalogue price: 2 × 3500 = 7000.
                line.amount = line.qty * line.price;
                lines << itemEntries(line);
                continue;
            }
            GridItem item;
            // Cart lines that gridItem cannot resolve print nothing.
            if (!gridItem(c, cl, &item))
                continue;
            // English receipts take the item's English name.
            line.name = (en ? item.enName : item.name).trimmed();
            line.price = qint64(item.price);
            line.amount = line.qty * line.price;
            line.mark = markFor(item.vat);
            line.stockCode = item.code;
            lines << itemEntries(line);
            // Options follow only for lines whose Setm lies in 1..kSetSlots.
            if (cl.Setm >= 1 && cl.Setm <= cat::kSetSlots)
                options(c, cl.composition, line.mark);
        }
        // Korean receipts only, with takeout option 4 and a positive fee. The line is in.totalQty
        // × SET_TAKEOUT_AMOUNT, e.g. 5 × 500 = 2500.
        if (!en && k.TAKEOUT_OPTION == 4 && in.fee > 0) {
            ItemLine fee;
            fee.name = common(DSP_MSG_COMMON_PACKING_FEE);
            fee.qty = in.totalQty;
            fee.price = k.SET_TAKEOUT_AMOUNT;
            fee.amount = fee.qty * fee.price;
            fee.mark = markFor(in.feeVat);
            fee.stockCode = QStringLiteral("00000000");
            lines << itemEntries(fee);
        }
    }

    // The chosen options of a set line; quantities as stored for the whole line.
    void options(const TCatalogue &c, const TSetSel_Rec &set, const QString &mark)
    {
        // Slot 1 empty means no options; the slots are 1-based.
        if (set.iSEQ[1] <= 0)
            return;
        for (int n = 1; n <= 10; ++n) {
            const int seq = set.iSEQ[size_t(n)];
            // Each seq packs group and option as group × 1000 + option: 2015 is group 2, option
            // 15.
            const int x = seq / 1000, y = seq % 1000;
            // The first invalid slot ends the list, while a slot with zero quantity is skipped
            // without ending it.
            if (seq < 1 || x == 0 || y == 0 || x > cat::kOptionGroups || y > cat::kOptions)
                break;
            const int q = set.iQTY[size_t(n)];
            if (q <= 0)
                continue;
            ItemLine line;
            line.mark = mark;
            line.name = en ? c.en_SetMenu[x][y] : c.SetMenu[x][y];
            line.price = c.SetMenuAmount[x][y];
            line.stockCode = c.SetMenuCode[x][y];
            line.qty = q;
            line.amount = line.price * q;
            lines << itemEntries(line);
        }
    }

    void footer()
    {
        // Undoes the items' big font before the totals.
        addIf(s.useRecFnt6, kNormal);
        add(rule());
        totals();
        points();
        cash();
        card();
        // A negative pager answer (none or CHECK) prints the error line after the kiosk number.
        if (k.useBell && in.bellCount < 0)
            add(s.CurPosNO + w.pagerError());
        add(w.saleTime() + dateTimeText(in.now));
        remarks();
        if (s.REcBarcodePrn)
            lines << barcodeEntries(rec.BILLNO);
        if (orderNoOn() && s.RecOrdNoDownPrn)
            orderNoBlock();
        lines << feeds(s.RecBotCnt);
        // English receipts end with kPartialCut, Korean ones with the configured CUT_STRING.
        add(en ? kPartialCut : k.CUT_STRING);
    }

    void totals()
    {
        add(total(w.net(), rec.NET));
        add(total(w.vat(), rec.VAT));
        if (rec.NONET > 0)
            add(total(w.noNet(), rec.NONET));
        add(kBig);
        add(total(w.total(), rec.PAY_AMT));
        add(kNormal);
    }

    void points()
    {
        // No points used: no points block.
        if (rec.POINT_APPRAMT <= 0)
            return;
        add(rule());
        // English labels are already 12 columns wide and get only a leading space; Korean ones use
        // the totals' indent so that their colons line up.
        if (en) {
            const QString colon = QStringLiteral(" : ");
            add(QLatin1Char(' ') + w.pointsUsed() + colon + amount(rec.POINT_APPRAMT));
            add(QLatin1Char(' ') + w.pointMember() + colon + rec.MEM_NO);
            add(QLatin1Char(' ') + w.pointApproval() + colon + rec.POINT_SEQ_NO);
            add(QLatin1Char(' ') + w.pointsLeft() + colon + rec.fJANAK);
            add(rule());
            add(QLatin1Char(' ') + w.acceptedAmount() + colon + amount(rec.ACCEPT_AMT));
            return;
        }
        add(total(w.pointsUsed(), rec.POINT_APPRAMT));
        // the total's indent and 8-column labels: the colons under its colon; a long member or
        // approval number gives up indent rather than wrap
        add(indentedWithin(s.sGuide2, w.pointMember() + QStringLiteral(" : ") + rec.MEM_NO));
        add(indentedWithin(s.sGuide2, w.pointApproval() + QStringLiteral(" : ") + rec.POINT_SEQ_NO));
        add(indentedWithin(s.sGuide2, w.pointsLeft() + QStringLiteral(" : ") + rec.fJANAK));
        add(rule());
        add(total(w.acceptedAmount(), rec.ACCEPT_AMT));
    }

    void cash()
    {
        if (rec.CASH_AMT <= 0)
            return;
        add(total(w.cash(), rec.CASH_AMT));
        if (rec.SEND_AMT < 0) {
            add(total(w.received(), rec.RECV_AMT));
            add(total(w.change(), -qint64(rec.SEND_AMT)));
        }
        if (rec.CASHSEQ <= 0)
            return;
        add(rule());
        add(GetCenterTitle(w.cashReceiptKind(rec.CARD_NAME), kNormalTitle));
        add(w.identity() + cardNumberText(rec.CARD_NO));
        add(w.approvalNo() + rec.CASH_APPR_NO);
        // receiptApprovalTime shows the seconds as well.
        add(w.approvalTime() + receiptApprovalTime(rec.CARD_DATE));
        add(rule());
    }

    void card()
    {
        if (rec.CARD_AMT <= 0)
            return;
        // Built once and shared by both the plain and the Vorla layout.
        const QString time = w.approvalTime() + receiptApprovalTime(rec.CARD_DATE);
        if (!rec.VORLA) {
            add(rule());
            add(w.cardApproved());
            add(w.paidAmount() + amount(rec.CARD_AMT));
            add(w.approvalNo() + rec.CARD_APPR_NO);
            // a line only for what is known (a payment staff settled knows no card number)
            addIf(!rec.CARD_NO.trimmed().isEmpty(), w.cardNo() + cardNumberText(rec.CARD_NO));
            addIf(!rec.CARD_NAME.trimmed().isEmpty(), w.cardKind() + rec.CARD_NAME);
            add(w.installment() + rec.MONTHDIV);
            add(time);
            add(rule());
            return;
        }
        const TRec &a = rec.VorlaAppr;
        // Headings are indented from half of sGuide's length: a 40-character sGuide gives 23
        // spaces before the Vorla heading and 20 before the customer heading.
        const int half = int(s.sGuide.size() / 2);
        add(rule());
        add(QString(half + 3, QLatin1Char(' ')) + w.vorlaHeading(false));
        if (NoComma(a.POINTAMT) > 0)
            add(w.vorlaPoint() + amount(qint64(NoComma(a.POINTAMT))));
        if (NoComma(a.COUPONAMT) > 0)
            add(w.vorlaCoupon() + amount(qint64(NoComma(a.COUPONAMT))));
        if (NoComma(a.APPRAMT) > 0)
            add(w.vorlaCard() + amount(qint64(NoComma(rec.CARD_APPR_AMT))));
        add(rule());
        add(QString(half, QLatin1Char(' ')) + w.customerHeading(false));
        add(w.issuer() + a.APPROVALCOMPANY);
        add(w.cardNo() + cardNumberText(rec.CARD_NO));
        add(w.installment() + rec.MONTHDIV);
        add(w.approvalNo() + rec.CARD_APPR_NO);
        add(time);
        add(w.merchantNo() + a.MERCHANTKEY);
        add(w.acquirer() + a.BuyCompanyName);
        add(w.merchantName() + a.MERCHANTNM);
        add(rule());
    }

    void remarks()
    {
        if (s.ggRecBigo)
            lines << remarkBlock(rule());
    }

    // Keyed by the bill number and the print date, and ended with the configured cut.
    QStringList extra() const { return remarkPrintout(rec.BILLNO, in.now.date(), k.CUT_STRING); }
};

} // namespace

ReceiptPrintout buildReceipt(const ReceiptInput &in, ReceiptLanguage language)
{
    // A new Builder on each call, so no lines carry over between receipts.
    return Builder(in, language).build();
}

QString receiptApprovalTime(const QString &cardDate)
{
    // Pads the stamp to 14 characters to fill the 14-place mask, so an 8-character date-only value
    // gets spaces in the time places.
    return InMask(cardDate.leftJustified(14, QLatin1Char(' ')), QStringLiteral("@@@@-@@-@@ @@:@@:@@"));
}
