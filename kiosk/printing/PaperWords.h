#pragma once

#include <QString>

// The fixed words of the customer papers (receipt, reprint, cancellation, pre-order receipt)
// in the paper's language, so that an English paper carries no Korean label: the Korean
// words are the papers' own as they always were; the English ones are fixed English
// literals, or the common messages of the English language table where the receipt has
// always taken them from there (title, bill number, column heads, totals, sale time).
// Every labelled line keeps its label and " : " in one width per language, so the colons
// of a block stand in one column.
namespace paper {

struct Words
{
    bool english = false;

    // Header, totals and sale time.
    QString title(const QString &koreanTitle) const; // the Korean title is a setting
    QString billNo() const;                          // " 영수증번호  : "
    QString columnHeader(int nameWidth, bool withPrice) const;
    QString net() const; // bare labels of the total lines
    QString vat() const;
    QString noNet() const;
    QString total() const;
    // A sale with a coupon discount, on the reprint: the total before it, the discount and what
    // was paid (also under the points block), in the totals' 8 columns.
    QString subtotal() const;
    QString discount() const;
    QString accepted() const;
    QString cash() const;
    QString received() const;
    QString change() const;
    QString saleTime() const; // " 판매일시 : "

    // Card approval.
    QString cardApproved() const; // " 신용카드 : 승인", a whole line
    QString paidAmount() const;   // " 결제금액 : "
    QString approvalNo() const;   // " 승인번호 : "
    QString cardNo() const;       // " 카드번호 : "
    QString cardKind() const;     // " 카드구분 : "
    QString installment() const;  // " 할부개월 : "
    QString approvalTime() const; // " 승인일시 : "
    QString cancelTime() const;   // " 취소일시 : "
    // Cash receipt.
    QString identity() const; // " 식별 I D : "
    // The cash receipt's kind as the sale stores it ("소비자소득공제", "사업자지출증빙"); any
    // other text is the network's and stays as it is.
    QString cashReceiptKind(const QString &stored) const;
    // Vorla approval.
    QString vorlaHeading(bool cancel) const;    // "Vorla승인정보" / "Vorla취소정보"
    QString vorlaPoint() const;                 // " Vorla포인트 : "
    QString vorlaCoupon() const;                // " Vorla쿠폰   : "
    QString vorlaCard() const;                  // " 신 용 카 드 : "
    QString customerHeading(bool cancel) const; // "***승인정보(고객용)***" / "***취소정보(고객용)***"
    QString issuer() const;                     // " 승인기관 : "
    QString merchantNo() const;                 // " 가맹번호 : "
    QString acquirer() const;                   // " 매 입 사 : "
    QString merchantName() const;               // " 매 입 처 : "

    // Points used on the order, the same words on the receipt and its reprint: bare labels of
    // one width in print columns (8 in Korean, 12 in English).
    QString pointsUsed() const;     // "포 인 트"
    QString pointMember() const;    // "회원 N O"
    QString pointApproval() const;  // "승인번호"
    QString pointsLeft() const;     // "잔    액"
    QString pointKind() const;      // "구    분"
    QString pointUse() const;       // its value, "사용 "
    QString acceptedAmount() const; // "결제금액", the receipt's line under its points block
    // The pager could not be given out: the line after the kiosk's number.
    QString pagerError() const;
};

inline Words words(bool english)
{
    return Words{english};
}

} // namespace paper
