#include "preorder/PreorderPayStore.h"

#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/store/DataModule.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/store/Numbering.h"
#include "core/settings/Settings.h"
#include "payment/vorla/VorlaApproval.h"
#include "sale/SaleSave.h"
#include "sale/SqlSteps.h"

#include <QSqlError>
#include <QSqlQuery>

namespace prepay {

namespace {

const QString kTaxFree = QStringLiteral("면세");

QString orderMsg(int n)
{
    return lang().sMSG_ARRAY[size_t(n)];
}

} // namespace

QString GET_DATE_MASK(const QString &stamp)
{
    return stamp.mid(0, 4) + QLatin1Char('-') + stamp.mid(4, 2) + QLatin1Char('-') + stamp.mid(6, 2)
           + QLatin1Char(' ') + stamp.mid(8, 2) + QLatin1Char(':') + stamp.mid(10, 2) + QLatin1Char(':')
           + stamp.mid(12, 2);
}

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

bool loadItems(QSqlDatabase db, int posNo, int tableNo, const QString &stamp, std::vector<ItemRow> &out,
               QString *error)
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
    if (n.next())
        h.notes = 10000 * n.value(0).toInt() + 5000 * n.value(1).toInt() + 1000 * n.value(2).toInt();
    return h;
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
    rec.VORLA = !rec.CARD_APPR_NO.isEmpty() && loadTongSale(db, cardSeq, rec.CARD_APPR_NO, &appr);
    if (rec.VORLA)
        Appr = appr;
    return true;
}

bool deletePreorder(QSqlDatabase db, TIBTransaction &ibt, int posNo, int tableNo, bool commitPending,
                    QString *error)
{
    if (commitPending && ibt.InTransaction())
        ibt.Commit();
    if (!ibt.StartTransaction()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    QString text;
    const bool ok = sqlsteps::run(db, QStringLiteral("DELETE FROM HTABLE WHERE POSNO = :POSNO AND TABLENO = :TABLENO "),
                                  {{"POSNO", posNo}, {"TABLENO", tableNo}}, &text)
                    && sqlsteps::run(db,
                                     QStringLiteral("DELETE FROM HTABLE_SUB WHERE POSNO = :POSNO AND TABLENO = :TABLENO "),
                                     {{"POSNO", posNo}, {"TABLENO", tableNo}}, &text);
    if (ok && ibt.Commit())
        return true;
    if (ok)
        text = ibt.lastError();
    else
        ibt.Rollback();
    if (error)
        *error = text;
    return false;
}

BookResult bookSale(QSqlDatabase db, TIBTransaction &ibt, TORDER_REC_AMT &rec, int tableNo, int gaksu,
                    const BookStep &onStep)
{
    const TSettings &s = settings();
    const QString saleOrigin = businessDay().SALEORIGIN;
    const int posNo = s.CurPosNO.trimmed().toInt();
    BookResult result;
    auto fail = [&](int message, const QString &error) {
        if (ibt.InTransaction())
            ibt.Rollback();
        result.message = orderMsg(message) + error;
        SetErrorLog(result.message);
        return result;
    };
    if (ibt.InTransaction() && !ibt.Commit())
        return fail(23, ibt.lastError());
    if (!ibt.StartTransaction())
        return fail(23, db.lastError().text());
    QString stepError;
    auto step = [&](const char *name) { return !onStep || onStep(name, &stepError); };

    const QString stamp = Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    const QString saveDate = stamp.left(8), saveTime = stamp.mid(8, 6);
    if (!step("numbers"))
        return fail(23, stepError);
    const int pseq = MaxBillNo(db);
    if (pseq <= 0)
        return fail(23, QStringLiteral("bill sequence not read"));
    rec.MJDT = saleOrigin;
    rec.POSNO = s.CurPosNO;
    rec.PSEQ = pseq;
    rec.BILLNO = salesave::billNo(saleOrigin, s.CurPosNO, pseq);

    if (!step("header"))
        return fail(23, stepError);
    QString error;
    if (!sqlsteps::run(
            db,
            salesave::saleHeaderInsertSql(),
            {{"POSNO", posNo},
             {"PNDT", saveDate},
             {"PSEQ", pseq},
             {"MJDT", saleOrigin},
             {"TOTALAMT", rec.PAY_AMT},
             {"CASH", rec.CASH_AMT},
             {"CREDIT", rec.CARD_AMT},
             {"ADVAMT", QStringLiteral("0")},
             {"GIFTAMT", 0},
             {"POINTAMT", 0},
             {"DIVAMT", 0},
             {"SALEAMT", QStringLiteral("0")},
             {"ACCEPTAMT", rec.PAY_AMT},
             {"RECVAMT", rec.RECV_AMT},
             {"SENDAMT", rec.SEND_AMT},
             {"VATGB", s.VatGB},
             {"VAT", rec.VAT},
             {"SVCAMT", rec.SVC},
             {"PANMEGB", QStringLiteral("판매")},
             {"GJGB", QString()},
             {"GAKCH", 0},
             {"GAKSU", gaksu},
             {"CHECKIN", saveTime},
             {"CHECKOUT", saveTime},
             {"CARDNO", QString()},
             {"REGNO", rec.CARD_APPR_NO},
             {"REGSEQ", rec.CARDSEQ},
             {"POINTCARD", QString()},
             {"PREGNO", QStringLiteral("0")},
             {"PREGSEQ", QStringLiteral("0")},
             {"ADVCARD", QString()},
             {"AREGNO", QString()},
             {"AREGSEQ", QStringLiteral("0")},
             {"GIFTCARD", QStringLiteral("0")},
             {"GREGNO", QStringLiteral("0")},
             {"GREGSEQ", 0},
             {"INPUTID", QString()},
             {"INPUTDT", stamp},
             {"SALEAMT2", 0},
             {"GAKSUSEQ", 0},
             {"TABLENO", rec.ORDNO},
             {"TABLENM", QString()},
             {"ORDPOS", s.CurPosNO},
             {"ORDNO", rec.CASHSEQ},
             {"SMAN", QString()},
             {"DTIME", 0},
             {"ITIME", stamp},
             {"OTIME", stamp},
             {"DSEQ", 0},
             {"SENDGB", rec.CASH_APPR_NO}},
            &error))
        return fail(23, error);

    if (!step("lines"))
        return fail(24, stepError);
    // Each line keeps the order stamp the pre-order stored it with.
    if (!sqlsteps::run(
            db,
            QStringLiteral(
                "INSERT INTO HSALE SELECT CAST(:iSeq AS INTEGER), CAST(:PosNo AS INTEGER), CAST(:PnDT AS VARCHAR(8)), "
                "CAST(:pSeq AS INTEGER), CAST(:mjDT AS VARCHAR(8)), OTIME, STOCKCODE, QTY, DANGA, AMOUNT, SVCGB, DCGB, "
                "DCAMT, VATGB, CAST(:PanmeGB AS VARCHAR(10)), CAST(:gjGB AS VARCHAR(10)), VAT, CAST(:JruseAmt AS "
                "INTEGER), CAST(:sMan AS VARCHAR(20)), 1001, CAST(:CheckIn AS VARCHAR(6)), ORDNO, CAST(UNIT AS INTEGER), "
                "DLCARDNO, SMAN, KITPRN, STOCKNAME, CAST(:OTime AS VARCHAR(14)), UNIT, 0 FROM HTABLE WHERE POSNO = "
                ":POSNO AND TABLENO = :TABLENO AND (CANGB IS NULL OR CANGB <> '취소')"),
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
             {"TABLENO", tableNo}},
            &error))
        return fail(24, error);

    if (!step("delete"))
        return fail(24, stepError);
    if (!sqlsteps::run(db, QStringLiteral("DELETE FROM HTABLE WHERE POSNO = :POSNO AND TABLENO = :TABLENO "),
                       {{"POSNO", posNo}, {"TABLENO", tableNo}}, &error)
        || !sqlsteps::run(db, QStringLiteral("DELETE FROM HTABLE_SUB WHERE POSNO = :POSNO AND TABLENO = :TABLENO "),
                          {{"POSNO", posNo}, {"TABLENO", tableNo}}, &error))
        return fail(24, error);

    if (!step("commit"))
        return fail(24, stepError);
    if (!ibt.Commit())
        return fail(24, ibt.lastError());
    result.saved = true;
    return result;
}

} // namespace prepay
