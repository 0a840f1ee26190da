/*
 * Works out the points screens' figures without widgets. It parses the coupon lists out of the
 * services' text replies, reckons coupon discounts and percentages with round-half-even, counts
 * Touching stamps, and builds the refusal text for a points use. Each coupon parser finds where
 * the list starts and hands the rest to cutObjects. cutObjects turns objects into CouponRows until
 * one lacks the expected key, and an empty result becomes a single notice row. The numeric
 * routines take the store's PointRules and plain amounts, so the dialog calls them with the
 * order's figures.
 */
#include "payment/points/PointUseRules.h"

#include "core/text/Common.h"
#include "core/settings/Language.h"
#include "core/web/KeyReaders.h"
#include "core/settings/PointService.h"

#include <algorithm>
#include <cmath>

namespace {

// A quoted value, else an unquoted number.
QString valueOf(const QString &object, const QString &key)
{
    // Tries the quoted value first and falls back to an unquoted one, as for numbers such as
    // TOTCNT:3.
    const QString quoted = GetParameter(object, key);
    return quoted.isEmpty() ? GetParameter_fNS(object, key).trimmed() : quoted;
}

// Cuts `text` into objects (each up to the brace closing its first "{"), while each holds
// `mustHold`.
template <typename Make> QList<CouponRow> cutObjects(QString text, const QString &mustHold, Make make)
{
    QList<CouponRow> rows;
    // The guard caps the loop at 10000 objects.
    for (int guard = 0; guard < 10000; ++guard) {
        const int end = GetPosition(text);
        // A position of 0 or less means no further object; the list ends there.
        if (end <= 0)
            break;
        const QString object = text.left(end);
        // An object without the expected key, such as text after the array, ends the list instead
        // of being skipped.
        if (!object.contains(mustHold))
            break;
        rows << make(object);
        // The next search starts right after this object.
        text = text.mid(end);
    }
    return rows;
}

qint64 capStamps(const PointRules &r, qint64 stamps)
{
    // A negative count becomes 0 before the cap is applied.
    stamps = std::max<qint64>(0, stamps);
    // A maximum of 0 means none is set.
    if (r.StampType1Max > 0)
        stamps = std::min<qint64>(stamps, r.StampType1Max);
    return stamps;
}

} // namespace

QList<CouponRow> memberCouponRows(const QString &reply)
{
    const QString total = valueOf(reply, QStringLiteral("TOTCNT"));
    if (total == QLatin1String("ERROR"))
        return {CouponRow{QStringLiteral("ERROR"), {}, {}, {}}};
    const int open = reply.indexOf(QLatin1Char('['));
    QList<CouponRow> rows;
    // The rows are cut only when the total is positive and a "[" is present; otherwise the result
    // is the no-coupons row.
    if (total.toInt() > 0 && open >= 0) {
        rows = cutObjects(reply.mid(open + 1), QStringLiteral("\"CP_NM\""), [](const QString &o) {
            // The amount is kept as "value/type" (for example "1000/원"), which couponDiscount
            // later splits at the slash.
            return CouponRow{valueOf(o, QStringLiteral("CP_NM")),
                             valueOf(o, QStringLiteral("CP_AMT")) + QLatin1Char('/')
                                 + valueOf(o, QStringLiteral("CP_GB")),
                             valueOf(o, QStringLiteral("END_DATE")), valueOf(o, QStringLiteral("CP_NO"))};
        });
    }
    if (rows.isEmpty())
        rows << CouponRow{kNoCouponsText, {}, {}, {}};
    return rows;
}

QList<CouponRow> touchingCouponRows(const QString &reply)
{
    const int key = reply.indexOf(QLatin1String("\"coupons\""));
    QList<CouponRow> rows;
    if (valueOf(reply, QStringLiteral("usable_coupons")).toInt() > 0 && key >= 0) {
        // The offset of 9 skips the quoted key "coupons" with its two quotes.
        rows = cutObjects(reply.mid(key + 9), QStringLiteral("\"id\""), [](const QString &o) {
            return CouponRow{valueOf(o, QStringLiteral("dtl")) + QStringLiteral(" / ")
                                 + valueOf(o, QStringLiteral("extra")),
                             valueOf(o, QStringLiteral("price")), valueOf(o, QStringLiteral("valid_until")),
                             valueOf(o, QStringLiteral("id"))};
        });
    }
    if (rows.isEmpty())
        rows << CouponRow{kNoCouponsText, {}, {}, {}};
    return rows;
}

namespace {

// A coupon value the service sent: whole won or a percentage, separators allowed; none
// when it is blank, not a number, negative or beyond `limit`.
std::optional<qint64> couponValue(const QString &text, qint64 limit)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    bool ok = false;
    const double v = t.toDouble(&ok);
    // For example " 1,500 " gives 1500 and "12.5" rounds to 13; "abc", "-5" and values above the
    // limit give none.
    if (!ok || !std::isfinite(v) || v < 0 || v > double(limit))
        return std::nullopt;
    return qRound64(v);
}

} // namespace

std::optional<qint64> couponDiscount(int service, const QString &amount, qint64 payAmt, qint64 previous)
{
    if (service == PointService::Touching)
        return couponValue(amount, kCouponValueLimit);
    const int slash = amount.indexOf(QLatin1Char('/'));
    // With no slash the amount's meaning is unknown, so the discount already shown is kept.
    if (slash < 0)
        return previous;
    const bool won = amount.mid(slash + 1) == QStringLiteral("원");
    const std::optional<qint64> value = couponValue(amount.left(slash), won ? kCouponValueLimit : 100);
    if (!value)
        return std::nullopt;
    // A percentage is taken of payAmt with integer division: "10/%" on 15000 gives 1500, and 15%
    // of 999 gives 149.
    return won ? *value : *value * payAmt / 100;
}

qint64 percentOfRoundedEven(qint64 amount, double rate)
{
    // The rate as an exact decimal: digits and the number of places.
    const QString text = QString::number(rate, 'f', 6);
    const int dot = text.indexOf(QLatin1Char('.'));
    const qint64 mantissa = QString(text).remove(QLatin1Char('.')).toLongLong();
    qint64 scale = 100;
    // The scale is 100 for the percent times 10 for each decimal place, here 100000000.
    for (int n = text.size() - dot - 1; n > 0; --n)
        scale *= 10;
    // Example: 1234 at rate 2.5 gives 3085000000, which divided by 1e8 is 30 with remainder
    // 85000000; twice that is above the scale, so the result is 31.
    const qint64 num = amount * mantissa;
    qint64 q = num / scale;
    qint64 rem = num % scale;
    // C++ division truncates toward zero, so for a negative product the quotient is moved down one
    // and the remainder made non-negative before the rounding test.
    if (rem < 0) {
        rem += scale;
        --q;
    }
    // An exact half goes to the even neighbour: 100 at rate 0.5 gives quotient 0 with exactly half
    // left over, so it stays 0.
    if (2 * rem > scale || (2 * rem == scale && (q % 2 != 0)))
        ++q;
    return q;
}

qint64 touchingSaveStamps(const PointRules &r, qint64 iaddPoint, qint64 payAmt)
{
    // StampType 0 takes the order's own stamp count, 1 counts per amount step, 2 counts once per
    // receipt, and any other type earns nothing.
    switch (r.StampType) {
    case 0: return capStamps(r, iaddPoint);
    // For example, with StampType1Amount 5000 and Qty 1, an order of 12000 earns 2; an amount of 0
    // earns 1. The cap is applied in both cases.
    case 1: return capStamps(r, r.StampType1Amount == 0 ? 1 : (payAmt / r.StampType1Amount) * r.StampType1Qty);
    case 2: // per receipt: the stamps once the order reaches the amount
        return capStamps(r, r.StampType1Amount > 0 && payAmt >= r.StampType1Amount ? r.StampType1Qty : 0);
    default: return 0;
    }
}

qint64 touchingUseStamps(const PointRules &r, qint64 iaddPoint, qint64 payAmt)
{
    switch (r.StampType) {
    // Type 0 is not capped; an order with 4 stamps saves 3, and with 0 stamps saves 0.
    case 0: return std::max<qint64>(0, iaddPoint - 1);
    case 1:
        if (r.StampType1Amount == 0)
            return 0;
        // One step's worth less than a saving: 12000 on steps of 5000 with Qty 1 gives 2 - 1 = 1;
        // type 2 saves nothing here.
        return capStamps(r, (payAmt / r.StampType1Amount) * r.StampType1Qty - r.StampType1Qty);
    default: return 0;
    }
}

QString pointUseRefusal(qint64 amount, qint64 minPoint, qint64 payAmt, qint64 balance, const QString &refused)
{
    // The checks run in this order, so an amount below the minimum is reported as such even when
    // it also exceeds the balance.
    if (amount < minPoint)
        return refused + QStringLiteral(":Minmum=") + QString::number(minPoint);
    if (amount > payAmt)
        return refused + QLatin1Char(':') + orderText(DSP_MSG_MORE_THAN_PAY_AMOUNT, "결제금액보다 입력값이 큽니다");
    if (amount > balance)
        return refused + QLatin1Char(':') + orderText(DSP_MSG_MORE_THAN_BALANCE, "잔여보다 입력값이 큽니다");
    // An amount of 0 that passes the checks above (minimum 0) gets the bare refusal text.
    if (amount == 0)
        return refused;
    return {};
}
