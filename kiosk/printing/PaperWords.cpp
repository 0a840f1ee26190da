/*
 * Chooses each fixed label of the customer papers by the `english` flag. The Korean text is always
 * a literal. The English text is either a literal or an entry of the common messages of the
 * language table that is active at call time. English labels of labelled lines go through
 * englishLabel, which pads them to 12 columns so the colons of a block stand in one column.
 * English total labels are right-aligned in 8 columns. The flag is the only state.
 */
#include "printing/PaperWords.h"

#include "printing/ReceiptRules.h"
#include "core/settings/Language.h"

namespace paper {

namespace {

// " " + label in 12 columns + " : ": the English labels of a payment block, whose colons
// then stand in the column of the English point block's.
QString englishLabel(const char *label)
{
    // For example, "CARD NO" (7 characters) gets 5 spaces of padding, so the label part is 1 + 12
    // + 3 = 16 columns before the value.
    return QLatin1Char(' ') + receipt::left(QLatin1String(label), 12) + QStringLiteral(" : ");
}

QString commonMessage(int n)
{
    // Reads the table that lang() returns at the moment of the call; the flag only decides whether
    // this is consulted.
    return lang().sMSG_ARRAY_COMMON[size_t(n)];
}

} // namespace

QString Words::title(const QString &koreanTitle) const
{
    // In Korean the caller's title (a setting) passes through unchanged; in English the table's
    // receipt title replaces it.
    return english ? commonMessage(DSP_MSG_PRINT_RECEIPT_TITLE) : koreanTitle;
}

QString Words::billNo() const
{
    return english ? QLatin1Char(' ') + commonMessage(DSP_MSG_PRINT_BILLNO) + QStringLiteral(" : ")
                   : QStringLiteral(" 영수증번호  : ");
}

QString Words::columnHeader(int nameWidth, bool withPrice) const
{
    if (!english)
        return QLatin1Char(' ') + receipt::left(QStringLiteral("상품명"), nameWidth)
               + (withPrice ? QStringLiteral("수량   단가     금 액") : QStringLiteral("수량            금 액"));
    // Each English heading is right-aligned in 5 columns; with nameWidth 19 the quantity heading
    // ends at column 25 (1 + 19 + 5).
    const QString head = QLatin1Char(' ') + receipt::left(commonMessage(DSP_MSG_PRINT_ITEM), nameWidth)
                         + receipt::right(commonMessage(DSP_MSG_PRINT_QTY), 5);
    if (withPrice)
        return head + QStringLiteral("   ") + receipt::right(commonMessage(DSP_MSG_PRINT_PRICE), 5)
               + QStringLiteral("     ") + receipt::right(commonMessage(DSP_MSG_PRINT_AMOUNT), 5);
    // 3 + 5 + 5 = 13 spaces, so the amount heading stands in the same column with or without the
    // price heading.
    return head + QString(13, QLatin1Char(' ')) + receipt::right(commonMessage(DSP_MSG_PRINT_AMOUNT), 5);
}

QString Words::net() const
{
    // Right-aligned in 8 columns, the width the totals use, so a total line's colon falls in the
    // same place in either language.
    return english ? receipt::right(commonMessage(DSP_MSG_PRINT_TAXABLE), 8) : QStringLiteral("과세금액");
}
QString Words::vat() const
{
    return english ? receipt::right(commonMessage(DSP_MSG_PRINT_VAT), 8) : QStringLiteral("부 가 세");
}
QString Words::noNet() const
{
    return english ? receipt::right(commonMessage(DSP_MSG_PRINT_TAX_FREE), 8) : QStringLiteral("면세금액");
}
QString Words::total() const
{
    return english ? receipt::right(commonMessage(DSP_MSG_PRINT_TOTAL), 8) : QStringLiteral("합계금액");
}
QString Words::subtotal() const
{
    // Fixed literals of exactly 8 characters, as wide as the right-aligned table labels above, so
    // they need no padding.
    return english ? QStringLiteral("SUBTOTAL") : QStringLiteral("합계금액");
}
QString Words::discount() const
{
    return english ? QStringLiteral("DISCOUNT") : QStringLiteral("쿠폰할인");
}
QString Words::accepted() const
{
    return english ? QStringLiteral("ACCEPT  ") : QStringLiteral("결제금액");
}
QString Words::cash() const
{
    return english ? receipt::right(commonMessage(DSP_MSG_PRINT_CASH), 8) : QStringLiteral("현    금");
}
QString Words::received() const
{
    return english ? receipt::right(commonMessage(DSP_MSG_PRINT_RECEIVED), 8) : QStringLiteral("받은금액");
}
QString Words::change() const
{
    return english ? receipt::right(commonMessage(DSP_MSG_PRINT_CHANGE), 8) : QStringLiteral("거 스 름");
}

QString Words::saleTime() const
{
    return english ? QLatin1Char(' ') + commonMessage(DSP_MSG_COMMON_SALE_TIME) + QStringLiteral(" : ")
                   : QStringLiteral(" 판매일시 : ");
}

QString Words::cardApproved() const
{
    // Gives " CREDIT CARD  : APPROVED": the 11-character label padded to 12, then " : " and the
    // word, with no value after it.
    return english ? englishLabel("CREDIT CARD") + QStringLiteral("APPROVED") : QStringLiteral(" 신용카드 : 승인");
}
QString Words::paidAmount() const
{
    return english ? englishLabel("AMOUNT") : QStringLiteral(" 결제금액 : ");
}
QString Words::approvalNo() const
{
    return english ? englishLabel("APPROVAL NO") : QStringLiteral(" 승인번호 : ");
}
QString Words::cardNo() const
{
    return english ? englishLabel("CARD NO") : QStringLiteral(" 카드번호 : ");
}
QString Words::cardKind() const
{
    return english ? englishLabel("CARD TYPE") : QStringLiteral(" 카드구분 : ");
}
QString Words::installment() const
{
    return english ? englishLabel("INSTALLMENT") : QStringLiteral(" 할부개월 : ");
}
QString Words::approvalTime() const
{
    return english ? englishLabel("APPROVED AT") : QStringLiteral(" 승인일시 : ");
}
QString Words::cancelTime() const
{
    return english ? englishLabel("CANCELLED AT") : QStringLiteral(" 취소일시 : ");
}
QString Words::identity() const
{
    return english ? englishLabel("ID NO") : QStringLiteral(" 식별 I D : ");
}

QString Words::cashReceiptKind(const QString &stored) const
{
    // Korean papers print the stored text as it is. Only the two stored Korean kinds have English
    // forms; any other text passes through unchanged in either language.
    if (!english)
        return stored;
    if (stored == QStringLiteral("소비자소득공제"))
        return QStringLiteral("CASH RECEIPT (INCOME DEDUCTION)");
    if (stored == QStringLiteral("사업자지출증빙"))
        return QStringLiteral("CASH RECEIPT (EXPENSE PROOF)");
    return stored;
}

QString Words::vorlaHeading(bool cancel) const
{
    if (english)
        return cancel ? QStringLiteral("Vorla CANCEL") : QStringLiteral("Vorla APPROVAL");
    return cancel ? QStringLiteral("Vorla취소정보") : QStringLiteral("Vorla승인정보");
}
QString Words::vorlaPoint() const
{
    return english ? englishLabel("VORLA POINT") : QStringLiteral(" Vorla포인트 : ");
}
QString Words::vorlaCoupon() const
{
    return english ? englishLabel("VORLA COUPON") : QStringLiteral(" Vorla쿠폰   : ");
}
QString Words::vorlaCard() const
{
    return english ? englishLabel("CREDIT CARD") : QStringLiteral(" 신 용 카 드 : ");
}

QString Words::customerHeading(bool cancel) const
{
    // as wide as the Korean heading at most (22 columns), which the papers centre alike
    if (english)
        return cancel ? QStringLiteral("***CANCEL(CUSTOMER)***") : QStringLiteral("***CUSTOMER COPY***");
    return cancel ? QStringLiteral("***취소정보(고객용)***") : QStringLiteral("***승인정보(고객용)***");
}
QString Words::issuer() const
{
    return english ? englishLabel("ISSUER") : QStringLiteral(" 승인기관 : ");
}
QString Words::merchantNo() const
{
    return english ? englishLabel("MERCHANT NO") : QStringLiteral(" 가맹번호 : ");
}
QString Words::acquirer() const
{
    return english ? englishLabel("ACQUIRER") : QStringLiteral(" 매 입 사 : ");
}
QString Words::merchantName() const
{
    return english ? englishLabel("MERCHANT") : QStringLiteral(" 매 입 처 : ");
}

QString Words::pointsUsed() const
{
    return english ? receipt::left(QStringLiteral("USE POINT"), 12) : QStringLiteral("포 인 트");
}
QString Words::pointMember() const
{
    return english ? receipt::left(QStringLiteral("MEMBER NO"), 12) : QStringLiteral("회원 N O");
}
QString Words::pointApproval() const
{
    return english ? receipt::left(QStringLiteral("APPROVAL NO"), 12) : QStringLiteral("승인번호");
}
QString Words::pointsLeft() const
{
    // "USABLE POINT" is already 12 characters, so it matches the padded English point labels
    // without going through receipt::left.
    return english ? QStringLiteral("USABLE POINT") : QStringLiteral("잔    액");
}
QString Words::pointKind() const
{
    return english ? receipt::left(QStringLiteral("T Y P E"), 12) : QStringLiteral("구    분");
}
QString Words::pointUse() const
{
    return english ? QStringLiteral("USE") : QStringLiteral("사용 ");
}
QString Words::acceptedAmount() const
{
    return english ? QStringLiteral("ACCEPT AMOUT") : QStringLiteral("결제금액");
}

QString Words::pagerError() const
{
    // Begins with a space because the receipt prints it straight after the kiosk number
    // (CurPosNO).
    return english ? QStringLiteral(" KIOSK BELL OUTPUT ERROR / Please Qtuestion to Shop Manager ")
                   : QStringLiteral(" KIOSK 호출벨 불출오류 관리자에 문의해주세요");
}

} // namespace paper
