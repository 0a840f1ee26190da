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

// Advance mode: a new order number, drawn before the sale's transaction so that the waits
// between attempts hold no transaction open. False when none could be drawn.
bool drawOrderNumber(QSqlDatabase db, TORDER_REC_AMT &rec, const Options &options)
{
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
        return false;
    rec.ORDNO = n;
    return true;
}

// One sale in its transaction, step by step in the order the statements run: numbers, coupon,
// header, lines, kitchen monitor, open order, stock, commit.
class SaleRun
{
public:
    SaleRun(QSqlDatabase db, const CartModel &cart, int itemCount, TORDER_REC_AMT &rec, const Options &options)
        : m_db(db)
        , m_cart(cart)
        , m_itemCount(itemCount)
        , m_rec(rec)
        , m_options(options)
        , m_s(settings())
        , m_saleOrigin(businessDay().SALEORIGIN)
        , m_posNo(m_s.CurPosNO.trimmed().toInt())
        // A pre-order's sale: its own table, its own order number, none of the cart's extras.
        , m_pre(options.preorderTable > openorder::kKioskTable)
        , m_table(m_pre ? options.preorderTable : openorder::kKioskTable)
        // A pre-order's lines keep the stamps they were ordered with.
        , m_monitor(!m_pre && (m_s.useKITmonitor || m_s.useOrderListOpt))
    {
    }

    Result run();

private:
    bool inTransaction(StoreTransaction &t);
    bool fail(StoreTransaction &t, const char *tag, const QString &error, int message = DSP_MSG_SALE_SAVE_ERROR);
    QString step(const char *name) const;
    bool numberSale(QString *error);
    int insertCoupon();
    SaleHeader header(int dseq) const;
    bool insertLines(QString *error);
    void writeMonitorRows();
    bool removeOpenOrder(QString *error);

    QSqlDatabase m_db;
    const CartModel &m_cart;
    const int m_itemCount;
    TORDER_REC_AMT &m_rec;
    const Options &m_options;
    const TSettings &m_s;
    const QString m_saleOrigin;
    const int m_posNo;
    const bool m_pre;
    const int m_table;
    const bool m_monitor;

    QString m_stamp, m_saveDate, m_saveTime; // the sale's time, as a whole and split
    int m_pseq = 0;
    Result m_result;
    QStringList m_later; // shown after the commit
    bool m_deleteAgain = false;
    qint64 m_outputsMark = 0;
    bool m_dueWaiting = false;
    std::vector<salestock::StockRow> m_stockRows;
};

// The step's forced failure (tests), empty when it goes on.
QString SaleRun::step(const char *name) const
{
    if (m_options.onStep)
        m_options.onStep(name);
    return m_options.failStep ? m_options.failStep(name) : QString();
}

// Rolls back and keeps the one message; false. A pre-order's booking says 23 up to its header
// and 24 from its lines on, without tags.
bool SaleRun::fail(StoreTransaction &t, const char *tag, const QString &error, int message)
{
    t.rollback();
    const QString text =
        msg(m_pre ? message : DSP_MSG_SALE_SAVE_ERROR) + (m_pre ? QString() : QLatin1String(tag)) + error;
    SetErrorLog(text);
    m_result.messages = QStringList{text};
    return false;
}

// The bill sequence and the sale's numbers in rec. In advance mode the order number is drawn
// only now: the change journalled for this order before (found by its stamp) takes it with
// the sale.
bool SaleRun::numberSale(QString *error)
{
    m_stamp = Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    m_saveDate = m_stamp.left(8);
    m_saveTime = m_stamp.mid(8, 6);
    m_pseq = MaxBillNo(m_db);
    if (m_pseq <= 0) {
        *error = QStringLiteral("bill sequence not read");
        return false;
    }
    m_rec.MJDT = m_saleOrigin;
    m_rec.POSNO = m_s.CurPosNO;
    m_rec.PSEQ = m_pseq;
    m_rec.BILLNO = billNo(m_saleOrigin, m_s.CurPosNO, m_pseq);
    if (m_s.useAdvance && !m_pre && !m_rec.ORDER_TIME.isEmpty()
        && !sqlsteps::run(m_db,
                          QStringLiteral("UPDATE KIOSK_CASH SET ORDNO = :ORDNO WHERE POSNO = :POSNO AND "
                                         "ORDSTAMP = :ORDSTAMP AND ORDNO = 0"),
                          {{"ORDNO", m_rec.ORDNO}, {"POSNO", m_s.CurPosNO}, {"ORDSTAMP", m_rec.ORDER_TIME.left(14)}},
                          error))
        SetErrorLog(QStringLiteral("saleSave: the change journal keeps order number 0: ") + *error);
    error->clear();
    return true;
}

// The coupon's discount row; its key, or 0 without a coupon or when the row could not be
// written (logged; the sale goes on without it).
int SaleRun::insertCoupon()
{
    if (m_pre || m_rec.COUPON_APPRNO.isEmpty())
        return 0;
    QString error;
    StoreSavepoint sp(m_db, "SALE_COUPON");
    const int key = NextSeq(QStringLiteral("hDC"), QStringLiteral("iSeq"), m_db);
    bool ok = key > 0 && sp.ok();
    if (key <= 0)
        error = QStringLiteral("no hDC key");
    else if (!sp.ok())
        error = sp.error();
    if (ok)
        ok = sqlsteps::run(m_db,
                           QStringLiteral("INSERT INTO HDC (CPOSNO, ISEQ, PSEQ, DCODE, DNAME, RATE, AMOUNT, POSNO, "
                                          "TABLENO, SALEDT, CHECKIN, CHECKOUT, SENDGB) VALUES (:cPosNO, :iSeq, 1, 2, "
                                          ":dName, :rate, :Amount, 10, 1, :SaleDT, :CheckIN, :CheckOut, :SENDGB)"),
                           {{"cPosNO", m_posNo},
                            {"iSeq", key},
                            {"dName", QStringLiteral("쿠폰할인")},
                            {"rate", m_rec.COUPON_APPRAMT},
                            {"Amount", double(m_rec.COUPON_APPRAMT)},
                            {"SaleDT", m_saleOrigin},
                            {"CheckIN", m_rec.COUPON_APPRNO.left(14)},
                            {"CheckOut", m_rec.COUPON_APPRNO.mid(14, 14)},
                            {"SENDGB", m_rec.COUPON_APPRDT.mid(8, 4)}},
                           &error);
    if (ok) {
        sp.release();
        return key;
    }
    sp.rollback();
    SetErrorLog(msg(DSP_MSG_SALE_SAVE_ERROR) + QStringLiteral(":2") + error);
    return 0;
}

SaleHeader SaleRun::header(int dseq) const
{
    const TORDER_REC_AMT &rec = m_rec;
    const bool pre = m_pre;
    SaleHeader h;
    h.POSNO = m_posNo;
    h.PNDT = m_saveDate;
    h.PSEQ = m_pseq;
    h.MJDT = m_saleOrigin;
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
    h.VATGB = m_s.VatGB;
    h.VAT = rec.VAT;
    h.SVCAMT = rec.SVC;
    h.PANMEGB = QStringLiteral("판매");
    h.GAKSU = pre ? m_options.preorderQty : m_itemCount;
    h.CHECKIN = m_saveTime;
    h.CHECKOUT = m_saveTime;
    h.REGNO = rec.CARD_APPR_NO;
    h.REGSEQ = rec.CARDSEQ;
    h.PREGNO = QStringLiteral("0");
    h.PREGSEQ = pre ? 0 : rec.POINTSEQ;
    h.AREGSEQ = pre ? 0 : rec.ADVSEQ;
    h.GIFTCARD = QStringLiteral("0");
    h.GREGNO = QStringLiteral("0");
    h.INPUTDT = m_stamp;
    h.TABLENO = rec.ORDNO;
    h.TABLENM = pre ? QString() : rec.COUPON_APPRNO;
    h.ORDPOS = m_s.CurPosNO;
    h.ORDNO = rec.CASHSEQ;
    h.ITIME = m_stamp;
    h.OTIME = m_stamp;
    h.DSEQ = dseq;
    h.SENDGB = rec.CASH_APPR_NO;
    return h;
}

// The sale's lines, copied from the open order's rows of its table. With the kitchen monitor
// every line takes the sale's own time; without it each keeps the time it was ordered (an empty
// PNTM falls back to the row's OTIME).
bool SaleRun::insertLines(QString *error)
{
    const QString linesSql = QStringLiteral(
        "INSERT INTO HSALE SELECT CAST(:iSeq AS INTEGER), CAST(:PosNo AS INTEGER), CAST(:PnDT AS VARCHAR(8)), "
        "CAST(:pSeq AS INTEGER), CAST(:mjDT AS VARCHAR(8)), COALESCE(NULLIF(CAST(:PNTM AS VARCHAR(14)), ''), OTIME), "
        "STOCKCODE, QTY, DANGA, AMOUNT, SVCGB, DCGB, DCAMT, "
        "VATGB, CAST(:PanmeGB AS VARCHAR(10)), CAST(:gjGB AS VARCHAR(10)), VAT, CAST(:JruseAmt AS INTEGER), "
        "CAST(:sMan AS VARCHAR(20)), 1001, CAST(:CheckIn AS VARCHAR(6)), ORDNO, CAST(UNIT AS INTEGER), DLCARDNO, SMAN, "
        "KITPRN, STOCKNAME, CAST(:OTime AS VARCHAR(14)), UNIT, 0 FROM HTABLE WHERE POSNO = :POSNO AND TABLENO = "
        ":TABLENO AND (CANGB IS NULL OR CANGB <> '취소')");
    return sqlsteps::run(m_db, linesSql,
                         {{"iSeq", 0},
                          {"PosNo", m_posNo},
                          {"PnDT", m_saveDate},
                          {"pSeq", m_pseq},
                          {"mjDT", m_saleOrigin},
                          {"PNTM", m_monitor ? m_stamp : QString()},
                          {"PanmeGB", QStringLiteral("판매")},
                          {"gjGB", QString()},
                          {"JruseAmt", 0},
                          {"sMan", QStringLiteral("self")},
                          {"CheckIn", m_saveTime},
                          {"OTime", m_stamp},
                          {"POSNO", m_posNo},
                          {"TABLENO", m_table}},
                         error);
}

void SaleRun::writeMonitorRows()
{
    if (!m_monitor)
        return;
    const std::vector<kitchenmonitor::MonitorLine> lines = kitchenmonitor::monitorLines(m_cart);
    const kitchenmonitor::Outcome o = m_s.useAdvance ? kitchenmonitor::AdvOrderList(m_db, lines, m_rec)
                                                     : kitchenmonitor::OrderList(m_db, lines, m_rec, m_stamp);
    if (!o.message.isEmpty())
        m_later << o.message;
    m_result.noticeDue = true;
}

// The mark of the outputs still to run, then the open order's rows; false when the sale
// cannot stand (a pre-order whose rows stay).
bool SaleRun::removeOpenOrder(QString *error)
{
    if (!m_options.pendingOutputs.isEmpty()) {
        // The outputs still to run and their source, the open order, commit with the sale.
        if (!markOutputsPending(m_db, m_rec, m_pseq, m_saleOrigin, m_options.pendingOutputs, m_table, &m_outputsMark,
                                error)) {
            SetErrorLog(QStringLiteral("saleSave: outputs not marked, they run once: ") + *error);
            m_outputsMark = 0;
        }
    }
    if (m_pre) {
        // The pre-order goes with its sale, or the sale is not made; its outputs read the sale.
        return openorder::deleteOrderRows(m_db, m_posNo, m_table, error);
    }
    if (m_outputsMark <= 0) { // with the mark the open order is kept until the outputs ran
        // One statement: a failure leaves both tables as they were, the sale stands.
        if (!openorder::deleteOrderRows(m_db, m_posNo, openorder::kKioskTable, error)) {
            const QString text = msg(DSP_MSG_ORDER_DELETE_ERROR) + QStringLiteral(":5") + *error;
            SetErrorLog(text);
            m_later << text;
            m_deleteAgain = true;
        }
    }
    return true;
}

// Every step of the sale on the open transaction and its commit; false (rolled back, the
// message kept) when the sale is not made.
bool SaleRun::inTransaction(StoreTransaction &t)
{
    QString error;
    if (const QString e = step("numbers"); !e.isEmpty())
        return fail(t, ":0", e);
    if (!numberSale(&error))
        return fail(t, ":0", error);

    if (const QString e = m_pre ? QString() : step("coupon"); !e.isEmpty())
        return fail(t, ":2", e);
    const int dseq = insertCoupon();

    if (const QString e = step("header"); !e.isEmpty())
        return fail(t, ":1", e);
    if (!insertSaleHeader(m_db, header(dseq), &error))
        return fail(t, ":1", error);

    if (const QString e = step("lines"); !e.isEmpty())
        return fail(t, ":2", e, DSP_MSG_ORDER_DELETE_ERROR);
    if (!insertLines(&error))
        return fail(t, ":2", error, DSP_MSG_ORDER_DELETE_ERROR);
    if (!m_pre && !hasLines(m_db, m_posNo))
        SetErrorLog(QStringLiteral("saleSave: the sale has no lines, no open order was stored"));

    if (!m_pre)
        step("monitor");
    writeMonitorRows();

    // The stock rows of the open order, read before it is deleted.
    if (kioskSettings().useJaegoClose && !m_pre && !salestock::readOpenOrderStock(m_db, m_posNo, m_stockRows, &error))
        SetErrorLog(msg(DSP_MSG_SALE_SAVE_ERROR) + QStringLiteral(":4") + error);

    if (const QString e = step("delete"); !e.isEmpty())
        return fail(t, ":5", e, DSP_MSG_ORDER_DELETE_ERROR);
    if (!removeOpenOrder(&error))
        return fail(t, ":5", error, DSP_MSG_ORDER_DELETE_ERROR);

    // Last, so that the shared stock rows are held for the commit only.
    if (!m_pre)
        step("stock");
    if (!m_stockRows.empty())
        m_dueWaiting = salestock::lowerInSale(m_db, m_stockRows, m_posNo, m_saleOrigin,
                                              msg(DSP_MSG_SALE_SAVE_ERROR) + QStringLiteral(":4"))
                           .dueWaiting;

    if (const QString e = step("commit"); !e.isEmpty())
        return fail(t, ":6", e, DSP_MSG_ORDER_DELETE_ERROR);
    if (!t.commit()) {
        const QString text = msg(m_pre ? DSP_MSG_ORDER_DELETE_ERROR : DSP_MSG_SALE_SAVE_ERROR) + t.errorText();
        SetErrorLog(text);
        m_result.messages = QStringList{text};
        m_result.noticeDue = false;
        return false;
    }
    return true;
}

Result SaleRun::run()
{
    {
        // Read committed: the stock rows, lowered last, see what other kiosks committed
        // meanwhile instead of conflicting with it.
        StoreTransaction t(m_db, StoreDatabase::Isolation::ReadCommitted, StoreDatabase::LockWait::Bounded);
        if (!t.began()) {
            m_result.messages << msg(DSP_MSG_SALE_SAVE_ERROR) + (m_pre ? QString() : QStringLiteral(":0"))
                                     + t.errorText();
            return m_result;
        }
        if (!inTransaction(t))
            return m_result;
    }
    m_result.saved = true;
    m_result.outputsMark = m_outputsMark;
    m_result.messages = m_later;
    killPoint(QStringLiteral("sale.commit"));

    // Stock other sales left due, now that this one holds nothing.
    if (m_dueWaiting)
        salestock::lowerDueStock(m_db);
    QString error;
    if (m_deleteAgain && !openorder::deleteOpenOrder(m_db, m_s.CurPosNO, &error))
        SetErrorLog(QStringLiteral("saleSave: open order still stored after the sale ") + error);
    return m_result;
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
    const bool pre = options.preorderTable > openorder::kKioskTable;
    if (!pre)
        SetErrorLog(QStringLiteral("saleSave"));
    if (settings().useAdvance && !pre && !drawOrderNumber(db, rec, options))
        return Result{};
    return SaleRun(db, cart, itemCount, rec, options).run();
}

} // namespace salesave
