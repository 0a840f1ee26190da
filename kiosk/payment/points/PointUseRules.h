#pragma once

#include "core/web/WebServiceSettings.h"

#include <QList>
#include <QString>
#include <optional>

// The reckoning of the points screens, free of widgets.

// One row of the member's coupon list. A row without a coupon number is a notice ("ERROR",
// no coupons) and cannot be used.
struct CouponRow
{
    QString name, amount, validity, couponNo;
};

inline const QString kNoCouponsText = QStringLiteral("사용가능 쿠폰이 없습니다");

// The coupon list of the maker's service (GetCouponInfo reply) and of Touching (the mile
// card reply of T_GGinfo). Broken or cut objects end the list.
QList<CouponRow> memberCouponRows(const QString &reply);
QList<CouponRow> touchingCouponRows(const QString &reply);

// Discount of a chosen coupon of `service` 14 or 15 on an order of `payAmt`: service 14
// "value/원" is won, "value/<other>" a percentage of payAmt; a text without "/" keeps
// `previous`. Service 15: the price. None when the value is not a number, negative or
// absurd (won above kCouponValueLimit, a percentage above 100): such a coupon is refused.
inline constexpr qint64 kCouponValueLimit = 2000000000;
std::optional<qint64> couponDiscount(int service, const QString &amount, qint64 payAmt, qint64 previous);

// amount x rate / 100 worked exactly in decimal (the rate taken to six places), rounded to
// the nearest integer, halves to the even neighbour.
qint64 percentOfRoundedEven(qint64 amount, double rate);

// Stamps a Touching saving earns for the order (`iaddPoint` the order's stamp count).
qint64 touchingSaveStamps(const PointRules &r, qint64 iaddPoint, qint64 payAmt);
// Stamps saved at once when a coupon is used at Touching (the order's stamps less one).
qint64 touchingUseStamps(const PointRules &r, qint64 iaddPoint, qint64 payAmt);

// Why a use of `amount` points is refused, empty when it may go ahead: below the service's
// minimum `minPoint`, above what is left to pay `payAmt`, above the member's `balance`, or
// nothing at all. Each reason follows `refused`, the screen's refusal text.
QString pointUseRefusal(qint64 amount, qint64 minPoint, qint64 payAmt, qint64 balance, const QString &refused);
