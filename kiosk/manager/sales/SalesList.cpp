/*
 * Reads the sales screen's data from the local database. GetSale lists sale headers for one POS
 * and day from two header tables. LV2View assembles the chosen sale's detail: its item lines and
 * the coupon, point, card or cash-receipt lines that the list view and the cancellation read.
 * cancelQuestion words the confirmation from a row and its detail, and cashReceiptIdentity fetches
 * one receipt's identity number.
 */
#include "manager/sales/SalesList.h"
#include "sale/SaleHeader.h"

#include "core/text/Common.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/catalogue/Catalogue.h"
#include "printing/ManagerPrintout.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// LV2View writes the kind word in whichever language is on view, so isBusinessExpenseWord accepts
// either spelling.
const QString kBusinessExpenseKo = QStringLiteral("사업자지출");
const QString kBusinessExpenseEn = QStringLiteral("Expense proof");
} // namespace

bool isBusinessExpenseWord(const QString &word)
{
    return word == kBusinessExpenseKo || word == kBusinessExpenseEn;
}

namespace {

qint64 whole(const QVariant &v)
{
    // A NULL column reads as 0. Any other value is read as text and passed through NoComma before
    // the whole-number cast.
    return v.isNull() ? 0 : qint64(NoComma(v.toString()));
}
QString text(const QVariant &v)
{
    return v.toString().trimmed();
}

bool fail(const QSqlQuery &q, QString *error)
{
    // Copies the query's last error when the caller asked for it, and returns false so callers can
    // return its result directly.
    if (error)
        *error = q.lastError().text();
    return false;
}

} // namespace

bool GetSale(QSqlDatabase db, const SalesFilter &filter, int posNo, QList<SaleRow> *rows, QString *error)
{
    // When the second table's query fails, rows keeps the rows already read from the first table.
    rows->clear();
    // An empty amount or 0 adds no amount filter, because the TOTALAMT clause and its binding both
    // need amount > 0.
    const qint64 amount = qint64(NoComma(filter.amount));
    // Each table is queried on its own, so all rows from HSALETOTAL (source 1) come before those
    // from WHSALETOTAL. Each table's rows are in descending PSEQ order, but the two lists are not
    // merged.
    for (int source : {1, 2}) {
        QString sql = QStringLiteral("SELECT %1, CANGB FROM %2 WHERE POSNO = :P AND MJDT = :D")
                          .arg(salesave::saleHeaderColumns(),
                               source == 1 ? QStringLiteral("HSALETOTAL") : QStringLiteral("WHSALETOTAL"));
        if (amount > 0)
            sql += QStringLiteral(" AND TOTALAMT = :A");
        if (filter.pay == SalesFilter::Pay::Card)
            sql += QStringLiteral(" AND CREDIT <> 0");
        else if (filter.pay == SalesFilter::Pay::Cash)
            sql += QStringLiteral(" AND CASH <> 0");
        sql += QStringLiteral(" ORDER BY PSEQ DESC");
        QSqlQuery q(db);
        q.prepare(sql);
        q.bindValue(QStringLiteral(":P"), posNo);
        // Only the first eight characters of the filter date are compared with MJDT.
        q.bindValue(QStringLiteral(":D"), filter.date.left(8));
        if (amount > 0)
            q.bindValue(QStringLiteral(":A"), amount);
        if (!q.exec())
            return fail(q, error);
        while (q.next()) {
            // the sale header's columns, then CANGB
            const salesave::SaleHeader h = salesave::saleHeaderAt(q);
            SaleRow r;
            r.mjdt = h.MJDT;
            r.posNo = h.POSNO;
            r.pseq = h.PSEQ;
            r.otime = h.OTIME;
            // Bill number from characters 3–8 of MJDT, a POS number padded to 2 digits and a
            // sequence padded to 4. For example, MJDT "12345678", POS 3 and PSEQ 27 give
            // "345678-03-0027".
            r.billNo = r.mjdt.mid(2, 6) + QLatin1Char('-') + QStringLiteral("%1").arg(r.posNo, 2, 10, QLatin1Char('0'))
                       + QLatin1Char('-') + QStringLiteral("%1").arg(r.pseq, 4, 10, QLatin1Char('0'));
            // Characters 9–12 of OTIME are masked as a clock time; "1432" there shows as "14:32".
            r.time = InMask(r.otime.mid(8, 4), QStringLiteral("@@:@@"));
            r.total = h.TOTALAMT;
            r.credit = h.CREDIT;
            r.regNo = h.REGNO;
            r.cash = h.CASH;
            r.sendGb = h.SENDGB;
            r.regSeq = h.REGSEQ;
            r.ordNo = h.ORDNO;
            r.vat = h.VAT;
            r.recvAmt = h.RECVAMT;
            r.sendAmt = h.SENDAMT;
            r.saleAmt = h.SALEAMT;
            r.dseq = h.DSEQ;
            r.acceptAmt = h.ACCEPTAMT;
            r.tableNo = h.TABLENO;
            r.pregSeq = h.PREGSEQ;
            // CANGB is selected just after the header columns, so its index is the header's column
            // count. Only "1" marks the row as cancelled.
            r.cancelled = text(q.value(salesave::saleHeaderColumnCount())) == QLatin1String("1");
            r.source = source;
            rows->append(r);
        }
    }
    return true;
}

bool LV2View(QSqlDatabase db, const SaleRow &row, const QString &curPosNo, const SaleDetail &previous, SaleDetail *out,
             QString *error)
{
    const auto &msg = storeLang().sMSG_ARRAY_COMMON;
    SaleDetail d;
    // The previous coupon values are kept so that a sale with no discount row (dseq 0) still
    // carries them.
    d.COUPON_NO = previous.COUPON_NO;
    d.COUPON_AMOUNT = previous.COUPON_AMOUNT;
    auto add = [&d](const QString &caption, const QString &value, const char *kind) {
        d.payments.append({caption, value, QString::fromLatin1(kind)});
    };

    // Item rows: the archive's first, then the day's.
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT STOCKNAME, QTY, AMOUNT, ISEQ, STOCKCODE, NAM, DANGA, VAT, DCAMT, PNTM FROM WHSALE "
                             "WHERE MJDT = :D AND POSNO = :P AND PSEQ = :S UNION ALL "
                             "SELECT STOCKNAME, QTY, AMOUNT, ISEQ, STOCKCODE, NAM, DANGA, VAT, DCAMT, PNTM FROM HSALE "
                             "WHERE MJDT = :D AND POSNO = :P AND PSEQ = :S"));
    q.bindValue(QStringLiteral(":D"), row.mjdt);
    q.bindValue(QStringLiteral(":P"), row.posNo);
    q.bindValue(QStringLiteral(":S"), row.pseq);
    if (!q.exec())
        return fail(q, error);
    d.iVat = qint64(row.vat);
    while (q.next()) {
        SaleItemLine l;
        l.name = text(q.value(0));
        l.qty = text(q.value(1));
        l.amount = whole(q.value(2));
        l.iseq = q.value(3).toInt();
        l.stockCode = text(q.value(4));
        l.nam = q.value(5).toInt();
        l.danga = whole(q.value(6));
        l.vat = text(q.value(7));
        l.dcAmt = whole(q.value(8));
        l.pntm = text(q.value(9));
        l.kitPrn = GetKitPrn(l.stockCode);
        // Each item amount is added to one of two sums: iNoNEt when its VAT text is "면세",
        // otherwise iNet.
        if (l.vat == QStringLiteral("면세"))
            d.iNoNEt += l.amount;
        else
            d.iNet += l.amount;
        d.items.append(l);
    }

    if (row.dseq > 0) {
        q.prepare(QStringLiteral("SELECT AMOUNT, CHECKIN, CHECKOUT FROM HDC WHERE ISEQ = :K"));
        q.bindValue(QStringLiteral(":K"), row.dseq);
        if (!q.exec())
            return fail(q, error);
        // When the discount row is missing, the coupon values are reset to zero and empty, so no
        // earlier coupon is carried over.
        if (q.next()) {
            add(QStringLiteral("쿠폰할인"), mngprint::amountText(-whole(q.value(0))), "COUPON");
            d.COUPON_AMOUNT = text(q.value(0));
            // The coupon number is CHECKIN followed directly by CHECKOUT.
            d.COUPON_NO = text(q.value(1)) + text(q.value(2));
            add(QStringLiteral("쿠폰번호"), d.COUPON_NO, "COUPON");
        } else {
            d.COUPON_AMOUNT = QStringLiteral("0");
            d.COUPON_NO.clear();
        }
    }

    if (row.pregSeq >= 1) {
        q.prepare(QStringLiteral("SELECT APPRGB, BPOINT, POINT, TRACKII, GMZNO, PASS, GPOINT FROM HPTAPPR "
                                 "WHERE REGNO = :K AND VANFEE = :P AND APPRGB IN ('01', '02')"));
        q.bindValue(QStringLiteral(":K"), row.pregSeq);
        q.bindValue(QStringLiteral(":P"), row.posNo);
        if (!q.exec())
            return fail(q, error);
        if (q.next()) {
            const QString kind = text(q.value(0));
            // APPRGB "01" is read as a save and "02" as a use. A save records an approved amount
            // of "0", and a use records POINT as that amount.
            const bool save = kind == QLatin1String("01");
            add(QStringLiteral("POINT"), save ? QStringLiteral("SAVE") : QStringLiteral("USE"), "POINT");
            if (save)
                add(QStringLiteral("SAVE POINT"), text(q.value(1)), "POINT");
            else
                add(QStringLiteral("USE POINT"), text(q.value(2)), "POINT");
            d.POINT_APPR_GB = kind;
            d.POINT_SAVE_AMT = text(q.value(1));
            d.POINT_APPR_AMT = save ? QStringLiteral("0") : text(q.value(2));
            d.MEM_NO = text(q.value(3));
            d.MS_NO = text(q.value(4));
            d.POINT_SEQ_NO = text(q.value(5));
            d.PointSEQ = QString::number(row.pregSeq);
            d.fJANAK = text(q.value(6));
        }
    }

    // A card record (regSeq) is read ahead of a cash-receipt record (ordNo), so a sale shows at
    // most one of the two. VAN is matched with the POS number as text.
    if (row.regSeq >= 1) {
        q.prepare(QStringLiteral("SELECT TOTAMOUNT, TRKDATA, PASSNO, SALEDATE, MONTHDIV, CRDKND, RCVNAM, TRS, "
                                 "RCVCOD FROM VAN WHERE ISEQ = :K AND CR = :P"));
        q.bindValue(QStringLiteral(":K"), row.regSeq);
        q.bindValue(QStringLiteral(":P"), curPosNo);
        if (!q.exec())
            return fail(q, error);
        if (q.next()) {
            const QString tradeNo = text(q.value(2));
            // An acquirer code of "TONG" sets Vorla_GB, which makes the approval's detail row load
            // below and changes the payment word in cancelQuestion.
            d.Vorla_GB = text(q.value(8)) == QLatin1String("TONG");
            const QString trs = text(q.value(7));
            const qint64 total = whole(q.value(0));
            // Only TRS "CB" or "CS" shows as an approval. Any other value shows as a cancellation
            // with a negated amount.
            if (trs == QLatin1String("CB") || trs == QLatin1String("CS")) {
                add(msg[DSP_MSG_COMMON_CREDIT_CARD], msg[DSP_MSG_COMMON_APPROVAL], "CREDIT");
                add(msg[DSP_MSG_COMMON_PAY_AMOUNT], mngprint::amountText(total), "CREDIT");
            } else {
                add(msg[DSP_MSG_COMMON_CREDIT_CARD], msg[DSP_MSG_COMMON_CANCELLATION], "CREDIT");
                add(msg[DSP_MSG_COMMON_CANCELLED_AMOUNT], mngprint::amountText(-total), "CREDIT");
            }
            d.cardNo = text(q.value(1));
            add(msg[DSP_MSG_COMMON_APPROVAL_NO], tradeNo, "CREDIT");
            add(msg[DSP_MSG_COMMON_CARD_NO], maskSensitive(d.cardNo), "CREDIT"); // never shown in the clear
            add(msg[DSP_MSG_COMMON_CARD_TYPE], text(q.value(5)), "CREDIT");
            add(msg[DSP_MSG_COMMON_INSTALLMENT], text(q.value(4)), "CREDIT");
            add(msg[DSP_MSG_COMMON_APPROVAL_TIME], InMask(text(q.value(3)), QStringLiteral("@@@@-@@-@@ @@:@@:@@")),
                "CREDIT");
            add(msg[DSP_MSG_COMMON_ACQUIRER], text(q.value(6)), "CREDIT");
            if (d.Vorla_GB) {
                // The approval's detail row, when there is one, fills the rest of the record.
                TRec vorla;
                // In a non-approval record the four amounts are negated, so "1,200" becomes
                // "-1200".
                if (loadTongSale(db, row.regSeq, tradeNo, &vorla)) {
                    d.VorlaAppr = vorla;
                    // A cancellation's amounts read as negative whole numbers.
                    if (d.VorlaAppr.METHODTYPE.trimmed() != QLatin1String("APPROVAL"))
                        for (QString *a : {&d.VorlaAppr.TOTALAMT, &d.VorlaAppr.APPRAMT, &d.VorlaAppr.COUPONAMT,
                                           &d.VorlaAppr.POINTAMT})
                            *a = QString::number(-qint64(NoComma(*a)));
                }
                // The card number and acquirer are filled in even when no detail row was loaded.
                d.VorlaAppr.CARDNO = d.cardNo;
                d.VorlaAppr.BuyCompanyName = text(q.value(6)); // the acquirer
            }
        }
    } else if (row.ordNo >= 1) {
        q.prepare(QStringLiteral("SELECT TRACKII, APPRNO, SENDDT, SENDTM, OGPOINT, APPRGB FROM HCASHRECPAPPR "
                                 "WHERE REGNO = :K AND VANFEE = :P"));
        q.bindValue(QStringLiteral(":K"), row.ordNo);
        // Here the POS number is matched as an integer, while the VAN query used it as text.
        q.bindValue(QStringLiteral(":P"), curPosNo.trimmed().toInt());
        if (!q.exec())
            return fail(q, error);
        if (q.next()) {
            // OGPOINT "0" gives the income-deduction word; any other value gives the
            // business-expense word.
            const bool consumer = text(q.value(4)) == QLatin1String("0");
            // the fixed words in the shown language, as the common messages around them
            const bool english = storeLanguage() == 1;
            const QString kindWord = english ? (consumer ? QStringLiteral("Income deduction") : kBusinessExpenseEn)
                                             : (consumer ? QStringLiteral("소비자소득") : kBusinessExpenseKo);
            // APPRGB "01" shows as a cash sale with its kind, and any other value shows as a
            // cancelled cash receipt.
            if (text(q.value(5)) == QLatin1String("01"))
                add(english ? QStringLiteral("Cash sale[") : QStringLiteral("현금매출["), kindWord + QLatin1Char(']'),
                    "CASH");
            else
                add(msg[DSP_MSG_COMMON_CASH_RECEIPT], msg[DSP_MSG_COMMON_CANCELLATION], "CASH");
            add(msg[DSP_MSG_COMMON_IDENTITY_NO], maskSensitive(text(q.value(0))), "CASH");
            add(msg[DSP_MSG_COMMON_APPROVAL_NO], text(q.value(1)), "CASH");
            add(msg[DSP_MSG_COMMON_APPROVAL_TIME],
                InMask(text(q.value(2)) + text(q.value(3)), QStringLiteral("@@@@-@@-@@ @@:@@:@@")), "CASH");
            // The cancellation finds the kind by this caption (the language file's, when it has one).
            const QString kindCaption = msg[DSP_MSG_COMMON_APPROVAL_KIND];
            // The language file's caption is used when it is not empty; otherwise a fixed word in
            // the language on view.
            add(!kindCaption.isEmpty() ? kindCaption
                : english              ? QStringLiteral("Kind")
                                       : QStringLiteral("승인구분"),
                kindWord, "CASH");
        }
    }
    // A card amount with neither a card nor a cash-receipt record adds only a category line.
    if (row.regSeq < 1 && row.ordNo < 1 && row.credit > 0)
        add(msg[DSP_MSG_COMMON_CATEGORY], msg[DSP_MSG_COMMON_CREDIT_CARD], "CREDIT");
    *out = d;
    return true;
}

QString cancelQuestion(const SaleRow &row, const SaleDetail &detail)
{
    const bool english = storeLanguage() == 1;
    QString pay;
    // Card is checked first, then cash, so a sale with both is named by its card. A sale with
    // neither is named as points or coupon.
    if (row.credit > 0) {
        pay = detail.Vorla_GB ? QStringLiteral("Vorla") : (english ? QStringLiteral("card") : QStringLiteral("카드"));
        if (!row.regNo.isEmpty())
            pay += (english ? QStringLiteral(" (approval ") : QStringLiteral(" (승인번호 ")) + row.regNo
                   + QLatin1Char(')');
    } else if (row.cash > 0) {
        pay = english ? QStringLiteral("cash") : QStringLiteral("현금");
        if (!row.sendGb.isEmpty())
            pay += (english ? QStringLiteral(" with cash receipt ") : QStringLiteral(" + 현금영수증 ")) + row.sendGb;
    } else {
        pay = english ? QStringLiteral("points/coupon") : QStringLiteral("포인트/쿠폰");
    }
    const QString amount = mngprint::amountText(row.total);
    if (english)
        return QStringLiteral("Cancel this sale?\rReceipt %1\rAmount %2 won\rPaid by %3").arg(row.billNo, amount, pay);
    return QStringLiteral("이 매출을 취소하시겠습니까?\r영수증번호 %1\r금액 %2원\r결제 %3")
        .arg(row.billNo, amount, pay);
}

QString cashReceiptIdentity(QSqlDatabase db, int regNo, const QString &curPosNo)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT TRACKII FROM HCASHRECPAPPR WHERE REGNO = :K AND VANFEE = :P"));
    q.bindValue(QStringLiteral(":K"), regNo);
    q.bindValue(QStringLiteral(":P"), curPosNo.trimmed().toInt());
    // An empty string is returned both when the query fails and when no receipt row matches.
    return q.exec() && q.next() ? text(q.value(0)) : QString();
}
