#pragma once

#include "core/store/OrderRecord.h"

#include <QSqlDatabase>
#include <QString>

namespace openorder {

// A resumed open order gets back the points or coupon use registered for it: the coupon
// and the service's answer kept in its header, and the use row under its POINTSEQ (amount,
// member, membership sale, transaction number, balance) where it was stored. ACCEPT_AMT is lowered by the use as the chooser did, so
// the order is neither charged in full nor used twice. `stampsAtMaker`: the maker's service
// in stamp mode, where the row's amount is not a points discount. A read error is logged.
void restorePointUse(QSqlDatabase db, const QString &posNo, bool stampsAtMaker, TORDER_REC_AMT &rec);

} // namespace openorder
