// The outputs of a saved sale under their pending mark (SaleOutputs.h), and the names and
// order of the outputs.
#include "checkout/SaleOutputs.h"
#include "core/store/OrderRecord.h"

#include "checkout/CheckoutChange.h"
#include "checkout/CheckoutOrderStore.h"
#include "checkout/CheckoutPrintouts.h"

#include "checkout/CheckoutOutputs.h"
#include "printing/KitchenText.h"
#include "sale/OpenOrder.h"
#include "sale/OpenOrderPoints.h"
#include "core/runtime/KillPoint.h"
#include "core/runtime/Log.h"
#include "core/settings/Settings.h"
#include "checkout/CheckoutScreen.h"
#include "sale/MoneyGuard.h"
#include "sale/SaleHeader.h"

#include <QSqlError>
#include <QSqlQuery>
#include <exception>
#include <optional>
#include "core/settings/PointService.h"
#include "core/store/StoreTransaction.h"

namespace {

// Maps a stored name back to one of the nine standard outputs by comparing each one's name. Any
// other name, such as the prepaid tickets or the change voucher, gives nullopt.
std::optional<CheckoutOutput> standardOutput(const QString &name)
{
    for (CheckoutOutput o :
         {CheckoutOutput::TicketPrn, CheckoutOutput::LEETEKCall, CheckoutOutput::AdvKitPrnEx, CheckoutOutput::KitPrn,
          CheckoutOutput::OrderKitPrn, CheckoutOutput::PrintReceipt, CheckoutOutput::TakeoutNotice,
          CheckoutOutput::TakeoutLabel, CheckoutOutput::NoTakeoutLabel})
        if (checkoutOutputName(o) == name)
            return o;
    return std::nullopt;
}

// An absent or empty "done" key gives an empty list.
QStringList doneOf(const payintent::Intent &mark)
{
    return payintent::keyValue(mark.keys, QStringLiteral("done")).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Overwrites the rebuilt record's amounts and numbers with the saved sale header named by the
// mark's mjdt and pseq keys, so reprints show the stored sale. If the header cannot be read, it
// logs and leaves the record as restored.
void overlaySale(QSqlDatabase db, const payintent::Intent &mark, TORDER_REC_AMT &rec)
{
    const QString mjdt = payintent::keyValue(mark.keys, QStringLiteral("mjdt"));
    const int pseq = payintent::keyValue(mark.keys, QStringLiteral("pseq")).toInt();
    salesave::SaleHeader h;
    QString error;
    if (!salesave::readSaleHeader(db, settings().CurPosNO.trimmed().toInt(), mjdt, pseq, &h, &error)) {
        SetErrorLog(QStringLiteral("pending outputs: sale %1/%2 not read ").arg(mjdt).arg(pseq) + error);
        return;
    }
    rec.PAY_AMT = h.TOTALAMT;
    rec.CASH_AMT = h.CASH;
    rec.CARD_AMT = h.CREDIT;
    rec.ADV_AMT = h.ADVAMT;
    rec.POINT_APPRAMT = h.POINTAMT;
    // The coupon amount is what SALEAMT leaves after the points; for example, SALEAMT 3000 with
    // POINTAMT 1000 gives 2000.
    rec.COUPON_APPRAMT = int(h.SALEAMT) - rec.POINT_APPRAMT;
    rec.ACCEPT_AMT = h.ACCEPTAMT;
    rec.RECV_AMT = h.RECVAMT;
    rec.SEND_AMT = h.SENDAMT;
    rec.VAT = h.VAT;
    rec.SVC = h.SVCAMT;
    rec.CARD_APPR_NO = h.REGNO;
    rec.CARDSEQ = h.REGSEQ;
    rec.POINTSEQ = h.PREGSEQ;
    rec.ADVSEQ = h.AREGSEQ;
    rec.ORDNO = h.TABLENO;
    rec.COUPON_APPRNO = h.TABLENM;
    rec.CASHSEQ = h.ORDNO;
    rec.CASH_APPR_NO = h.SENDGB;
    rec.MJDT = mjdt;
    rec.POSNO = settings().CurPosNO;
    rec.PSEQ = pseq;
    rec.BILLNO = salesave::billNo(mjdt, settings().CurPosNO, pseq);
}

// The change of the sale as journalled: what was asked and, on a voucher, its number.
void overlayChange(QSqlDatabase db, TORDER_REC_AMT &rec)
{
    // Rows match on the first 14 characters of ORDER_TIME and this POS, kinds 1 and 3, oldest
    // first; a failed query leaves the record unchanged.
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT SALEGB, BARCODENO, REQ_AMT, RES_AMT, RETURN_100, RETURN_500, RETURN_1000 FROM "
                             "KIOSK_CASH WHERE ORDSTAMP = ? AND POSNO = ? AND SALEGB IN ('1', '3') ORDER BY CRT_DATE"));
    q.addBindValue(rec.ORDER_TIME.left(14));
    q.addBindValue(settings().CurPosNO);
    if (!q.exec())
        return;
    // Each row overwrites the request and return counts, so the newest row wins; only kind 1 rows
    // set the barcode and RES_AMT.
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

// Order within each group is kept. For example, names for PrintReceipt, KitPrn, TicketPrn and
// AdvKitPrnEx come out as KitPrn, AdvKitPrnEx, PrintReceipt, TicketPrn.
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

// The title is set in GS ! 0x10 size and ends with a line feed; text starting with ESC @ keeps
// that command first.
QString markedReprint(const QString &text, int colCnt)
{
    const QString mark = kitchentext::gsSize(0x10)
                         + kitchentext::centredTitle(QStringLiteral("** 재출력 **"), false, colCnt) + kitchentext::kLF;
    if (text.startsWith(kitchentext::kInit))
        return kitchentext::kInit + mark + text.mid(kitchentext::kInit.size());
    return mark + text;
}

SaleOutputRunner::SaleOutputRunner(ICheckout &outputs, CheckoutOrderStore &store, CheckoutPrintouts &printouts,
                                   CheckoutChange &change)
    : m_outputs(outputs)
    , m_store(store)
    , m_printouts(printouts)
    , m_change(change)
{
}

QStringList SaleOutputRunner::standardNames() const
{
    // The names follow from the order's take-out value through the shared output list.
    return saleOutputNames(checkoutOutputs(checkoutOutputInputs(m_outputs.orderTakeout())));
}

bool SaleOutputRunner::saveSale(const QStringList &outputs, bool boxOnRefusal)
{
    // m_mark is handed to the store so the mark of the saved sale reaches run.
    return m_store.saleSave(outputs, &m_mark, boxOnRefusal);
}

void SaleOutputRunner::runOne(const QString &name)
{
    try {
        if (const std::optional<CheckoutOutput> o = standardOutput(name)) {
            // Each output is isolated; an exception from one is logged under its name and the
            // others still run.
            runCheckoutOutputs(m_outputs, {*o}); // catches and logs what a printer throws
        } else if (name == kPrepaidTicketsOutput) {
            m_printouts.PrePhisTicketPrn();
        } else if (name == kChangeVoucherOutput) {
            m_change.printVoucher();
        } else {
            // An unknown name is logged, cut to 40 characters, and run still counts it as done.
            SetErrorLog(QStringLiteral("unknown output ") + name.left(40));
        }
    } catch (const std::exception &e) {
        SetErrorLog(name + QStringLiteral(" error: ") + QString::fromLocal8Bit(e.what()));
    } catch (...) {
        SetErrorLog(name + QStringLiteral(" error"));
    }
}

void SaleOutputRunner::run(const QStringList &names, QStringList done)
{
    // Copied first because m_mark is reset below; a mark of 0 or less means nothing is noted or
    // settled.
    const qint64 mark = m_mark;
    QSqlDatabase db = m_store.database();
    // A paid sale never waits on a touch: a printer's trouble is told on the screen, not in a box;
    // staff printing the papers of a sale they settled read it in theirs.
    std::optional<NoticesOnScreen> onScreen;
    // The on-screen notices stay in force for the whole loop, and only when staff are not
    // printing.
    if (!m_printouts.staffPrinting())
        onScreen.emplace(m_store.window());
    for (const QString &name : names) {
        if (done.contains(name))
            continue;
        runOne(name);
        // A name counts as done once it has run, whether it succeeded or threw. The done list is
        // written on the mark before the next output, so a restart from here skips it.
        done << name;
        if (mark > 0) {
            moneyguard::MoneyGuard(db).addKeys(
                mark, payintent::keyText({{QStringLiteral("done"), done.join(QLatin1Char(','))}}));
            killPoint(QStringLiteral("output.done"));
        }
    }
    // The standard outputs end with the take-out label step; without the receipt among them
    // no completion screen comes, and its words are told instead.
    const auto named = [&names](CheckoutOutput o) { return names.contains(checkoutOutputName(o)); };
    if ((named(CheckoutOutput::TakeoutLabel) || named(CheckoutOutput::NoTakeoutLabel))
        && !named(CheckoutOutput::PrintReceipt))
        m_printouts.completedWithoutScreen();
    // Reset before settling, so a failed settle still leaves the runner without a mark for the
    // next sale.
    m_mark = 0;
    if (mark <= 0)
        return;
    // The source of the outputs and their mark go together.
    QString why;
    // Deleting the open order rows and settling the mark as Done run in one retried transaction; a
    // failure in either step returns its message and is logged with the mark.
    const QSqlError e = StoreTransaction::retried(db, QStringLiteral("sale outputs"), [&](QSqlDatabase &d) {
        if (!openorder::deleteOrderRows(d, settings().CurPosNO.trimmed().toInt(), openorder::kKioskTable, &why))
            return QSqlError(why, {}, QSqlError::UnknownError);
        if (!moneyguard::MoneyGuard(d).settleIn(d, mark, payintent::State::Done, QStringLiteral("printed"), 0, &why))
            return QSqlError(why, {}, QSqlError::UnknownError);
        return QSqlError();
    });
    if (e.type() != QSqlError::NoError)
        SetErrorLog(QStringLiteral("sale outputs done, mark %1 not cleared: ").arg(mark) + e.text());
    else
        SetErrorLog(QStringLiteral("sale outputs done, order %1 closed").arg(m_store.order().record().ORDNO));
}

// Looks among this POS's unsettled intents for an open Outputs intent whose stamp equals the first
// 14 characters of the order stamp. An empty stamp, or no match, gives a default intent.
payintent::Intent SaleOutputRunner::pendingOf(const QString &orderStamp) const
{
    bool ok = false;
    for (const payintent::Intent &i : payintent::unsettled(m_store.database(), settings().CurPosNO, &ok))
        if (i.kind == payintent::Kind::Outputs && i.state == payintent::State::Open && !orderStamp.isEmpty()
            && i.ordStamp == orderStamp.left(14))
            return i;
    return {};
}

void SaleOutputRunner::finishPending(const openorder::StoredOrder &order, const payintent::Intent &mark)
{
    SetErrorLog(QStringLiteral("pending outputs of order %1 (%2): ").arg(order.header.ordNo).arg(order.header.dlName)
                + payintent::keyValue(mark.keys, QStringLiteral("outputs")) + QStringLiteral(" done ")
                + payintent::keyValue(mark.keys, QStringLiteral("done")));
    QSqlDatabase db = m_store.database();
    const TKioskSettings &k = kioskSettings();
    TORDER_REC_AMT &rec = m_store.order().record();
    const openorder::StoredHeader &h = order.header;
    // Restoring order: header, table number (only when table selection is on), cart lines in the
    // sale type's mode, point use and payments. The saved sale and change overlays come last so
    // their values win.
    openorder::putHeaderIntoRecord(h, rec);
    m_store.order().setTableNo(k.useTableNoSel ? h.orderInc : 0);
    m_store.cart()->loadLines(openorder::resumeLines(order.rows, k.KIOSK_Sale_TYPE == 1));
    openorder::restorePointUse(db, settings().CurPosNO,
                               settings().PointGB == PointService::Member && settings().useStockStamp, rec);
    openorder::restorePayments(db, settings().CurPosNO, rec);
    overlaySale(db, mark, rec);
    overlayChange(db, rec);

    m_mark = mark.id;
    // Reprinting is on while the leftovers run, so their papers carry the reprint mark; it is
    // turned off before the window is cleared.
    m_printouts.setReprinting(true);
    // The names come from the mark's "outputs" key, kitchen ones moved first.
    const QStringList names = kitchenFirst(
        payintent::keyValue(mark.keys, QStringLiteral("outputs")).split(QLatin1Char(','), Qt::SkipEmptyParts));
    run(names, doneOf(mark));
    m_printouts.setReprinting(false);
    if (TCheckoutScreen *w = m_store.window().get())
        w->FormClear();
}
