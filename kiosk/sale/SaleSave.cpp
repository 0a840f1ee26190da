#include "sale/SaleSave.h"
#include "sale/SaleHeader.h"

#include "core/runtime/KillPoint.h"
#include "sale/KitchenMonitor.h"
#include "sale/OpenOrder.h"
#include "sale/SaleStock.h"
#include "sale/SqlSteps.h"
#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/store/DataModule.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/store/Numbering.h"
#include "core/store/StoreTransaction.h"
#include "core/settings/Settings.h"
#include "sale/MoneyGuard.h"
#include "sale/PaymentIntents.h"

#include <QElapsedTimer>
#include <QSqlQuery>

#include <algorithm>
#include <vector>

namespace salesave {

namespace {

const QString &msg(int n)
{
    return lang().sMSG_ARRAY[size_t(n)];
}

bool hasLines(QSqlDatabase db, int posNo)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT FIRST 1 1 FROM HTABLE WHERE POSNO = :POSNO AND TABLENO = :TABLENO"));
    q.bindValue(QStringLiteral(":POSNO"), posNo);
    q.bindValue(QStringLiteral(":TABLENO"), openorder::kKioskTable);
    return !q.exec() || q.next();
}

// The mark that the sale's outputs are still to run, inside the sale's transaction.
bool markOutputsPending(QSqlDatabase db, const TORDER_REC_AMT &rec, int pseq, const QString &saleOrigin,
                        const QString &outputs, int tableNo, qint64 *id, QString *error)
{
    moneyguard::Request r = moneyguard::Request::forThing(
        moneyguard::For::order(rec.ORDER_TIME), moneyguard::Effect::Outputs, rec.PAY_AMT, QStringLiteral("PRINT"),
        payintent::keyText({{QStringLiteral("outputs"), outputs},
                            {QStringLiteral("mjdt"), saleOrigin},
                            {QStringLiteral("pseq"), QString::number(pseq)}}));
    r.posNo = settings().CurPosNO.trimmed();
    r.tableNo = tableNo;
    r.ordStamp = rec.ORDER_TIME.left(14);
    r.ordNo = rec.ORDNO;
    r.rowKey = pseq;
    StoreSavepoint sp(db, "SALE_OUTPUTS");
    if (!sp.ok()) {
        *error = sp.error();
        return false;
    }
    *id = moneyguard::MoneyGuard(db).beginIn(db, r, error).id;
    if (*id > 0) {
        sp.release();
        return true;
    }
    sp.rollback();
    return false;
}

} // namespace

QString billNo(const QString &saleOrigin, const QString &posNo, int pseq)
{
    return saleOrigin.mid(2, 6) + QLatin1Char('-')
           + QStringLiteral("%1").arg(posNo.trimmed().toInt(), 2, 10, QLatin1Char('0')) + QLatin1Char('-')
           + QStringLiteral("%1").arg(pseq, 4, 10, QLatin1Char('0'));
}

Result saleSave(QSqlDatabase db, const CartModel &cart, int itemCount, TORDER_REC_AMT &rec, const Options &options)
{
    const TSettings &s = settings();
    const TKioskSettings &k = kioskSettings();
    const QString saleOrigin = businessDay().SALEORIGIN;
    const int posNo = s.CurPosNO.trimmed().toInt();
    // A pre-order's sale: its own table, its own order number, none of the cart's extras.
    const bool pre = options.preorderTable > openorder::kKioskTable;
    const int table = pre ? options.preorderTable : openorder::kKioskTable;
    // The step's forced failure (tests), empty when it goes on.
    auto step = [&](const char *name) {
        if (options.onStep)
            options.onStep(name);
        return options.failStep ? options.failStep(name) : QString();
    };
    Result result;
    if (!pre)
        SetErrorLog(QStringLiteral("saleSave"));

    // Advance mode: a new order number, drawn before the sale's transaction so that the
    // waits between attempts hold no transaction open.
    if (s.useAdvance && !pre) {
        int n = -1;
        for (int attempt = 1; attempt <= options.ordNoAttempts && n <= 0; ++attempt) {
            QElapsedTimer drawing;
            drawing.start();
            n = GetOrdNo(db);
            if (n <= 0) {
                SetErrorLog(QStringLiteral("GetOrdNo-Error-") + QString::number(attempt));
                // The number row stayed held by another kiosk for the whole lock time-out: it is
                // not finishing, and each further attempt would wait as long again.
                if (StoreDatabase::waitedOutLock(drawing.elapsed()))
                    break;
                if (attempt < options.ordNoAttempts)
                    sqlsteps::waitMs(options.ordNoWaitMs);
            }
        }
        if (n <= 0)
            return result;
        rec.ORDNO = n;
    }

    const QString tag0 = pre ? QString() : QStringLiteral(":0");
    QStringList later; // shown after the commit
    bool deleteAgain = false;
    qint64 outputsMark = 0;
    bool dueWaiting = false;
    QString error;
    {
        // Read committed: the stock rows, lowered last, see what other kiosks committed
        // meanwhile instead of conflicting with it.
        StoreTransaction t(db, StoreDatabase::Isolation::ReadCommitted, StoreDatabase::LockWait::Bounded);
        if (!t.began()) {
            result.messages << msg(DSP_MSG_SALE_SAVE_ERROR) + tag0 + t.errorText();
            return result;
        }
        // A pre-order's booking says 23 up to its header and 24 from its lines on, without tags.
        auto fatal = [&](const char *tag, const QString &error, int message = DSP_MSG_SALE_SAVE_ERROR) {
            t.rollback();
            const QString text =
                msg(pre ? message : DSP_MSG_SALE_SAVE_ERROR) + (pre ? QString() : QLatin1String(tag)) + error;
            SetErrorLog(text);
            result.messages = QStringList{text};
            return result;
        };

        if (const QString e = step("numbers"); !e.isEmpty())
            return fatal(":0", e);
        const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
        const QString saveDate = stamp.left(8), saveTime = stamp.mid(8, 6);
        const int pseq = MaxBillNo(db);
        if (pseq <= 0)
            return fatal(":0", QStringLiteral("bill sequence not read"));
        rec.MJDT = saleOrigin;
        rec.POSNO = s.CurPosNO;
        rec.PSEQ = pseq;
        rec.BILLNO = billNo(saleOrigin, s.CurPosNO, pseq);
        // In advance mode the order number is drawn only now: the change journalled for this
        // order before (found by its stamp) takes it with the sale.
        if (s.useAdvance && !pre && !rec.ORDER_TIME.isEmpty()
            && !sqlsteps::run(db,
                              QStringLiteral("UPDATE KIOSK_CASH SET ORDNO = :ORDNO WHERE POSNO = :POSNO AND "
                                             "ORDSTAMP = :ORDSTAMP AND ORDNO = 0"),
                              {{"ORDNO", rec.ORDNO}, {"POSNO", s.CurPosNO}, {"ORDSTAMP", rec.ORDER_TIME.left(14)}},
                              &error))
            SetErrorLog(QStringLiteral("saleSave: the change journal keeps order number 0: ") + error);

        error.clear();
        int dseq = 0;
        if (const QString e = pre ? QString() : step("coupon"); !e.isEmpty())
            return fatal(":2", e);
        if (!pre && !rec.COUPON_APPRNO.isEmpty()) {
            StoreSavepoint sp(db, "SALE_COUPON");
            const int key = NextSeq(QStringLiteral("hDC"), QStringLiteral("iSeq"), db);
            bool ok = key > 0 && sp.ok();
            if (key <= 0)
                error = QStringLiteral("no hDC key");
            else if (!sp.ok())
                error = sp.error();
            if (ok)
                ok = sqlsteps::run(
                    db,
                    QStringLiteral("INSERT INTO HDC (CPOSNO, ISEQ, PSEQ, DCODE, DNAME, RATE, AMOUNT, POSNO, "
                                   "TABLENO, SALEDT, CHECKIN, CHECKOUT, SENDGB) VALUES (:cPosNO, :iSeq, 1, 2, "
                                   ":dName, :rate, :Amount, 10, 1, :SaleDT, :CheckIN, :CheckOut, :SENDGB)"),
                    {{"cPosNO", posNo},
                     {"iSeq", key},
                     {"dName", QStringLiteral("쿠폰할인")},
                     {"rate", rec.COUPON_APPRAMT},
                     {"Amount", double(rec.COUPON_APPRAMT)},
                     {"SaleDT", saleOrigin},
                     {"CheckIN", rec.COUPON_APPRNO.left(14)},
                     {"CheckOut", rec.COUPON_APPRNO.mid(14, 14)},
                     {"SENDGB", rec.COUPON_APPRDT.mid(8, 4)}},
                    &error);
            if (ok) {
                sp.release();
                dseq = key;
            } else {
                sp.rollback();
                SetErrorLog(msg(DSP_MSG_SALE_SAVE_ERROR) + QStringLiteral(":2") + error);
            }
        }

        if (const QString e = step("header"); !e.isEmpty())
            return fatal(":1", e);
        SaleHeader h;
        h.POSNO = posNo;
        h.PNDT = saveDate;
        h.PSEQ = pseq;
        h.MJDT = saleOrigin;
        h.TOTALAMT = rec.PAY_AMT;
        h.CASH = rec.CASH_AMT;
        h.CREDIT = rec.CARD_AMT;
        h.ADVAMT = pre ? 0 : rec.ADV_AMT;
        h.POINTAMT = pre ? 0 : std::min(rec.POINT_APPRAMT, rec.PAY_AMT);
        // a discount never exceeds the sale it belongs to
        h.SALEAMT = pre ? 0 : std::min<qint64>(rec.pointUseAmount(), rec.PAY_AMT);
        h.ACCEPTAMT = pre ? rec.PAY_AMT : rec.ACCEPT_AMT;
        h.RECVAMT = rec.RECV_AMT;
        h.SENDAMT = rec.SEND_AMT;
        h.VATGB = s.VatGB;
        h.VAT = rec.VAT;
        h.SVCAMT = rec.SVC;
        h.PANMEGB = QStringLiteral("판매");
        h.GAKSU = pre ? options.preorderQty : itemCount;
        h.CHECKIN = saveTime;
        h.CHECKOUT = saveTime;
        h.REGNO = rec.CARD_APPR_NO;
        h.REGSEQ = rec.CARDSEQ;
        h.PREGNO = QStringLiteral("0");
        h.PREGSEQ = pre ? 0 : rec.POINTSEQ;
        h.AREGSEQ = pre ? 0 : rec.ADVSEQ;
        h.GIFTCARD = QStringLiteral("0");
        h.GREGNO = QStringLiteral("0");
        h.INPUTDT = stamp;
        h.TABLENO = rec.ORDNO;
        h.TABLENM = pre ? QString() : rec.COUPON_APPRNO;
        h.ORDPOS = s.CurPosNO;
        h.ORDNO = rec.CASHSEQ;
        h.ITIME = stamp;
        h.OTIME = stamp;
        h.DSEQ = dseq;
        h.SENDGB = rec.CASH_APPR_NO;
        if (!insertSaleHeader(db, h, &error))
            return fatal(":1", error);

        if (const QString e = step("lines"); !e.isEmpty())
            return fatal(":2", e, DSP_MSG_ORDER_DELETE_ERROR);
        // A pre-order's lines keep the stamps they were ordered with.
        const bool monitor = !pre && (s.useKITmonitor || s.useOrderListOpt);
        const QString pntm = monitor ? QStringLiteral("CAST(:PNTM AS VARCHAR(14))") : QStringLiteral("OTIME");
        const QString linesSql =
            QStringLiteral(
                "INSERT INTO HSALE SELECT CAST(:iSeq AS INTEGER), CAST(:PosNo AS INTEGER), CAST(:PnDT AS VARCHAR(8)), "
                "CAST(:pSeq AS INTEGER), CAST(:mjDT AS VARCHAR(8)), %1, STOCKCODE, QTY, DANGA, AMOUNT, SVCGB, DCGB, DCAMT, "
                "VATGB, CAST(:PanmeGB AS VARCHAR(10)), CAST(:gjGB AS VARCHAR(10)), VAT, CAST(:JruseAmt AS INTEGER), "
                "CAST(:sMan AS VARCHAR(20)), 1001, CAST(:CheckIn AS VARCHAR(6)), ORDNO, CAST(UNIT AS INTEGER), DLCARDNO, SMAN, "
                "KITPRN, STOCKNAME, CAST(:OTime AS VARCHAR(14)), UNIT, 0 FROM HTABLE WHERE POSNO = :POSNO AND TABLENO = "
                ":TABLENO AND (CANGB IS NULL OR CANGB <> '취소')")
                .arg(pntm);
        bool linesOk = false;
        if (monitor)
            linesOk = sqlsteps::run(db, linesSql,
                                    {{"iSeq", 0},
                                     {"PosNo", posNo},
                                     {"PnDT", saveDate},
                                     {"pSeq", pseq},
                                     {"mjDT", saleOrigin},
                                     {"PNTM", stamp},
                                     {"PanmeGB", QStringLiteral("판매")},
                                     {"gjGB", QString()},
                                     {"JruseAmt", 0},
                                     {"sMan", QStringLiteral("self")},
                                     {"CheckIn", saveTime},
                                     {"OTime", stamp},
                                     {"POSNO", posNo},
                                     {"TABLENO", table}},
                                    &error);
        else
            linesOk = sqlsteps::run(db, linesSql,
                                    {{"iSeq", 0},
                                     {"PosNo", posNo},
                                     {"PnDT", saveDate},
                                     {"pSeq", pseq},
                                     {"mjDT", saleOrigin},
                                     {"PanmeGB", QStringLiteral("판매")},
                                     {"gjGB", QString()},
                                     {"JruseAmt", 0},
                                     {"sMan", QStringLiteral("self")},
                                     {"CheckIn", saveTime},
                                     {"OTime", stamp},
                                     {"POSNO", posNo},
                                     {"TABLENO", table}},
                                    &error);
        if (!linesOk)
            return fatal(":2", error, DSP_MSG_ORDER_DELETE_ERROR);
        if (!pre && !hasLines(db, posNo))
            SetErrorLog(QStringLiteral("saleSave: the sale has no lines, no open order was stored"));

        if (!pre)
            step("monitor");
        if (monitor) {
            const std::vector<kitchenmonitor::MonitorLine> lines = kitchenmonitor::monitorLines(cart);
            const kitchenmonitor::Outcome o = s.useAdvance ? kitchenmonitor::AdvOrderList(db, lines, rec)
                                                           : kitchenmonitor::OrderList(db, lines, rec, stamp);
            if (!o.message.isEmpty())
                later << o.message;
            result.noticeDue = true;
        }

        // The stock rows of the open order, read before it is deleted.
        std::vector<salestock::StockRow> stockRows;
        if (k.useJaegoClose && !pre && !salestock::readOpenOrderStock(db, posNo, stockRows, &error))
            SetErrorLog(msg(DSP_MSG_SALE_SAVE_ERROR) + QStringLiteral(":4") + error);

        if (const QString e = step("delete"); !e.isEmpty())
            return fatal(":5", e, DSP_MSG_ORDER_DELETE_ERROR);
        if (!options.pendingOutputs.isEmpty()) {
            // The outputs still to run and their source, the open order, commit with the sale.
            if (!markOutputsPending(db, rec, pseq, saleOrigin, options.pendingOutputs, table, &outputsMark, &error)) {
                SetErrorLog(QStringLiteral("saleSave: outputs not marked, they run once: ") + error);
                outputsMark = 0;
            }
        }
        if (pre) {
            // The pre-order goes with its sale, or the sale is not made; its outputs read the sale.
            if (!openorder::deleteOrderRows(db, posNo, table, &error))
                return fatal(":5", error, DSP_MSG_ORDER_DELETE_ERROR);
        } else if (outputsMark <= 0) { // with the mark the open order is kept until the outputs ran
            // One statement: a failure leaves both tables as they were, the sale stands.
            if (!openorder::deleteOrderRows(db, posNo, openorder::kKioskTable, &error)) {
                const QString text = msg(DSP_MSG_ORDER_DELETE_ERROR) + QStringLiteral(":5") + error;
                SetErrorLog(text);
                later << text;
                deleteAgain = true;
            }
        }

        // Last, so that the shared stock rows are held for the commit only.
        if (!pre)
            step("stock");
        if (!stockRows.empty())
            dueWaiting = salestock::lowerInSale(db, stockRows, posNo, saleOrigin,
                                                msg(DSP_MSG_SALE_SAVE_ERROR) + QStringLiteral(":4"))
                             .dueWaiting;

        if (const QString e = step("commit"); !e.isEmpty())
            return fatal(":6", e, DSP_MSG_ORDER_DELETE_ERROR);
        if (!t.commit()) {
            const QString text = msg(pre ? DSP_MSG_ORDER_DELETE_ERROR : DSP_MSG_SALE_SAVE_ERROR) + t.errorText();
            SetErrorLog(text);
            result.messages = QStringList{text};
            result.noticeDue = false;
            return result;
        }
    }
    result.saved = true;
    result.outputsMark = outputsMark;
    result.messages = later;
    killPoint(QStringLiteral("sale.commit"));

    // Stock other sales left due, now that this one holds nothing.
    if (dueWaiting)
        salestock::lowerDueStock(db);
    if (deleteAgain && !openorder::deleteOpenOrder(db, s.CurPosNO, &error))
        SetErrorLog(QStringLiteral("saleSave: open order still stored after the sale ") + error);
    return result;
}

} // namespace salesave
