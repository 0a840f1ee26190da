#pragma once

#include "manager/sales/SaleCancel.h"

#include <functional>

// The outside parties a cancellation talks to, and the screen's dialogs; the sales screen
// hands the real ones, tests their stand-ins. A missing one counts as refusing.
struct SaleCancelServices
{
    std::function<QString(const QString &couponNo)> ASPCouponCancel;
    std::function<QString()> compNo; // COMPNO, fetched with GetCompNo while empty
    std::function<bool(const QString &seqNo, const QString &ggno, QString &date, QString &time, QString &balance)>
        m_saves_io_c_v2;
    std::function<bool(const QString &ggno, const QString &seqNo)> m_msales_in_c;
    std::function<bool(const QString &mileLogId, QString &date, QString &time, QString &balance)> T_saves_io_c;
    // PointSaveCancel: the key of the stored cancellation row, 0 when none was stored.
    std::function<int(const SaleRow &, const SaleDetail &, const QString &balance, const QString &date,
                      const QString &time)>
        PointSaveCancel;
    std::function<int()> CreditCancel, TongCancel, CashRCancel;
    std::function<bool(const SaleRow &)> CashCancel;
    std::function<QString(const QString &, int style)> message; // DunmoMsg
    std::function<void(const QString &payload)> sendNotice;     // order-notice link, when connected
};

struct SaleCancelOutcome
{
    enum class End { Refused, Stopped, Stored, Failed } end = End::Stopped;
    SaleRow added; // the cancellation's list row when stored
};

// The cancel button: coupon, points, payment, then the stored cancellation, kitchen monitor
// and order notice. Reversals already made for the sale are reused, never asked again.
SaleCancelOutcome runSaleCancel(QSqlDatabase db, const SaleRow &row, const SaleDetail &detail,
                                const SaleCancelServices &s);
