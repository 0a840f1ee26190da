/*
 * Looks through the stored payment-intent rows for an earlier cancellation request of one
 * approval, so a caller can tell whether the network may be asked again. earlierCancel reads every
 * cancellation row, newest first. It keeps only rows whose kind is listed and that name the
 * approval, which names and date8 check. It folds their states into two candidates: a Done one,
 * which always wins, and the newest one whose outcome is open. A failed query gives Unreadable
 * with the database's error text.
 */
#include "payment/card/CancelRecord.h"

#include "sale/PaymentIntents.h"

#include <QSqlError>
#include <QSqlQuery>

namespace cancelrecord {

namespace {

// Dates compare on their first eight characters after trimming, so a longer stamp in the form
// "YYYYMMDDhhmmss" equals its "YYYYMMDD" day.
QString date8(const QString &text)
{
    return text.trimmed().left(8);
}

// A row matches by approval number when both numbers are non-empty and equal after trimming. The
// dates are checked only when both sides carry one. Failing that, it can still match by sale key.
// An empty name on our side never matches, so an empty stored value cannot pair with it.
bool names(const QString &keys, const QString &approvalNo, const QString &approvalDate, const QString &saleKey)
{
    const QString approval = payintent::keyValue(keys, QStringLiteral("approval")).trimmed();
    if (!approvalNo.trimmed().isEmpty() && approval == approvalNo.trimmed()) {
        const QString theirs = date8(payintent::keyValue(keys, QStringLiteral("approvalDate")));
        const QString ours = date8(approvalDate);
        if (theirs.isEmpty() || ours.isEmpty() || theirs == ours)
            return true;
    }
    const QString sale = payintent::keyValue(keys, QStringLiteral("sale")).trimmed();
    return !saleKey.trimmed().isEmpty() && sale == saleKey.trimmed();
}

} // namespace

Found earlierCancel(QSqlDatabase db, const QStringList &kinds, const QString &approvalNo, const QString &approvalDate,
                    const QString &saleKey)
{
    Found found;
    // With neither name there is nothing to match, so the result is None and the database is not
    // read.
    if (approvalNo.trimmed().isEmpty() && saleKey.trimmed().isEmpty())
        return found;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // every state: a row of any age, settled or not, still says what the network was asked
    q.prepare(QStringLiteral("SELECT ID, KIND, REQKEYS, STATE, RESULT, ROWKEY FROM PAY_INTENT WHERE REQKEYS "
                             "CONTAINING 'request=cancel' ORDER BY ID DESC"));
    if (!q.exec()) {
        found.earlier = Earlier::Unreadable;
        found.error = q.lastError().text();
        return found;
    }
    Found pending;
    while (q.next()) {
        if (!kinds.contains(q.value(1).toString().trimmed()))
            continue;
        const QString keys = q.value(2).toString();
        if (payintent::keyValue(keys, QStringLiteral("request")) != QLatin1String("cancel")
            || !names(keys, approvalNo, approvalDate, saleKey))
            continue;
        const payintent::State state = payintent::stateOf(q.value(3).toString().trimmed());
        const QString result = q.value(4).toString();
        const qint64 rowKey = q.value(5).toLongLong();
        const bool approvedOnRecord = !payintent::keyValue(result, QStringLiteral("approval")).trimmed().isEmpty();
        const qint64 id = q.value(0).toLongLong();
        switch (state) {
        case payintent::State::Done:
            // Rows come newest first, so the first Done row is kept. The one exception: a newer
            // Done whose cancellation could not be stored (rowKey 0) gives way to an older one
            // that has a stored row.
            if (found.earlier != Earlier::Done || (found.rowKey <= 0 && rowKey > 0))
                found = {Earlier::Done, rowKey, id, {}};
            break;
        case payintent::State::Refused:
            break;
        case payintent::State::Settled:
            // staff looked into it: only an approval they put on record counts
            if (approvedOnRecord && found.earlier != Earlier::Done)
                found = {Earlier::Done, rowKey, id, {}};
            break;
        case payintent::State::Staff:
            if (approvedOnRecord) {
                if (found.earlier != Earlier::Done)
                    found = {Earlier::Done, rowKey, id, {}};
                break;
            }
            [[fallthrough]];
        default: // open, interrupted, or a state this kiosk does not know
            // Only the first such row, the newest, becomes pending, and it is returned only when
            // no row proved the cancellation done.
            if (pending.earlier == Earlier::None)
                pending = {Earlier::Pending, 0, id, {}};
            break;
        }
    }
    if (found.earlier == Earlier::Done)
        return found;
    return pending;
}

} // namespace cancelrecord
