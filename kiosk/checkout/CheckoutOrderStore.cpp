#include "checkout/CheckoutOrderStore.h"

#include <QSqlQuery>
#include "sale/OpenOrderPoints.h"

#include "sale/OpenOrder.h"
#include "sale/MoneyGuard.h"
#include "sale/SqlSteps.h"
#include "core/store/BusinessDay.h"
#include "core/store/DataModule.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/devices/Frames.h"
#include "core/devices/OrderNoticeLink.h"
#include "checkout/CheckoutScreen.h"
#include "payment/HeldApprovals.h"
#include "core/settings/PointService.h"

CheckoutOrderStore::CheckoutOrderStore(std::shared_ptr<ICart> cart, OrderNoticeLink *notice, OrderInProgress &order,
                                       const CheckoutWindow &window)
    : m_cart(std::move(cart))
    , m_notice(notice)
    , m_order(order)
    , m_window(window)
{
}

CheckoutOrderStore::~CheckoutOrderStore() = default;

void CheckoutOrderStore::setDatabase(const QString &connectionName)
{
    m_connection = connectionName;
}

QSqlDatabase CheckoutOrderStore::database() const
{
    if (!m_connection.isEmpty())
        return QSqlDatabase::database(m_connection, false);
    return DM ? DM->DB : storeDb();
}

OpenOrderRef CheckoutOrderStore::openOrder() const
{
    return OpenOrderRef{settings().CurPosNO, openorder::kKioskTable};
}

bool CheckoutOrderStore::TableSave()
{
    int table = m_order.tableNo();
    const OrderTotals t = m_cart->lastTotals();
    const openorder::StoreResult r =
        openorder::TableSave(database(), m_cart->model, t.count, t.fee, m_cart->feeVat, table, m_order.record());
    m_order.setTableNo(table);
    switch (r.status) {
    case openorder::StoreStatus::Stored: m_order.setStored(true); return true;
    case openorder::StoreStatus::NoRowKey:
        m_window.say(QStringLiteral(" 순번을 읽어오지 못하였습니다."), true);
        return false;
    case openorder::StoreStatus::Failed:
        // the store gone since the pay touch asked: the customer reads the pause, not the engine
        if (!storeAnswersNow()) {
            m_window.say(TDM::storePausedText(), false);
            return false;
        }
        // the words on the bar in place of a request to pay, the engine's only in the log
        SetErrorLog(lang().sMSG_ARRAY[DSP_MSG_ORDER_SAVE_ERROR] + r.error);
        m_window.say(lang().sMSG_ARRAY[DSP_MSG_ORDER_SAVE_ERROR], true);
        return false;
    }
    return false;
}

bool CheckoutOrderStore::storeOrder()
{
    if (m_order.stored())
        return true;
    if (!TableSave())
        return false;
    m_order.setStored(true);
    return true;
}

// A points or coupon use the open order still holds when it is given up stays taken at the
// service: it goes on record for staff (with the service's transaction), who undo it there,
// instead of leaving with the order's rows.
void CheckoutOrderStore::keepHeldPointUseForStaff()
{
    QSqlDatabase db = database();
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "SELECT DLNAME, POINTSEQ, COALESCE(POINTAMT, 0) + COALESCE(COUPONAMT, 0), POINTTRNO, POINTMEMNO, "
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
        m_order.record(), moneyguard::Effect::PointsUse, openorder::kKioskTable, amount,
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
    m_window.devices().SMS_MSG_Send(settings().CurPosNO + QStringLiteral("키오스크 결제확인필요 POINTS ")
                                    + QString::number(amount));
}

bool CheckoutOrderStore::saleSave(const QStringList &outputs, qint64 *outputsMark, bool boxOnRefusal)
{
    if (outputsMark)
        *outputsMark = 0;
    // An approval of this order that the store could not take is on the kiosk's disk: the sale
    // is made from the store once the approval is stored there with its key (the resume).
    if (HeldApprovals().holdsOrder(m_order.record().ORDER_TIME)) {
        SetErrorLog(QStringLiteral("sale not saved: the order's approval waits on disk for the store"));
        return false;
    }
    const OrderTotals t = m_cart->lastTotals();
    salesave::Options options = m_options;
    options.pendingOutputs = outputs.join(QLatin1Char(','));
    const salesave::Result r = salesave::saleSave(database(), m_cart->model, t.count, m_order.record(), options);
    if (outputsMark)
        *outputsMark = r.saved ? r.outputsMark : 0;
    if (r.saved && r.noticeDue)
        sendOrderNotice();
    for (const QString &text : r.messages) {
        // A saved sale never waits on a touch: what went wrong beside it is staff's, in the log. A
        // box waits for a touch, so only staff's own sale shows a refusal in one; a paid order's
        // refused sale is said on the cover in words and tried again meanwhile.
        if (r.saved)
            SetErrorLog(QStringLiteral("sale saved: ") + text);
        else if (boxOnRefusal)
            DunmoMsg(text, 2);
        else
            SetErrorLog(QStringLiteral("sale not saved: ") + text);
    }
    return r.saved;
}

void CheckoutOrderStore::sendOrderNotice()
{
    // Only a connected link carries the notice; nothing is kept for later.
    OrderNoticeLink *link = m_notice;
    if (!link || !link->isConnected())
        return;
    // a failed write is logged by the link and stops nothing
    link->sendNotice(orderNoticePayload(settings().CurPosNO, QString::number(m_order.record().ORDNO)));
}

void CheckoutOrderStore::dropOrder()
{
    keepHeldPointUseForStaff();
    QString error;
    if (!openorder::deleteOpenOrder(database(), settings().CurPosNO, &error)) {
        SetErrorLog(QStringLiteral("주문자료삭제중 오류.. Ordno:") + QString::number(m_order.record().ORDNO)
                    + QLatin1Char(' ') + error);
        // the store away: the customer reads the pause, the engine's text stays in the log
        if (!storeAnswersNow()) {
            m_window.say(TDM::storePausedText(), false);
            return;
        }
        // the engine's text is in the log above; the customer reads the words on the bar
        m_window.say(lang().sMSG_ARRAY[DSP_MSG_ORDER_SAVE_ERROR], true);
        return;
    }
    SetErrorLog(QStringLiteral("OrderDelete: open order %1 deleted").arg(m_order.record().ORDNO));
}
