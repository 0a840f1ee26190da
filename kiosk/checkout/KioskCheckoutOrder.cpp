#include "checkout/KioskCheckout.h"

#include <QSqlQuery>
#include "sale/OpenOrderPoints.h"

#include "sale/OpenOrder.h"
#include "sale/MoneyGuard.h"
#include "sale/SqlSteps.h"
#include "core/store/BusinessDay.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/devices/Frames.h"
#include "core/devices/OrderNoticeLink.h"
#include "core/settings/PointService.h"
#include "checkout/CheckoutScreen.h"

void TKioskCheckout::setDatabase(const QString &connectionName)
{
    m_connection = connectionName;
    m_ibt = std::make_unique<TIBTransaction>(connectionName);
}

QSqlDatabase TKioskCheckout::database() const
{
    if (!m_connection.isEmpty())
        return QSqlDatabase::database(m_connection, false);
    return DM ? DM->DB : storeDb();
}

TIBTransaction &TKioskCheckout::transaction()
{
    if (!m_ibt && DM)
        return DM->IBT;
    if (!m_ibt)
        m_ibt = std::make_unique<TIBTransaction>(storeDb().connectionName());
    return *m_ibt;
}

OpenOrderRef TKioskCheckout::openOrder() const
{
    return OpenOrderRef{settings().CurPosNO, openorder::kKioskTable};
}

QString TKioskCheckout::orderTakeout() const
{
    return ORDER_REC_AMT.TAKEOUT;
}

void TKioskCheckout::setOrderTakeout(const QString &takeout)
{
    ORDER_REC_AMT.TAKEOUT = takeout;
}

bool TKioskCheckout::TableSave()
{
    TCheckoutScreen *w = checkoutScreen();
    int table = w ? w->iSelTableNo : 0;
    const OrderTotals t = m_cart->lastTotals();
    const openorder::StoreResult r = openorder::TableSave(database(), transaction(), m_cart->model, t.count, t.fee,
                                                          m_cart->feeVat, table, ORDER_REC_AMT);
    if (w)
        w->iSelTableNo = table;
    switch (r.status) {
    case openorder::StoreStatus::Stored:
        if (w)
            w->OrderSave = true;
        return true;
    case openorder::StoreStatus::NoRowKey:
        if (w)
            w->SetMSG(QStringLiteral(" 순번을 읽어오지 못하였습니다."), true);
        return false;
    case openorder::StoreStatus::Failed:
        DunmoMsg(lang().sMSG_ARRAY[DSP_MSG_ORDER_SAVE_ERROR] + r.error, 2);
        return false;
    }
    return false;
}

// A points or coupon use the open order still holds when it is given up stays taken at the
// service: it goes on record for staff (with the service's transaction), who undo it there,
// instead of leaving with the order's rows.
void TKioskCheckout::keepHeldPointUseForStaff()
{
    QSqlDatabase db = database();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT DLNAME, POINTSEQ, COALESCE(POINTAMT, 0) + COALESCE(COUPONAMT, 0), POINTTRNO, POINTMEMNO, "
                             "COUPONNO FROM HTABLE_SUB "
                             "WHERE POSNO = ? AND TABLENO = ?"));
    q.addBindValue(settings().CurPosNO.trimmed().toInt());
    q.addBindValue(openorder::kKioskTable);
    if (!q.exec() || !q.next())
        return;
    const qint64 amount = q.value(2).toLongLong();
    const QString trans = q.value(3).toString().trimmed();
    const QString coupon = q.value(5).toString().trimmed();
    if (q.value(1).toInt() <= 0 && amount <= 0 && trans.isEmpty() && coupon.isEmpty())
        return;
    moneyguard::Request r = moneyguard::Request::forOrder(
        moneyguard::Effect::PointsUse, openorder::kKioskTable, amount,
        settings().PointGB == PointService::Touching ? QStringLiteral("TOUCHING") : QStringLiteral("MEMBER"),
        payintent::keyText({{QStringLiteral("use"), QStringLiteral("points")},
                            {QStringLiteral("trans"), trans},
                            {QStringLiteral("coupon"), coupon},
                            {QStringLiteral("member"), maskSensitive(q.value(4).toString().trimmed())}}));
    r.ordStamp = q.value(0).toString().trimmed().left(14);
    r.what = moneyguard::For::order(r.ordStamp);
    r.rowKey = q.value(1).toInt();
    // the use is out already: it goes straight to staff
    const qint64 id = moneyguard::MoneyGuard(db).recordForStaff(
        r, QStringLiteral("order given up while it held a points use: undo it at the service"));
    if (id <= 0) {
        SetErrorLog(QStringLiteral("OrderDelete: points use %1 of %2 held by the given-up order, not put on record")
                        .arg(trans)
                        .arg(amount));
        return;
    }
    checkoutscreen::mainDevices().SMS_MSG_Send(settings().CurPosNO + QStringLiteral("키오스크 결제확인필요 POINTS ")
                               + QString::number(amount));
}

void TKioskCheckout::OrderDelete()
{
    SetErrorLog(QStringLiteral("OrderDelete"));
    // A touch or time-out while the machine still pays back the order's notes would pay them
    // back again: the call that runs finishes the order.
    if (m_settlingHeld) {
        SetErrorLog(QStringLiteral("OrderDelete: the order's money is being given back already"));
        return;
    }
    // "Cancel all", "home" and the time-out never drop money the order holds: a paid order
    // is finished as a sale, cash taken in is given back or owed on a voucher first.
    m_settlingHeld = true;
    const bool settled = settleHeldMoney();
    m_settlingHeld = false;
    if (settled)
        return;
    keepHeldPointUseForStaff();
    QString error;
    if (!openorder::deleteOpenOrder(database(), transaction(), settings().CurPosNO, &error)) {
        SetErrorLog(QStringLiteral("주문자료삭제중 오류.. Ordno:") + QString::number(ORDER_REC_AMT.ORDNO) + QLatin1Char(' ')
                    + error);
        DunmoMsg(lang().sMSG_ARRAY[DSP_MSG_ORDER_SAVE_ERROR] + error, 2);
        return;
    }
    SetErrorLog(QStringLiteral("OrderDelete: open order %1 deleted").arg(ORDER_REC_AMT.ORDNO));
}

bool TKioskCheckout::FirstAction()
{
    SetErrorLog(QStringLiteral("FirstAction"));
    // cash rows kept on disk through an outage reach the journal before anything reads it
    flushHeldRows();
    const TKioskSettings &k = kioskSettings();
    const QString pos = settings().CurPosNO;
    QSqlDatabase db = database();
    openorder::StoredOrder order;
    QString error;
    if (!openorder::readOpenOrder(db, pos, order, &error)) {
        SetErrorLog(QStringLiteral("FirstAction: ") + error);
        return false;
    }
    if (!order.found)
        return false;
    const openorder::StoredHeader &h = order.header;
    // A sale whose outputs did not all run: they run now, then the order is gone.
    if (const payintent::Intent mark = pendingOutputsOf(h.dlName); mark.id > 0) {
        finishPendingOutputs(order, mark);
        return false;
    }
    // The sale was saved but its open order could not be deleted: never offer it again.
    if (openorder::alreadySold(db, pos, h)) {
        SetErrorLog(QStringLiteral("FirstAction: order %1 already sold, open order deleted").arg(h.ordNo));
        if (!openorder::deleteOpenOrder(db, transaction(), pos, &error))
            SetErrorLog(QStringLiteral("FirstAction: ") + error);
        return false;
    }
    bool stored = true;
    if (k.TAKEOUT_OPTION == 4) {
        // The next store writes the fee again, and would wipe the payment keys with it: an
        // order that holds a payment keeps its fee row and stays stored.
        const bool paid = h.hasPaymentKey() || openorder::lastNoteCount(db, pos, h.dlName).total() > 0;
        if (!paid) {
            TIBTransaction &ibt = transaction();
            const bool dropped = (!ibt.InTransaction() || ibt.Commit()) && ibt.StartTransaction()
                                 && sqlsteps::run(db,
                                                  QStringLiteral("DELETE FROM HTABLE WHERE POSNO = :POSNO AND TABLENO "
                                                                 "= :TABLENO AND STOCKCODE = '00000000'"),
                                                  {{"POSNO", pos.trimmed().toInt()}, {"TABLENO", openorder::kKioskTable}},
                                                  &error)
                                 && ibt.Commit();
            if (!dropped) {
                ibt.Rollback();
                SetErrorLog(QStringLiteral("FirstAction: fee row not deleted ") + error);
            }
            stored = false;
        }
    }
    TORDER_REC_AMT &rec = ORDER_REC_AMT;
    rec.PAY_AMT = h.amount;
    rec.ORDNO = h.ordNo;
    rec.CASHSEQ = h.cashSeq;
    rec.CARDSEQ = h.cardSeq;
    rec.ADVSEQ = h.advSeq;
    rec.ORDER_TIME = h.dlName;
    TCheckoutScreen *w = checkoutScreen();
    if (w)
        w->iSelTableNo = k.useTableNoSel ? h.orderInc : 0;

    m_cart->loadLines(openorder::resumeLines(order.rows, k.KIOSK_Sale_TYPE == 1));
    openorder::restorePointUse(db, pos, settings().PointGB == PointService::Member && settings().useStockStamp, rec);
    openorder::restorePayments(db, pos, rec);
    if (w)
        w->OrderSave = stored;
    return true;
}

bool TKioskCheckout::saleSave()
{
    const OrderTotals t = m_cart->lastTotals();
    salesave::Options options = saleOptions;
    options.pendingOutputs = m_outputsDue;
    const salesave::Result r =
        salesave::saleSave(database(), transaction(), m_cart->model, t.count, ORDER_REC_AMT, options);
    m_outputsMark = r.saved ? r.outputsMark : 0;
    if (r.saved && r.noticeDue)
        sendOrderNotice();
    for (const QString &text : r.messages)
        DunmoMsg(text, 2);
    return r.saved;
}

void TKioskCheckout::sendOrderNotice()
{
    // Only a connected link carries the notice; nothing is kept for later.
    OrderNoticeLink *link = m_devices.notice;
    if (!link || !link->isConnected())
        return;
    // a failed write is logged by the link and stops nothing
    link->sendNotice(orderNoticePayload(settings().CurPosNO, QString::number(ORDER_REC_AMT.ORDNO)));
}

void TKioskCheckout::sendTakeoutNotice()
{
    OrderNoticeLink *link = m_devices.notice;
    if (!link || !link->isConnected())
        return;
    const TORDER_REC_AMT &rec = ORDER_REC_AMT;
    link->sendNotice(orderNoticePayloadWithTotal(settings().CurPosNO, QString::number(rec.ORDNO), rec.PAY_AMT));
}
