/*
 * Stores the current cart as an unpaid pre-order. nextTableNo picks a table number above the
 * highest this POS already has in HTABLE. TableSave then writes, inside one StoreTransaction, each
 * valid cart line followed by its set options through a RowWriter, and finally the header row.
 * Kitchen order numbers come from a KitchenNumbers counter tied to ORDNO and are copied back into
 * each cart line's State5. Every failing step returns before the commit.
 */
#include "preorder/PreorderStore.h"

#include "sale/CartRows.h"
#include "sale/OpenOrderRows.h"
#include "sale/SqlSteps.h"
#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Settings.h"
#include "core/store/StoreTransaction.h"

namespace preorder {

using namespace openorder;

// With no rows for this POS, MAX gives NULL, which reads as 0, so the result is max(2, 1) = 2. If
// the highest table is 5, the result is 6. A result of 0 only ever means a query error.
int nextTableNo(QSqlDatabase db, int posNo, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT MAX(TABLENO) FROM HTABLE WHERE POSNO = :POSNO"));
    q.bindValue(QStringLiteral(":POSNO"), posNo);
    if (!q.exec() || !q.next()) {
        if (error)
            *error = q.lastError().text();
        return 0;
    }
    return std::max(kFirstTable, q.value(0).toInt() + 1);
}

namespace {
// Wraps a store result for the caller; tableNo defaults to 0, so a failure reports no table.
SaveResult from(const StoreResult &r, int tableNo = 0)
{
    return {r.status, r.error, tableNo};
}
} // namespace

SaveResult TableSave(QSqlDatabase db, CartModel &cart, int &iSelTableNo, TORDER_REC_AMT &rec, const QString &memName)
{
    const TSettings &s = settings();
    const TKioskSettings &k = kioskSettings();
    const TCatalogue &c = cart.cat();

    StoreTransaction t(db);
    if (!t.began())
        return from(failed(rec, t.errorText()));
    // ORDNO is drawn only while it is 0, so a retry after a failed save reuses the number already
    // drawn.
    if (rec.ORDNO == 0) {
        // GetOrdNo commits each number in a transaction of its own: a failed save keeps it
        const int n = GetOrdNo(db);
        if (n <= 0)
            return from(failed(rec, QStringLiteral("order number not drawn")));
        rec.ORDNO = n;
    }
    // The stamp is renewed on every attempt, and RowWriter writes it on each row of this save.
    rec.ORDER_TIME = Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    const int posNo = s.CurPosNO.trimmed().toInt();
    QString error;
    const int tableNo = nextTableNo(db, posNo, &error);
    if (tableNo == 0)
        return from(failed(rec, error));
    // iSelTableNo is an out parameter: without table selection, the caller's value becomes 1.
    if (!k.useTableNoSel)
        iSelTableNo = 1;

    KitchenNumbers kitchen{db, rec.ORDNO};
    kitchen.freshItems = s.FoodCourt && s.KitPrtOpt >= 1;
    kitchen.freshOptions = s.FoodCourt && (s.KitPrtOpt >= 1 || s.useFoodcourtBell);
    RowWriter writer(db, rec.ORDER_TIME, posNo, iSelTableNo, tableNo);
    // A numbering error that kitchen.next() has recorded stops the save before the row carrying
    // that number is written.
    auto write = [&](const RowValues &r, const QString &tag) -> StoreStatus {
        if (!kitchen.error.isEmpty())
            return StoreStatus::Failed;
        return writer.insert(r, tag);
    };
    // NoRowKey maps to noKey() so the screen can show its own message; any other failure reports
    // the kitchen error text in preference to the writer's.
    auto stop = [&](StoreStatus st) {
        return from(st == StoreStatus::NoRowKey
                        ? noKey()
                        : failed(rec, kitchen.error.isEmpty() ? writer.error() : kitchen.error));
    };

    for (const CartLine &line : cart.lines()) {
        SetErrorLog(QStringLiteral("TableSave : ") + QString::number(line.Tag));
        const int g = line.group(), i = line.item();
        // A line whose group or item falls outside the catalogue is skipped silently, and the save
        // goes on.
        if (g < 1 || g > cat::kGroups || i < 1 || i > cat::kItems)
            continue;
        RowValues r = itemRow(c, line);
        r.qty = line.qty;
        // vat carries the line's take-out count: the whole quantity when take-out is chosen for
        // the order as a whole (option 2), otherwise the line's own take-out count.
        r.vat = k.TAKEOUT_OPTION == 2 ? line.qty : line.takeout;
        r.ordNo = kitchen.next(false);
        // The kitchen number is kept on the cart line too, so the screen's frames and the kitchen
        // printout can show it.
        if (CartLine *m = cart.mutableLine(line.no))
            m->State5 = r.ordNo;
        if (const StoreStatus st = write(r, QStringLiteral("추가상품:")); st != StoreStatus::Stored)
            return stop(st);
        for (const cartrows::LineOption &opt : cartrows::lineOptions(c, line)) {
            RowValues o = optionRow(c, opt);
            // take-out count x the part's quantity for one set of the line (toppings count
            // per unit; a step-by-step set keeps the whole line's count per step)
            const int perStep = k.useSetMenuType == 1 && line.qty > 0 ? opt.qty / line.qty : opt.qty;
            // Worked example: topping type, line qty 2, option qty 4, takeout 1 gives perStep 2
            // and vat 2.
            o.vat = line.takeout * perStep;
            o.ordNo = kitchen.next(true);
            if (const StoreStatus st = write(o, QStringLiteral("추가(세트)상품:")); st != StoreStatus::Stored)
                return stop(st);
        }
    }

    // The header is written last, after every row is stored; if it fails, nothing is committed.
    if (!insertHeader(db, rec, posNo, tableNo, iSelTableNo, memName, &error))
        return from(failed(rec, error));
    SetErrorLog(QStringLiteral("TableSave_sub : ") + QString::number(rec.PAY_AMT));
    if (!t.commit())
        return from(failed(rec, t.errorText()));
    return {StoreStatus::Stored, {}, tableNo};
}

} // namespace preorder
