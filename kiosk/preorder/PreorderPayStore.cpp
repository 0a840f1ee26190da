/*
 * Reads, totals, restores and books pre-orders kept as a HTABLE_SUB head row with HTABLE line
 * rows. listPreorders and loadItems read the stored orders, and totalsOf splits a set of lines
 * into tax-free, VAT and net amounts. heldPayment and changeOnRecord find what was already paid
 * for an order and whether change was paid out. restoreSale rebuilds an order record and its lines
 * from a saved sale, taking card and Vorla details through restoreCardApproval. deletePreorder
 * removes a pre-order's rows in one transaction, and bookSale saves a pre-order as a sale through
 * salesave::saleSave.
 */
#include "preorder/PreorderPayStore.h"

#include "core/store/ChangeJournal.h"

#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/store/DataModule.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/store/Numbering.h"
#include "core/settings/Settings.h"
#include "payment/vorla/VorlaApproval.h"
#include "sale/SaleHeader.h"
#include "sale/SaleSave.h"
#include "sale/PaymentIntents.h"
#include "sale/SqlSteps.h"
#include "core/store/StoreTransaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace prepay {

namespace {

// Lines whose VATGB is exactly this text count as tax-free in totalsOf.
const QString kTaxFree = QStringLiteral("면세");

QString orderMsg(int n)
{
    return lang().sMSG_ARRAY[size_t(n)];
}

} // namespace

// Expects a 14-character stamp YYYYMMDDhhmmss and gives YYYY-MM-DD hh:mm:ss; a shorter stamp
// leaves pieces empty while the separators stay in place.
QString GET_DATE_MASK(const QString &stamp)
{
    return stamp.mid(0, 4) + QLatin1Char('-') + stamp.mid(4, 2) + QLatin1Char('-') + stamp.mid(6, 2) + QLatin1Char(' ')
           + stamp.mid(8, 2) + QLatin1Char(':') + stamp.mid(10, 2) + QLatin1Char(':') + stamp.mid(12, 2);
}

// The inverse of GET_DATE_MASK: every dash, space and colon is removed, wherever it stands.
QString GET_MASK_DATE(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char('-')).remove(QLatin1Char(' ')).remove(QLatin1Char(':'));
    return out;
}

bool listPreorders(QSqlDatabase db, int posNo, std::vector<ListRow> &out, QString *error)
{
    out.clear();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT POSNO, TABLENO, MEMNAME, DLNAME, AMOUNT, ORDNO FROM HTABLE_SUB "
                             "WHERE POSNO = :POSNO AND TABLENO >= :TABLENO"));
    q.bindValue(QStringLiteral(":POSNO"), posNo);
    // Only tables numbered 2 and above are listed as pre-orders.
    q.bindValue(QStringLiteral(":TABLENO"), 2);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        ListRow r;
        r.posNo = q.value(0).toInt();
        r.tableNo = q.value(1).toInt();
        r.memName = q.value(2).toString().trimmed();
        r.stamp = q.value(3).toString().trimmed();
        r.amount = q.value(4).toLongLong();
        r.ordNo = q.value(5).toInt();
        out.push_back(r);
    }
    return true;
}

bool loadItems(QSqlDatabase db, int posNo, int tableNo, const QString &stamp, std::vector<ItemRow> &out, QString *error)
{
    out.clear();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT STOCKNAME, QTY, AMOUNT, DANGA, KITPRN, VATGB, STOCKCODE FROM HTABLE "
                             "WHERE POSNO = :POSNO AND TABLENO = :TABLENO AND OTIME = :OTIME ORDER BY ISEQ"));
    q.bindValue(QStringLiteral(":POSNO"), QString::number(posNo));
    q.bindValue(QStringLiteral(":TABLENO"), QString::number(tableNo));
    q.bindValue(QStringLiteral(":OTIME"), stamp);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        ItemRow r;
        r.name = q.value(0).toString().trimmed();
        r.qty = q.value(1).toInt();
        r.amount = q.value(2).toLongLong();
        r.danga = q.value(3).toLongLong();
        r.kitPrn = q.value(4).toString().trimmed();
        r.vatGb = q.value(5).toString().trimmed();
        r.stockCode = q.value(6).toString().trimmed();
        out.push_back(r);
    }
    return true;
}

Totals totalsOf(const std::vector<ItemRow> &rows)
{
    Totals t;
    for (const ItemRow &r : rows) {
        t.qty += r.qty;
        t.total += r.amount;
        if (r.vatGb == kTaxFree)
            t.noNet += r.amount;
    }
    // VAT is one eleventh of the taxable total, truncated. For example, lines of 13,000 with 2,000
    // tax-free give vat 11,000/11 = 1,000 and net 13,000 − 1,000 − 2,000 = 10,000.
    t.vat = (t.total - t.noNet) / 11;
    t.net = t.total - t.vat - t.noNet;
    return t;
}

HeldPayment heldPayment(QSqlDatabase db, int posNo, int tableNo, const QString &stamp, QString *error)
{
    HeldPayment h;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT CARDSEQ, CASHSEQ FROM HTABLE_SUB WHERE POSNO = :POSNO AND TABLENO = :TABLENO"));
    q.bindValue(QStringLiteral(":POSNO"), posNo);
    q.bindValue(QStringLiteral(":TABLENO"), tableNo);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return h;
    }
    // Only the first head row of the table is read; found stays false when there is none.
    if (q.next()) {
        h.found = true;
        h.cardSeq = q.value(0).toInt();
        h.cashSeq = q.value(1).toInt();
    }
    if (stamp.isEmpty())
        return h;
    // The cash dialog logs the running totals of the notes under the order's stamp.
    QSqlQuery n(db);
    n.prepare(QStringLiteral("SELECT FIRST 1 INPUT_10000, INPUT_5000, INPUT_1000 FROM KIOSK_CASH_LOG WHERE POSNO = "
                             ":POSNO AND TABLENO = :TABLENO AND ORDNO = :STAMP ORDER BY SEQ_NO DESC"));
    n.bindValue(QStringLiteral(":POSNO"), posNo);
    n.bindValue(QStringLiteral(":TABLENO"), tableNo);
    n.bindValue(QStringLiteral(":STAMP"), stamp);
    if (!n.exec()) {
        if (error)
            *error = n.lastError().text();
        return h;
    }
    if (n.next()) {
        h.n10000 = n.value(0).toInt();
        h.n5000 = n.value(1).toInt();
        h.n1000 = n.value(2).toInt();
        // Counted from the latest log row: 2 of 10,000, 1 of 5,000 and 3 of 1,000 give 28,000.
        h.notes = 10000 * h.n10000 + 5000 * h.n5000 + 1000 * h.n1000;
    }
    return h;
}

ChangeOnRecord changeOnRecord(QSqlDatabase db, const QString &posNo, int tableNo, const QString &stamp,
                              const HeldCashRows &held)
{
    ChangeOnRecord c;
    QList<CashRow> rows;
    if (!changeJournalRows(db, posNo, stamp, &rows)) {
        c.readFailed = true;
        return c;
    }
    // Rows are taken in journal order and the last match wins, except that once a SALEGB 1 row is
    // seen, a later 3 no longer counts as paid. So 3 then 1 ends as a voucher, and 1 then 3 also
    // stays a voucher.
    for (const CashRow &r : rows) {
        if (r.SALEGB == QLatin1String("3") && !c.voucher) {
            c.paid = true;
            c.row = r;
        } else if (r.SALEGB == QLatin1String("1")) {
            c.paid = false;
            c.voucher = true;
            c.row = r;
        }
    }
    // When the journal already shows a paid or voucher row, neither the held rows nor the pay-out
    // records are consulted.
    if (c.paid || c.voucher)
        return c;
    // paid out while the journal could not take the row: paid all the same
    for (const HeldCashRows::Entry &e : held.pending())
        if (e.row.SALEGB == QLatin1String("3") && e.row.POSNO.trimmed() == posNo.trimmed()
            && e.row.ORDSTAMP.left(14) == stamp.left(14)) {
            c.paid = true;
            c.row = e.row;
            return c;
        }
    // A change pay-out on record in any state with no row: its outcome is staff's.
    bool ok = false;
    // unknown is set for a CHANGE intent of this POS and table whatever its state; a failed read
    // also sets readFailed, which can stand beside unknown.
    for (const payintent::Intent &i : payintent::ofThing(db, posNo, QStringLiteral("ORDER"), stamp.left(14), &ok))
        if (i.effect == QLatin1String("CHANGE") && i.posNo.trimmed() == posNo.trimmed() && i.tableNo == tableNo)
            c.unknown = true;
    if (!ok) {
        SetErrorLog(QStringLiteral("pay-out records not read"));
        c.readFailed = true;
    }
    return c;
}

bool restoreSale(QSqlDatabase db, const QString &mjdt, int pseq, const QString &stamp, TORDER_REC_AMT &rec,
                 std::vector<ItemRow> &items, QString *error)
{
    const QString pos = settings().CurPosNO;
    salesave::SaleHeader h;
    if (!salesave::readSaleHeader(db, pos.trimmed().toInt(), mjdt, pseq, &h, error))
        return false;
    // Cleared first, so every field that neither the header nor the approval supplies starts
    // empty.
    rec.clear();
    rec.PAY_AMT = rec.ACCEPT_AMT = h.TOTALAMT;
    const int cardSeq = h.REGSEQ;
    // The result is not checked, and the header fields set below overwrite its CARD_AMT, RECV_AMT,
    // SEND_AMT and CARD_APPR_NO. The card date, instalment, card number, card name and Vorla
    // fields stay as it set them, or empty when no approval row was found.
    if (cardSeq > 0)
        restoreCardApproval(db, pos.trimmed().toInt(), cardSeq, rec.PAY_AMT, rec);
    rec.CASH_AMT = h.CASH;
    rec.CARD_AMT = h.CREDIT;
    rec.RECV_AMT = h.RECVAMT;
    rec.SEND_AMT = h.SENDAMT;
    rec.CARD_APPR_NO = h.REGNO;
    rec.CARDSEQ = cardSeq;
    rec.ORDNO = h.TABLENO;
    rec.CASHSEQ = h.ORDNO;
    rec.CASH_APPR_NO = h.SENDGB;
    rec.MJDT = mjdt;
    rec.POSNO = pos;
    rec.PSEQ = pseq;
    rec.BILLNO = salesave::billNo(mjdt, pos, pseq);
    rec.ORDER_TIME = stamp;

    items.clear();
    QSqlQuery l(db);
    l.prepare(QStringLiteral("SELECT STOCKNAME, QTY, AMOUNT, DANGA, SENDGB, VAT, STOCKCODE FROM HSALE WHERE POSNO = :P "
                             "AND MJDT = :D AND PSEQ = :Q ORDER BY RDB$DB_KEY"));
    l.bindValue(QStringLiteral(":P"), pos.trimmed().toInt());
    l.bindValue(QStringLiteral(":D"), mjdt);
    l.bindValue(QStringLiteral(":Q"), pseq);
    if (!l.exec()) {
        *error = l.lastError().text();
        return false;
    }
    while (l.next()) {
        ItemRow r;
        r.name = l.value(0).toString().trimmed();
        r.qty = l.value(1).toInt();
        r.amount = l.value(2).toLongLong();
        r.danga = l.value(3).toLongLong();
        r.kitPrn = l.value(4).toString().trimmed();
        r.vatGb = l.value(5).toString().trimmed();
        r.stockCode = l.value(6).toString().trimmed();
        items.push_back(r);
    }
    // Of these totals only the tax-free part is used; VAT comes from the saved header.
    const Totals t = totalsOf(items);
    rec.VAT = h.VAT;
    rec.NONET = int(t.noNet);
    // NET is derived so that NET + VAT + NONET equals the paid total.
    rec.NET = rec.PAY_AMT - rec.VAT - rec.NONET;

    // the change as journalled
    QSqlQuery c(db);
    c.prepare(QStringLiteral("SELECT SALEGB, BARCODENO, REQ_AMT, RES_AMT FROM KIOSK_CASH WHERE ORDSTAMP = :S AND "
                             "POSNO = :P AND SALEGB IN ('1', '3') ORDER BY CRT_DATE"));
    c.bindValue(QStringLiteral(":S"), stamp);
    c.bindValue(QStringLiteral(":P"), pos);
    // A failed read is not an error here: the sale is still restored, only without change details.
    // REQ_AMT ends as the last row's value in CRT_DATE order; the barcode and RES_AMT come only
    // from SALEGB 1 rows.
    if (c.exec())
        while (c.next()) {
            rec.REQ_AMT = c.value(2).toInt();
            if (c.value(0).toString().trimmed() == QLatin1String("1")) {
                rec.CASH_BARCODE = c.value(1).toString().trimmed();
                rec.RES_AMT = c.value(3).toInt();
            }
        }
    return true;
}

bool restoreCardApproval(QSqlDatabase db, int posNo, int cardSeq, qint64 total, TORDER_REC_AMT &rec)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT PASSNO, SALEDATE, MONTHDIV, TRKDATA, CRDKND FROM VAN WHERE ISEQ = :KEY AND "
                             "CR = :POSNO AND COALESCE(STRS, '') <> '1'"));
    q.bindValue(QStringLiteral(":KEY"), cardSeq);
    q.bindValue(QStringLiteral(":POSNO"), QString::number(posNo));
    if (!q.exec()) {
        SetErrorLog(QStringLiteral("pre-order approval not read: ") + q.lastError().text());
        return false;
    }
    // Finding no approval row returns false without a log entry, unlike a failed query.
    if (!q.next())
        return false;
    rec.CARDSEQ = cardSeq;
    rec.CARD_APPR_NO = q.value(0).toString().trimmed();
    rec.CARD_DATE = q.value(1).toString().trimmed();
    rec.MONTHDIV = q.value(2).toString().trimmed();
    rec.CARD_NO = q.value(3).toString().trimmed();
    rec.CARD_NAME = q.value(4).toString().trimmed();
    rec.CARD_AMT = int(total);
    rec.RECV_AMT = int(total);
    rec.SEND_AMT = 0;
    TRec appr;
    // VORLA is set only when an approval number exists and loadTongSale finds this card sequence's
    // VAN_Vorla row whose approval number begins with it; otherwise VorlaAppr is reset to empty.
    rec.VORLA = !rec.CARD_APPR_NO.isEmpty() && loadTongSale(db, cardSeq, rec.CARD_APPR_NO, &appr);
    rec.VorlaAppr = rec.VORLA ? appr : TRec();
    return true;
}

bool deletePreorder(QSqlDatabase db, int posNo, int tableNo, QString *error)
{
    StoreTransaction t(db);
    if (!t.began()) {
        if (error)
            *error = t.errorText();
        return false;
    }
    QString text;
    // The head rows are deleted only if the line delete succeeded, both inside the one
    // transaction.
    const bool ok =
        sqlsteps::run(db, QStringLiteral("DELETE FROM HTABLE WHERE POSNO = :POSNO AND TABLENO = :TABLENO "),
                      {{"POSNO", posNo}, {"TABLENO", tableNo}}, &text)
        && sqlsteps::run(db, QStringLiteral("DELETE FROM HTABLE_SUB WHERE POSNO = :POSNO AND TABLENO = :TABLENO "),
                         {{"POSNO", posNo}, {"TABLENO", tableNo}}, &text);
    if (ok && t.commit())
        return true;
    // A commit failure reports the transaction's text; a failed step rolls back and reports that
    // step's text.
    if (ok)
        text = t.errorText();
    else
        t.rollback();
    if (error)
        *error = text;
    return false;
}

BookResult bookSale(QSqlDatabase db, TORDER_REC_AMT &rec, int tableNo, int gaksu, const BookStep &onStep,
                    const QString &pendingOutputs)
{
    salesave::Options o;
    o.preorderTable = tableNo;
    o.preorderQty = gaksu;
    o.pendingOutputs = pendingOutputs;
    // Adapts onStep to saleSave's hook: an empty text lets the step go on, while onStep's error,
    // or "failed" when it gave none, stops the save. The reference is used only during the
    // saleSave call below.
    if (onStep)
        o.failStep = [&onStep](const char *step) {
            QString error;
            if (onStep(step, &error))
                return QString();
            return error.isEmpty() ? QStringLiteral("failed") : error;
        };
    // An empty cart is passed; the sale is saved from rec, with the pre-order's table and quantity
    // in the options.
    static const CartModel noCart;
    const salesave::Result r = salesave::saleSave(db, noCart, gaksu, rec, o);
    BookResult result;
    result.saved = r.saved;
    result.outputsMark = r.outputsMark;
    // Messages are joined with carriage returns only when the sale was not saved.
    if (!r.saved)
        result.message = r.messages.join(QLatin1Char('\r'));
    return result;
}

} // namespace prepay
