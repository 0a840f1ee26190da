/*
 * Builds a paid pre-order's customer receipt and its meal tickets as ESC/POS text.
 * buildPreorderReceipt goes from top to bottom through the order record, the item rows and the
 * current settings, and settings switch most blocks on or off. headLines, cashLines and cardLines
 * supply the fixed blocks, and paper::Words supplies the labels in the chosen language. When the
 * bill number is printed, it also becomes the barcode and the key of the remark printout.
 * buildPreorderTickets wraps item lines in a meal-ticket header and footer: one frame for all
 * rows, one per row, or one per unit, as KitPrtOpt says.
 */
#include "printing/PreorderPrint.h"

#include "core/text/Common.h"
#include "core/runtime/Cp949.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Settings.h"
#include "core/store/VorlaRecord.h"
#include "printing/PaperWords.h"
#include "printing/ReceiptRules.h"
#include "printing/TicketText.h"

using namespace receipt;

namespace prepay {

namespace {

// The stored tax kind of a tax-free row; such rows get an "@" mark when VatGB is on.
const QString kTaxFree = QStringLiteral("면세");
const QString kNormalTitle = QStringLiteral("ftNormal");
const QString kFullCut = QStringLiteral("\x1bi\n"); // ESC i LF

// indent + label + " : " + amount right-aligned in 11
QString total(const QString &label, qint64 value)
{
    // The label sits after the sGuide2 indent and the amount is right-aligned in 11 columns, so
    // the amounts of one block end in one column.
    return settings().sGuide2 + label + QStringLiteral(" : ") + amount(value, 11);
}

QString minuteText(const QString &cardDate)
{
    // The mask has 12 '@' places (date, hour and minute, no seconds); receiptApprovalTime's mask
    // has 14 and pads the stamp first.
    return InMask(cardDate, QStringLiteral("@@@@-@@-@@ @@:@@"));
}

qint64 wholeWon(const QString &text)
{
    // Vorla approval amounts are text; NoComma turns one into a whole number for the > 0 checks
    // and for printing.
    return qint64(NoComma(text));
}

// The paper's start (logo, the Vorla mark), its title and the shop.
QStringList headLines(const TSettings &s, const paper::Words &w, const TORDER_REC_AMT &rec)
{
    QStringList l;
    auto addIf = [&](bool on, const QString &line) {
        if (on)
            l << line;
    };
    // Printer init first, then RecTopCnt feeds before anything is printed.
    l << kInit << feeds(s.RecTopCnt);
    addIf(s.UseLogoPrn1, kLogo);
    if (rec.VORLA)
        l << kBig << QStringLiteral(" Vorla") << kNormal;
    l << kNormal;
    // title
    addIf(s.useRecFnt1, kBig);
    l << GetCenterTitle(w.title(s.PrnTitle1), kNormalTitle);
    addIf(s.useRecFnt1, kNormal);
    // shop
    addIf(s.useRecFnt2, kBig);
    if (!s.GmzName.isEmpty())
        l << QLatin1Char(' ') + s.GmzName;
    // The number itself is cut to 13 columns after the " T." prefix.
    const QString phone = s.TelNo.isEmpty() ? QString() : QStringLiteral(" T.") + left(s.TelNo, 13);
    QString owner = left(s.gsNo, 12) + QStringLiteral("  ") + left(s.gBoss, 6);
    // Papers of 41 columns or more put the phone on the registration line. Narrower papers print
    // it on its own line, which is empty when there is no phone.
    if (s.RecColCnt >= 41)
        owner += QStringLiteral("  ") + phone;
    owner = owner.trimmed();
    // Printed only when the CP949 encoding is longer than 2 bytes. With an empty registration
    // number, owner and phone, the trimmed line is empty and is dropped.
    if (cp949::encode(owner).size() > 2)
        l << QLatin1Char(' ') + owner;
    if (s.RecColCnt < 41)
        l << phone;
    if (!s.gAddr1.isEmpty())
        l << QLatin1Char(' ') + s.gAddr1;
    if (!s.gAddr2.isEmpty())
        l << QLatin1Char(' ') + s.gAddr2;
    addIf(s.useRecFnt2, kNormal);
    return l;
}

// What was paid in cash, and its cash receipt.
QStringList cashLines(const TORDER_REC_AMT &rec, const paper::Words &w)
{
    QStringList l;
    l << total(w.cash(), rec.CASH_AMT);
    // A negative SEND_AMT means change was given: SEND_AMT -2000 prints the amount received and a
    // change of 2000.
    if (rec.SEND_AMT < 0)
        l << total(w.received(), rec.RECV_AMT) << total(w.change(), -rec.SEND_AMT);
    // A positive CASHSEQ marks a cash receipt; CARD_NAME and CARD_NO then supply its kind and its
    // identity number.
    if (rec.CASHSEQ > 0)
        l << rule() << GetCenterTitle(w.cashReceiptKind(rec.CARD_NAME), kNormalTitle)
          << w.identity() + cardNumberText(rec.CARD_NO) << w.approvalNo() + rec.CASH_APPR_NO
          << w.approvalTime() + minuteText(rec.CARD_DATE) << rule();
    return l;
}

// The card's approval, or the Vorla payment's.
QStringList cardLines(const TORDER_REC_AMT &rec, const TRec &appr, const paper::Words &w)
{
    QStringList l;
    l << rule();
    // Vorla: the point and coupon lines appear only when they are above zero, then the card amount
    // and the approval details from the Vorla record.
    if (rec.VORLA) {
        if (wholeWon(appr.POINTAMT) > 0)
            l << w.vorlaPoint() + amount(wholeWon(appr.POINTAMT));
        if (wholeWon(appr.COUPONAMT) > 0)
            l << w.vorlaCoupon() + amount(wholeWon(appr.COUPONAMT));
        l << w.vorlaCard() + amount(rec.CARD_AMT) << rule() << w.issuer() + appr.APPROVALCOMPANY
          << w.cardNo() + cardNumberText(rec.CARD_NO) << w.installment() + rec.MONTHDIV
          << w.approvalNo() + rec.CARD_APPR_NO << w.approvalTime() + minuteText(rec.CARD_DATE)
          << w.merchantNo() + appr.MERCHANTKEY << w.acquirer() + appr.BuyCompanyName;
    } else {
        // Plain card: a fixed set of lines, each printed whether or not its value is empty.
        l << w.cardApproved() << w.paidAmount() + amount(rec.CARD_AMT) << w.approvalNo() + rec.CARD_APPR_NO
          << w.cardNo() + cardNumberText(rec.CARD_NO) << w.cardKind() + rec.CARD_NAME << w.installment() + rec.MONTHDIV
          << w.approvalTime() + minuteText(rec.CARD_DATE);
    }
    l << rule();
    return l;
}

} // namespace

ReceiptOut buildPreorderReceipt(const TORDER_REC_AMT &rec, const std::vector<ItemRow> &items, const QDateTime &now,
                                bool english)
{
    const TSettings &s = settings();
    const paper::Words w = paper::words(english);
    QStringList l;
    auto addIf = [&](bool on, const QString &line) {
        if (on)
            l << line;
    };
    // 1. - 3. start, title, shop
    l << headLines(s, w, rec);
    // 4. bill number
    QString barcode;
    // The bill number line also sets the barcode; with useRecPrn3 off, the barcode and the remark
    // printout get an empty string.
    if (s.useRecPrn3) {
        addIf(s.useRecFnt3, kBig);
        l << w.billNo() + rec.BILLNO;
        addIf(s.useRecFnt3, kNormal);
        barcode = rec.BILLNO;
    }
    // 5. column header
    if (s.useRecPrn6) {
        l << rule();
        // iStockLen - 1 is the width of the name column; RecDangaPrn adds the unit-price heading.
        l << w.columnHeader(s.iStockLen - 1, s.RecDangaPrn);
        l << rule();
        // Big font for the item lines when useRecFnt6 is on; it is reset to normal before the
        // totals.
        addIf(s.useRecFnt6, kBig);
    }
    // 6. items
    for (const ItemRow &r : items) {
        ItemLine line;
        // "@" marks a tax-free row only when VatGB is above zero.
        line.mark = s.VatGB > 0 && r.vatGb == kTaxFree ? QStringLiteral("@") : QString();
        line.name = r.name.trimmed();
        line.stockCode = r.stockCode;
        line.qty = r.qty;
        line.price = r.danga;
        // optRecType 1 prints unit price × quantity: 3 × 1500 prints 4500, whatever amount the row
        // stored.
        line.amount = s.optRecType == 1 ? r.danga * r.qty : r.amount;
        l << itemEntries(line);
    }
    // 7. - 9. totals
    addIf(s.useRecFnt6, kNormal);
    l << rule();
    l << total(w.net(), rec.NET) << total(w.vat(), rec.VAT);
    // The tax-free line appears only when there is a tax-free part.
    if (rec.NONET > 0)
        l << total(w.noNet(), rec.NONET);
    l << kBig << total(w.total(), rec.PAY_AMT) << kNormal;
    // 10. cash
    if (rec.CASH_AMT > 0)
        l << cashLines(rec, w);
    // 11. card
    if (rec.CARD_AMT > 0)
        l << cardLines(rec, rec.VorlaAppr, w);
    // 12. sale time
    l << w.saleTime() + dateTimeText(now);
    // 13. remarks
    if (s.ggRecBigo)
        l << remarkBlock(rule());
    // 14. barcode, 15. feed and cut
    if (s.REcBarcodePrn)
        l << barcodeEntries(barcode);
    // RecBotCnt feeds, then the full cut, end the receipt.
    l << feeds(s.RecBotCnt) << kFullCut;

    ReceiptOut out;
    out.receipt = l;
    // The remark printout is built only with CasinoPrn on, from the barcode text and the print
    // date.
    if (s.CasinoPrn)
        out.extra = remarkPrintout(barcode, now.date(), kFullCut);
    return out;
}

TicketsOut buildPreorderTickets(const TORDER_REC_AMT &rec, const std::vector<ItemRow> &items)
{
    const TSettings &s = settings();
    TicketsOut out;
    // No rows: the text and the log stay empty, with no frame.
    if (items.empty())
        return out;
    // The frame carries the order and bill numbers, with no logo or pay line.
    MealTicketFrame frame;
    frame.orderNo = rec.ORDNO;
    frame.billNo = rec.BILLNO;
    frame.logo = false;
    frame.payLine = false;
    frame.shopSizeByOrdPrn10 = true;
    const QString header = mealTicketHeader(frame);
    const QString footer = mealTicketFooter(frame);
    QString lines;
    for (const ItemRow &r : items) {
        // KitPrtOpt above 0 shows the unit price and 0 shows the row amount; the amount appears
        // only with kitAmountPrn.
        const qint64 value = s.KitPrtOpt > 0 ? r.danga : r.amount;
        const QString amountText = s.kitAmountPrn ? amount(value, 9) : QString();
        const QString line = mealTicketItem(r.name, QString::number(r.qty), amountText, false);
        // KitPrtOpt 0 gathers every row into one ticket, 1 gives one ticket per row, and any other
        // value gives one per unit, so a row of quantity 3 makes three identical tickets.
        if (s.KitPrtOpt == 0)
            lines += line;
        else if (s.KitPrtOpt == 1)
            out.text += header + line + footer;
        else
            for (int n = 0; n < r.qty; ++n)
                out.text += header + line + footer;
    }
    // For option 0 the log gets only the item lines; otherwise it gets the whole framed text.
    if (s.KitPrtOpt == 0) {
        out.logged = lines;
        out.text = header + lines + footer;
    } else {
        out.logged = out.text;
    }
    return out;
}

} // namespace prepay
