#include "printing/PreorderPrint.h"

#include "core/text/Common.h"
#include "core/runtime/Cp949.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Settings.h"
#include "core/store/VorlaRecord.h"
#include "printing/ReceiptRules.h"
#include "printing/TicketText.h"

using namespace receipt;

namespace prepay {

namespace {

const QString kTaxFree = QStringLiteral("면세");
const QString kNormalTitle = QStringLiteral("ftNormal");
const QString kFullCut = QStringLiteral("\x1bi\n"); // ESC i LF

// indent + label + " : " + amount right-aligned in 11
QString total(const QString &label, qint64 value)
{
    return settings().sGuide2 + label + QStringLiteral(" : ") + amount(value, 11);
}

QString minuteText(const QString &cardDate)
{
    return InMask(cardDate, QStringLiteral("@@@@-@@-@@ @@:@@"));
}

qint64 wholeWon(const QString &text)
{
    return qint64(NoComma(text));
}

} // namespace

ReceiptOut buildPreorderReceipt(const TORDER_REC_AMT &rec, const TRec &appr, const std::vector<ItemRow> &items,
                                const QDateTime &now)
{
    const TSettings &s = settings();
    QStringList l;
    auto addIf = [&](bool on, const QString &line) {
        if (on)
            l << line;
    };
    // 1. start, logo, Vorla mark
    l << kInit << feeds(s.RecTopCnt);
    addIf(s.UseLogoPrn1, kLogo);
    if (rec.VORLA)
        l << kBig << QStringLiteral(" Vorla") << kNormal;
    l << kNormal;
    // 2. title
    addIf(s.useRecFnt1, kBig);
    l << GetCenterTitle(s.PrnTitle1, kNormalTitle);
    addIf(s.useRecFnt1, kNormal);
    // 3. shop
    addIf(s.useRecFnt2, kBig);
    if (!s.GmzName.isEmpty())
        l << QLatin1Char(' ') + s.GmzName;
    const QString phone = s.TelNo.isEmpty() ? QString() : QStringLiteral(" T.") + left(s.TelNo, 13);
    QString owner = left(s.gsNo, 12) + QStringLiteral("  ") + left(s.gBoss, 6);
    if (s.RecColCnt >= 41)
        owner += QStringLiteral("  ") + phone;
    owner = owner.trimmed();
    if (cp949::encode(owner).size() > 2)
        l << QLatin1Char(' ') + owner;
    if (s.RecColCnt < 41)
        l << phone;
    if (!s.gAddr1.isEmpty())
        l << QLatin1Char(' ') + s.gAddr1;
    if (!s.gAddr2.isEmpty())
        l << QLatin1Char(' ') + s.gAddr2;
    addIf(s.useRecFnt2, kNormal);
    // 4. bill number
    QString barcode;
    if (s.useRecPrn3) {
        addIf(s.useRecFnt3, kBig);
        l << QStringLiteral(" 영수증번호  : ") + rec.BILLNO;
        addIf(s.useRecFnt3, kNormal);
        barcode = rec.BILLNO;
    }
    // 5. column header
    if (s.useRecPrn6) {
        l << rule();
        l << QLatin1Char(' ') + left(QStringLiteral("상품명"), s.iStockLen - 1)
                 + (s.RecDangaPrn ? QStringLiteral("수량   단가     금 액") : QStringLiteral("수량            금 액"));
        l << rule();
        addIf(s.useRecFnt6, kBig);
    }
    // 6. items
    for (const ItemRow &r : items) {
        ItemLine line;
        line.mark = s.VatGB > 0 && r.vatGb == kTaxFree ? QStringLiteral("@") : QString();
        line.name = r.name.trimmed();
        line.stockCode = r.stockCode;
        line.qty = r.qty;
        line.price = r.danga;
        line.amount = s.optRecType == 1 ? r.danga * r.qty : r.amount;
        l << itemEntries(line);
    }
    // 7. - 9. totals
    addIf(s.useRecFnt6, kNormal);
    l << rule();
    l << total(QStringLiteral("과세금액"), rec.NET) << total(QStringLiteral("부 가 세"), rec.VAT);
    if (rec.NONET > 0)
        l << total(QStringLiteral("면세금액"), rec.NONET);
    l << kBig << total(QStringLiteral("합계금액"), rec.PAY_AMT) << kNormal;
    // 10. cash
    if (rec.CASH_AMT > 0) {
        l << total(QStringLiteral("현    금"), rec.CASH_AMT);
        if (rec.SEND_AMT < 0)
            l << total(QStringLiteral("받은금액"), rec.RECV_AMT) << total(QStringLiteral("거 스 름"), -rec.SEND_AMT);
        if (rec.CASHSEQ > 0)
            l << rule() << GetCenterTitle(rec.CARD_NAME, kNormalTitle) << QStringLiteral(" 식별 I D : ") + cardNumberText(rec.CARD_NO)
              << QStringLiteral(" 승인번호 : ") + rec.CASH_APPR_NO
              << QStringLiteral(" 승인일시 : ") + minuteText(rec.CARD_DATE) << rule();
    }
    // 11. card
    if (rec.CARD_AMT > 0) {
        l << rule();
        if (rec.VORLA) {
            if (wholeWon(appr.POINTAMT) > 0)
                l << QStringLiteral(" Vorla포인트: ") + amount(wholeWon(appr.POINTAMT));
            if (wholeWon(appr.COUPONAMT) > 0)
                l << QStringLiteral(" Vorla쿠폰  : ") + amount(wholeWon(appr.COUPONAMT));
            l << QStringLiteral(" 신 용 카 드 : ") + amount(rec.CARD_AMT) << rule()
              << QStringLiteral(" 승인기관 : ") + appr.APPROVALCOMPANY << QStringLiteral(" 카드번호 : ") + cardNumberText(rec.CARD_NO)
              << QStringLiteral(" 할부개월 : ") + rec.MONTHDIV << QStringLiteral(" 승인번호 : ") + rec.CARD_APPR_NO
              << QStringLiteral(" 승인일시 : ") + minuteText(rec.CARD_DATE)
              << QStringLiteral(" 가맹번호 : ") + appr.MERCHANTKEY
              << QStringLiteral(" 매 입 사 : ") + appr.BuyCompanyName;
        } else {
            l << QStringLiteral(" 신용카드 : 승인") << QStringLiteral(" 결제금액 : ") + amount(rec.CARD_AMT)
              << QStringLiteral(" 승인번호 : ") + rec.CARD_APPR_NO << QStringLiteral(" 카드번호 : ") + cardNumberText(rec.CARD_NO)
              << QStringLiteral(" 카드구분 : ") + rec.CARD_NAME << QStringLiteral(" 할부개월 : ") + rec.MONTHDIV
              << QStringLiteral(" 승인일시 : ") + minuteText(rec.CARD_DATE);
        }
        l << rule();
    }
    // 12. sale time
    l << QStringLiteral(" 판매일시 : ") + dateTimeText(now);
    // 13. remarks
    if (s.ggRecBigo && !(s.r_Bigo[1] + s.r_Bigo[2] + s.r_Bigo[3] + s.r_Bigo[4]).isEmpty()) {
        l << rule();
        for (int n = 1; n <= 20; ++n)
            if (!s.r_Bigo[size_t(n)].isEmpty())
                l << QLatin1Char(' ') + QString(s.r_Bigo[size_t(n)]).replace(QLatin1Char('|'), QLatin1Char(' '));
    }
    // 14. barcode, 15. feed and cut
    if (s.REcBarcodePrn)
        l << barcodeEntries(barcode);
    l << feeds(s.RecBotCnt) << kFullCut;

    ReceiptOut out;
    out.receipt = l;
    if (s.CasinoPrn) {
        for (int n = 1; n <= 30; ++n) {
            QString text = s.Casino_Bigo[size_t(n)];
            text.replace(QStringLiteral("()"), QLatin1Char('[') + barcode + QLatin1Char(']'));
            text.replace(QLatin1Char('{'), QStringLiteral("\x1b!\x10"));
            text.replace(QLatin1Char('}'), QStringLiteral("\x1b!\x08"));
            text.replace(QStringLiteral("[d]"), dateText(now.date()));
            if (!text.isEmpty())
                out.extra << QLatin1Char(' ') + text;
        }
        out.extra << kFeed << feeds(s.RecBotCnt) << kFullCut;
    }
    return out;
}

TicketsOut buildPreorderTickets(const TORDER_REC_AMT &rec, const std::vector<ItemRow> &items)
{
    const TSettings &s = settings();
    TicketsOut out;
    if (items.empty())
        return out;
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
        const qint64 value = s.KitPrtOpt > 0 ? r.danga : r.amount;
        const QString amountText = s.kitAmountPrn ? amount(value, 9) : QString();
        const QString line = mealTicketItem(r.name, QString::number(r.qty), amountText, false);
        if (s.KitPrtOpt == 0)
            lines += line;
        else if (s.KitPrtOpt == 1)
            out.text += header + line + footer;
        else
            for (int n = 0; n < r.qty; ++n)
                out.text += header + line + footer;
    }
    if (s.KitPrtOpt == 0) {
        out.logged = lines;
        out.text = header + lines + footer;
    } else {
        out.logged = out.text;
    }
    return out;
}

} // namespace prepay
