#pragma once

#include "sale/OrderPaymentKey.h"
#include "core/web/WebServiceSettings.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>

class MemberService;
class TouchingClient;

// What the points screens use: the two service clients, the web settings they share (the
// store's point rules and COMPNO), the store database, the open order the use belongs to
// and the voice prompts.
struct PointServices
{
    MemberService *member = nullptr;
    TouchingClient *touching = nullptr;
    WebServiceSettings *web = nullptr;
    QSqlDatabase db;
    OpenOrderRef order;
    std::function<void(int)> play;
    // Stores the cart as the open order when it is not stored yet (false when that fails):
    // a use is written into the open order, so the order must be there before the use is
    // taken at the service, or a restart would find neither.
    std::function<bool()> storeOrder;

    const PointRules &rules() const;
    void SoundPlay(int n) const;
    // COMPNO, fetched with GetCompNo while empty; empty when the service gives none.
    QString compNo() const;
};

// Amount text of the payment screens: thousands separators, no decimals ("-1,000").
QString payAmountText(qint64 value);
