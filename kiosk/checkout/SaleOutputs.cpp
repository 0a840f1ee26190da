// The outputs of a saved sale under their pending mark: the sale commits with the names of
// the printouts and calls still to run and keeps its open order as their source; each output
// that ran is noted on the mark; the last one deletes the open order and settles the mark in
// one transaction. A restart that finds the mark runs what is left, the kitchen first, and
// the paper says that it is printed again.
#include "checkout/KioskCheckout.h"

#include "checkout/CheckoutOutputs.h"
#include "printing/KitchenText.h"
#include "sale/OpenOrder.h"
#include "sale/OpenOrderPoints.h"
#include "core/runtime/KillPoint.h"
#include "core/runtime/Log.h"
#include "core/settings/Settings.h"
#include "core/settings/PointService.h"
#include "checkout/CheckoutScreen.h"
#include "sale/MoneyGuard.h"

#include <QSqlError>
#include <QSqlQuery>
#include <exception>
#include <optional>

namespace {

std::optional<CheckoutOutput> standardOutput(const QString &name)
{
    for (CheckoutOutput o : {CheckoutOutput::TicketPrn, CheckoutOutput::LEETEKCall, CheckoutOutput::AdvKitPrnEx,
                             CheckoutOutput::KitPrn, CheckoutOutput::OrderKitPrn, CheckoutOutput::PrintReceipt,
                             CheckoutOutput::TakeoutNotice, CheckoutOutput::TakeoutLabel,
                             CheckoutOutput::NoTakeoutLabel})
        if (checkoutOutputName(o) == name)
            return o;
    return std::nullopt;
}

QStringList doneOf(const payintent::Intent &mark)
{
    return payintent::keyValue(mark.keys, QStringLiteral("done")).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

void overlaySale(QSqlDatabase db, const payintent::Intent &mark, TORDER_REC_AMT &rec)
{
    const QString mjdt = payintent::keyValue(mark.keys, QStringLiteral("mjdt"));
    const int pseq = payintent::keyValue(mark.keys, QStringLiteral("pseq")).toInt();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT TOTALAMT, CASH, CREDIT, ADVAMT, POINTAMT, SALEAMT, ACCEPTAMT, RECVAMT, SENDAMT, "
                             "VAT, SVCAMT, REGNO, REGSEQ, PREGSEQ, AREGSEQ, TABLENO, TABLENM, ORDNO, SENDGB FROM "
                             "HSALETOTAL WHERE POSNO = ? AND MJDT = ? AND PSEQ = ?"));
    q.addBindValue(settings().CurPosNO.trimmed().toInt());
    q.addBindValue(mjdt);
    q.addBindValue(pseq);
    if (!q.exec() || !q.next()) {
        SetErrorLog(QStringLiteral("pending outputs: sale %1/%2 not read ").arg(mjdt).arg(pseq) + q.lastError().text());
        return;
    }
    rec.PAY_AMT = q.value(0).toInt();
    rec.CASH_AMT = q.value(1).toInt();
    rec.CARD_AMT = q.value(2).toInt();
    rec.ADV_AMT = q.value(3).toInt();
    rec.POINT_APPRAMT = q.value(4).toInt();
    rec.COUPON_APPRAMT = q.value(5).toInt() - rec.POINT_APPRAMT;
    rec.ACCEPT_AMT = q.value(6).toInt();
    rec.RECV_AMT = q.value(7).toInt();
    rec.SEND_AMT = q.value(8).toInt();
    rec.VAT = q.value(9).toInt();
    rec.SVC = q.value(10).toInt();
    rec.CARD_APPR_NO = q.value(11).toString().trimmed();
    rec.CARDSEQ = q.value(12).toInt();
    rec.POINTSEQ = q.value(13).toInt();
    rec.ADVSEQ = q.value(14).toInt();
    rec.ORDNO = q.value(15).toInt();
    rec.COUPON_APPRNO = q.value(16).toString().trimmed();
    rec.CASHSEQ = q.value(17).toInt();
    rec.CASH_APPR_NO = q.value(18).toString().trimmed();
    rec.MJDT = mjdt;
    rec.POSNO = settings().CurPosNO;
    rec.PSEQ = pseq;
    rec.BILLNO = salesave::billNo(mjdt, settings().CurPosNO, pseq);
}

// The change of the sale as journalled: what was asked and, on a voucher, its number.
void overlayChange(QSqlDatabase db, TORDER_REC_AMT &rec)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT SALEGB, BARCODENO, REQ_AMT, RES_AMT, RETURN_100, RETURN_500, RETURN_1000 FROM "
                             "KIOSK_CASH WHERE ORDSTAMP = ? AND POSNO = ? AND SALEGB IN ('1', '3') ORDER BY CRT_DATE"));
    q.addBindValue(rec.ORDER_TIME.left(14));
    q.addBindValue(settings().CurPosNO);
    if (!q.exec())
        return;
    while (q.next()) {
        rec.REQ_AMT = q.value(2).toInt();
        rec.RETURN_100 = q.value(4).toInt();
        rec.RETURN_500 = q.value(5).toInt();
        rec.RETURN_1000 = q.value(6).toInt();
        if (q.value(0).toString().trimmed() == QLatin1String("1")) {
            rec.CASH_BARCODE = q.value(1).toString().trimmed();
            rec.RES_AMT = q.value(3).toInt();
        }
    }
}

} // namespace

QStringList saleOutputNames(const QList<CheckoutOutput> &outputs)
{
    QStringList names;
    for (CheckoutOutput o : outputs)
        names << checkoutOutputName(o);
    return names;
}

QStringList kitchenFirst(const QStringList &names)
{
    QStringList kitchen, rest;
    for (const QString &n : names)
        (n == checkoutOutputName(CheckoutOutput::KitPrn) || n == checkoutOutputName(CheckoutOutput::AdvKitPrnEx)
             ? kitchen
             : rest)
            << n;
    return kitchen + rest;
}

QString markedReprint(const QString &text, int colCnt)
{
    const QString mark = kitchentext::gsSize(0x10) + kitchentext::centredTitle(QStringLiteral("** 재출력 **"), false, colCnt)
                         + kitchentext::kLF;
    if (text.startsWith(kitchentext::kInit))
        return kitchentext::kInit + mark + text.mid(kitchentext::kInit.size());
    return mark + text;
}

QStringList TKioskCheckout::standardOutputNames() const
{
    return saleOutputNames(checkoutOutputs(checkoutOutputInputs(orderTakeout())));
}

bool TKioskCheckout::saveSaleWithOutputs(const QStringList &outputs)
{
    m_outputsDue = outputs.join(QLatin1Char(','));
    const bool saved = saleSave();
    m_outputsDue.clear();
    return saved;
}

void TKioskCheckout::runOneOutput(const QString &name)
{
    try {
        if (const std::optional<CheckoutOutput> o = standardOutput(name)) {
            runCheckoutOutputs(*this, {*o}); // catches and logs what a printer throws
        } else if (name == kPrepaidTicketsOutput) {
            PrePhisTicketPrn();
        } else if (name == kChangeVoucherOutput) {
            printVoucher();
        } else {
            SetErrorLog(QStringLiteral("unknown output ") + name.left(40));
        }
    } catch (const std::exception &e) {
        SetErrorLog(name + QStringLiteral(" error: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        SetErrorLog(name + QStringLiteral(" error"));
    }
}

void TKioskCheckout::runSaleOutputs(const QStringList &names, QStringList done)
{
    const qint64 mark = m_outputsMark;
    QSqlDatabase db = database();
    for (const QString &name : names) {
        if (done.contains(name))
            continue;
        runOneOutput(name);
        done << name;
        if (mark > 0) {
            moneyguard::MoneyGuard(db).addKeys(mark, payintent::keyText({{QStringLiteral("done"), done.join(QLatin1Char(','))}}));
            killPoint(QStringLiteral("output.done"));
        }
    }
    m_outputsMark = 0;
    if (mark <= 0)
        return;
    // The source of the outputs and their mark go together.
    QString why;
    const QSqlError e = StoreDatabase::runOwnTransaction(db, QStringLiteral("sale outputs"), [&](QSqlDatabase &d) {
        if (!openorder::deleteOrderRows(d, settings().CurPosNO.trimmed().toInt(), openorder::kKioskTable, &why))
            return QSqlError(why, {}, QSqlError::UnknownError);
        if (!moneyguard::MoneyGuard(d).settleIn(d, mark, payintent::State::Done, QStringLiteral("printed"), 0, &why))
            return QSqlError(why, {}, QSqlError::UnknownError);
        return QSqlError();
    });
    if (e.type() != QSqlError::NoError)
        SetErrorLog(QStringLiteral("sale outputs done, mark %1 not cleared: ").arg(mark) + e.text());
    else
        SetErrorLog(QStringLiteral("sale outputs done, order %1 closed").arg(ORDER_REC_AMT.ORDNO));
}

payintent::Intent TKioskCheckout::pendingOutputsOf(const QString &orderStamp) const
{
    bool ok = false;
    for (const payintent::Intent &i : payintent::unsettled(database(), settings().CurPosNO, &ok))
        if (i.kind == payintent::Kind::Outputs && i.state == payintent::State::Open && !orderStamp.isEmpty()
            && i.ordStamp == orderStamp.left(14))
            return i;
    return {};
}

void TKioskCheckout::finishPendingOutputs(const openorder::StoredOrder &order, const payintent::Intent &mark)
{
    SetErrorLog(QStringLiteral("pending outputs of order %1 (%2): ").arg(order.header.ordNo).arg(order.header.dlName)
                + payintent::keyValue(mark.keys, QStringLiteral("outputs")) + QStringLiteral(" done ")
                + payintent::keyValue(mark.keys, QStringLiteral("done")));
    QSqlDatabase db = database();
    const TKioskSettings &k = kioskSettings();
    TORDER_REC_AMT &rec = ORDER_REC_AMT;
    const openorder::StoredHeader &h = order.header;
    rec.PAY_AMT = h.amount;
    rec.ORDNO = h.ordNo;
    rec.CASHSEQ = h.cashSeq;
    rec.CARDSEQ = h.cardSeq;
    rec.ADVSEQ = h.advSeq;
    rec.ORDER_TIME = h.dlName;
    if (TCheckoutScreen *w = checkoutScreen())
        w->iSelTableNo = k.useTableNoSel ? h.orderInc : 0;
    m_cart->loadLines(openorder::resumeLines(order.rows, k.KIOSK_Sale_TYPE == 1));
    openorder::restorePointUse(db, settings().CurPosNO,
                               settings().PointGB == PointService::Member && settings().useStockStamp, rec);
    openorder::restorePayments(db, settings().CurPosNO, rec);
    overlaySale(db, mark, rec);
    overlayChange(db, rec);

    m_outputsMark = mark.id;
    m_reprint = true;
    const QStringList names =
        kitchenFirst(payintent::keyValue(mark.keys, QStringLiteral("outputs")).split(QLatin1Char(','), Qt::SkipEmptyParts));
    runSaleOutputs(names, doneOf(mark));
    m_reprint = false;
    if (TCheckoutScreen *w = checkoutScreen())
        w->FormClear();
}
