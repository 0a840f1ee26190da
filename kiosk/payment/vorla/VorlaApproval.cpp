/*
 * Carries a VORLA/Tong card payment between the kiosk and its stored rows. tongSaleAmounts splits
 * the sale amount into taxable, VAT, service and tax-free parts, and tongRequestValues sends those
 * parts, so it must run first. readTongSaleAnswer fills a TRec from the answer's named values, and
 * tongCodeEnd and tongSaleVerdict then judge the result code and the approved amount.
 * tongSaleVanRow maps the approval onto a VAN row, and tongCancelVanRow derives the cancel row
 * from that sale row. The kVorlaColumns table drives inserting, loading and listing VAN_VORLA
 * fields, so all three keep the same column order and widths.
 */
#include "payment/vorla/VorlaApproval.h"

#include "core/runtime/Log.h"
#include "adapters/VanNetworks.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace {

// Truncates toward zero and drops the fraction: 12500.9 gives "12500" and -3.7 gives "-3".
QString wholeWon(double amount)
{
    return QString::number(qint64(std::trunc(amount)));
}

// The match is exact and case-sensitive after trimming, so "vorla" does not match "VORLA".
bool isService(const TRec &a, const char *type)
{
    return a.SERVICETYPE.trimmed() == QLatin1String(type);
}

// The 25 columns of VAN_Vorla with their widths; answers are untrusted, a longer value is cut
// rather than losing the row of a payment already taken.
struct VorlaColumn
{
    const char *name;
    int width;
    // A pointer to member, so one table can bind, load and list each TRec field without naming it
    // again.
    QString TRec::*field;
};
// clang-format off
const VorlaColumn kVorlaColumns[] = {
    {"ETX", 10, &TRec::ETX},
    {"METHODTYPE", 20, &TRec::METHODTYPE},
    {"PRODUCTNM", 100, &TRec::PRODUCTNM},
    {"SERVICETYPE", 40, &TRec::SERVICETYPE},
    {"TRADE_METHOD", 40, &TRec::TRADE_METHOD},
    {"TRADE_NO", 100, &TRec::TRADE_NO},
    {"TRADE_DATE", 20, &TRec::TRADE_DATE},
    {"APPROVAL_NO", 40, &TRec::APPROVAL_NO},
    {"APPROVAL_TIME", 20, &TRec::APPROVAL_TIME},
    {"INSTALLMENT", 10, &TRec::INSTALLMENT},
    {"TOTALAMT", 20, &TRec::TOTALAMT},
    {"APPRAMT", 20, &TRec::APPRAMT},
    {"COUPONAMT", 20, &TRec::COUPONAMT},
    {"COUPONNM", 100, &TRec::COUPONNM},
    {"POINTAMT", 20, &TRec::POINTAMT},
    {"POINTNM", 100, &TRec::POINTNM},
    {"MERCHANTNM", 100, &TRec::MERCHANTNM},
    {"VANPOSID", 40, &TRec::VANPOSID},
    {"PAYMENTMETHOD", 40, &TRec::PAYMENTMETHOD},
    {"APPROVALCOMPNANYCODE", 20, &TRec::APPROVALCOMPNANYCODE},
    {"APPROVALCOMPANY", 100, &TRec::APPROVALCOMPANY},
    {"MERCHANTKEY", 100, &TRec::MERCHANTKEY},
    {"CARDOTC", 100, &TRec::CARDOTC},
    {"PAYMENTMETHODNM", 100, &TRec::PAYMENTMETHODNM},
};
// clang-format on

} // namespace

// Worked example: GetAmount 11000, iVat 1000, svc 0 and cNONET 500 give cTot 9500. When
// vorlaKeepsTaxFree(VANGB) holds, the tax-free part stays in and cTot is 10000. A service charge
// of zero or less is not subtracted.
void tongSaleAmounts(TongRequest &r, int iVat, int svc, int VANGB)
{
    qint64 tot = qint64(std::trunc(r.GetAmount - iVat));
    if (svc > 0)
        tot -= svc;
    if (r.cNONET > 0 && !vorlaKeepsTaxFree(VANGB))
        tot -= r.cNONET;
    r.cTot = int(tot);
    r.cVat = iVat;
    r.cSvc = svc;
}

// Pairs keep their insertion order. The sale-only keys go out only when CancelGb is false; a
// cancel instead sends the original approval's number, time, amount and service type taken from
// appr.
QList<QPair<QString, QString>> tongRequestValues(const TongRequest &r, const TRec &appr)
{
    QList<QPair<QString, QString>> v;
    auto add = [&v](const char *key, const QString &value) { v.append({QLatin1String(key), value}); };
    add("TotalAmount", wholeWon(r.GetAmount));
    add("TotalTaxfreeAmount", QString::number(r.cNONET));
    add("TotalTaxableAmount", QString::number(r.cTot));
    add("TotalVatAmount", QString::number(r.cVat));
    add("TotalServiceAmount", QString::number(r.cSvc));
    add("VanCode", QStringLiteral("TAVRIN"));
    if (!r.CancelGb) {
        add("ProductName", r.ProdName);
        add("ProductListFieldCount", QStringLiteral("4"));
        add("ProductList", r.ProdList);
        add("AutoPosRegisterYN", QStringLiteral("Y"));
        add("VanPosId", r.VORLATID);
        add("RegistrationNumber", r.VORLAGSNO);
        add("SendNetworkCancelYN", QStringLiteral("Y"));
    }
    // The certificate number is sent cut to its first 16 characters.
    add("KtcCertNo", r.KtcCertNo.left(16));
    add("SignpadYN", QStringLiteral("N"));
    add("SignEventUseYN", QStringLiteral("N"));
    add("WindowTopMostYN", QStringLiteral("Y"));
    add("TradeMethod", r.CancelGb ? QStringLiteral("CANCEL") : QStringLiteral("APPROVAL"));
    if (r.CancelGb) {
        add("ApprovalNo", appr.APPROVAL_NO);
        add("ApprovalDatetime", appr.TRADE_DATE);
        add("ApprovalAmount", appr.APPRAMT);
        add("ServiceType", appr.SERVICETYPE);
        // This test uses the company code, not SERVICETYPE. Only when the code is not "T-money"
        // are the point and coupon amounts sent back on a cancel.
        if (appr.APPROVALCOMPNANYCODE != QLatin1String("T-money")) {
            add("PointAmt", appr.POINTAMT);
            add("CouponAmt", appr.COUPONAMT);
        }
    }
    add("ASyncEndEventID", QStringLiteral("1000"));
    return v;
}

// unreadable must not be null. Each key that cannot be read leaves its field empty and adds the
// key name to unreadable, so the caller can list every key that failed.
void readTongSaleAnswer(const TongValueReader &get, TRec &a, const QDateTime &now, QStringList *unreadable)
{
    auto read = [&](const char *key, QString &field) {
        if (get(key, &field))
            return true;
        field.clear();
        unreadable->append(QLatin1String(key));
        return false;
    };
    read("TradeMethod", a.TRADE_METHOD);
    read("TradeNo", a.TRADE_NO);
    read("ApprovalDatetime", a.APPROVAL_TIME);
    a.APPROVAL_TIME = a.APPROVAL_TIME.trimmed();
    // A missing or blank approval time is replaced by the local clock in yyyyMMddHHmmss form, so
    // the VAN row's date prefix is never empty.
    if (a.APPROVAL_TIME.isEmpty())
        a.APPROVAL_TIME = now.toString(QStringLiteral("yyyyMMddHHmmss"));
    read("TradeDatetime", a.TRADE_DATE);
    read("InstallmentPeriod", a.INSTALLMENT);
    read("PaymentMethodName", a.PAYMENTMETHODNM);
    read("PaymentMethodCode", a.PAYMENTMETHOD);
    read("ServiceType", a.SERVICETYPE);
    read("ApprovalNo", a.APPROVAL_NO);
    read("ApprovalAmount", a.APPRAMT);
    read("ApprovalCompanyCode", a.APPROVALCOMPNANYCODE);
    read("ApprovalCompanyName", a.APPROVALCOMPANY);
    // The buyer and merchant names only label the slip: a failure there costs the merchant's.
    bool named = read("BuyCompanyName", a.BuyCompanyName);
    // The read comes before the && so that every name key is still read and recorded after an
    // earlier failure. Written as "named && read(...)", the later reads would be skipped.
    named = read("BuyTypeName", a.MERCHANTTYPE) && named;
    named = read("CardMerchantNo", a.MERCHANTKEY) && named;
    named = read("MerchantName", a.MERCHANTNM) && named;
    // When any of the four name reads failed, only the merchant name and key are cleared; the
    // buyer company and type keep whatever was read.
    if (!named) {
        a.MERCHANTNM.clear();
        a.MERCHANTKEY.clear();
    }
    read("CardNo", a.CARDNO);
    // VORLA answers carry coupon and point figures. TMONEY answers put the balances before and
    // after the trade into COUPONAMT and POINTAMT. Every other service stores "0" in both.
    if (isService(a, "VORLA")) {
        read("CouponAmt", a.COUPONAMT);
        read("CouponName", a.COUPONNM);
        read("PointAmt", a.POINTAMT);
        read("PointName", a.POINTNM);
    } else if (isService(a, "TMONEY")) {
        read("TradeBeforeAmount", a.COUPONAMT);
        read("TradeAfterAmount", a.POINTAMT);
    } else {
        a.COUPONAMT = QStringLiteral("0");
        a.POINTAMT = QStringLiteral("0");
    }
}

// After trimming, a code counts as readable when it is an optional minus sign followed by 1 to 16
// letters, digits or underscores. "0" is Approved, "-1" and "E01" are Refused, and "" or "12 3"
// give NoWord, as does a code that was never read.
VanEnd tongCodeEnd(bool codeRead, const QString &resCd)
{
    const QString code = resCd.trimmed();
    static const QRegularExpression readable(QStringLiteral("^-?[0-9A-Za-z_]{1,16}$"));
    if (!codeRead || !readable.match(code).hasMatch())
        return VanEnd::NoWord;
    return code == QLatin1String("0") ? VanEnd::Approved : VanEnd::Refused;
}

VanVerdict tongSaleVerdict(VanEnd codeEnd, const TRec &appr, bool amountRead)
{
    VanVerdict v = readVerdict(codeEnd, appr.APPROVAL_NO, appr.APPRAMT);
    // readVerdict makes the first decision. An approval whose amount key was unreadable, or whose
    // amount readVerdict did not take as said, is turned into NoWord here.
    if (v.approved() && (!amountRead || !v.amount.said)) {
        // the approval names the whole amount paid: without it nobody knows what was charged
        v.end = VanEnd::NoWord;
        v.why = QStringLiteral("approved amount not readable");
    }
    return v;
}

// Only the cancel time and, for TMONEY, the two balances are updated. Every other field of a stays
// as it was, and a balance that cannot be read keeps its earlier value.
void readTongCancelAnswer(const TongValueReader &get, TRec &a, const QDateTime &now)
{
    QString time;
    if (!get("CancelDatetime", &time) || time.trimmed().isEmpty())
        time = now.toString(QStringLiteral("yyyyMMddHHmmss"));
    a.APPROVAL_TIME = time.trimmed();
    if (isService(a, "TMONEY")) {
        QString before, after;
        if (get("TradeBeforeAmount", &before))
            a.COUPONAMT = before;
        if (get("TradeAfterAmount", &after))
            a.POINTAMT = after;
    }
}

// Removes commas and parses the rest. A value that does not parse, is not finite, or has a
// magnitude of 1e15 or more becomes 0. The value is truncated and zero-padded to at least width
// characters, with the sign placed in front: ("1,234.9", 6) gives "001234" and ("-50", 6) gives
// "-000050". Longer numbers are not cut.
QString tongAmountDigits(const QString &amount, int width)
{
    bool ok = false;
    const double v = QString(amount).remove(QLatin1Char(',')).trimmed().toDouble(&ok);
    const qint64 n = ok && std::isfinite(v) && std::fabs(v) < 1e15 ? qint64(std::trunc(v)) : 0;
    const QString digits = QString::number(n < 0 ? -n : n).rightJustified(width, QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

VanRow tongSaleVanRow(const TRec &a, const TongRowContext &ctx)
{
    VanRow r;
    r.TRS = QStringLiteral("CB");
    // This is the first eight characters of the approval time, which is the yyyyMMdd part when the
    // time came from the fallback clock.
    r.CustNo = a.APPROVAL_TIME.left(8);
    // Twelve characters in all: six for the point amount, then six for the coupon amount.
    r.SERINO = tongAmountDigits(a.POINTAMT, 6) + tongAmountDigits(a.COUPONAMT, 6);
    r.SALEDATE = a.APPROVAL_TIME;
    r.MESSAGE1 = a.POINTNM.left(32);
    r.MESSAGE2 = a.COUPONNM.left(32);
    r.PASSNO = a.APPROVAL_NO.left(16);
    r.CRDKND = a.APPROVALCOMPANY.left(32);
    r.SNDCOD = a.APPROVALCOMPNANYCODE.left(4);
    r.RCVNAM = a.BuyCompanyName.left(32);
    r.RCVCOD = QStringLiteral("TONG");
    // Twenty-seven digits in all: the service charge, the tax-free part and the approved amount,
    // nine digits each.
    r.WRKKEY = tongAmountDigits(QString::number(ctx.cSvc), 9) + tongAmountDigits(QString::number(ctx.cNONET), 9)
               + tongAmountDigits(a.APPRAMT, 9);
    r.NOTICE = a.TRADE_NO;
    r.USERINFO = ctx.UserID;
    r.FILLER = ctx.SALEORIGIN;
    r.TRKDATA = a.CARDNO;
    r.MONTHDIV = a.INSTALLMENT.left(2);
    r.TOTAMOUNT = tongAmountDigits(a.TOTALAMT, 9);
    r.SRVAMOUNT = tongAmountDigits(QString::number(ctx.cVat), 9);
    r.ETX = QStringLiteral("00");
    r.CR = ctx.CurPosNO;
    return r;
}

// The cancel row starts as a copy of the sale row. ISEQ is reset to 0, TRS becomes "CD" and the
// date becomes today. ETX holds the POS number here, where the sale row had "00".
VanRow tongCancelVanRow(const VanRow &sale, const TRec &a, const TongRowContext &ctx)
{
    VanRow r = sale;
    r.ISEQ = 0;
    r.TRS = QStringLiteral("CD");
    r.CustNo = ctx.today.toString(QStringLiteral("yyyyMMdd"));
    r.SALEDATE = a.APPROVAL_TIME;
    r.FILLER = ctx.SALEORIGIN;
    r.ETX = ctx.CurPosNO;
    return r;
}

// Returns the pairs in the table's order, so callers see the same columns as insertVanVorlaRow.
QList<QPair<QString, QString TRec::*>> vanVorlaFields()
{
    QList<QPair<QString, QString TRec::*>> fields;
    for (const VorlaColumn &c : kVorlaColumns)
        fields << qMakePair(QLatin1String(c.name), c.field);
    return fields;
}

bool insertVanVorlaRow(QSqlDatabase &db, int key, const TRec &row, QString *error)
{
    QStringList names{QStringLiteral("ISEQ")};
    for (const VorlaColumn &c : kVorlaColumns)
        names << QLatin1String(c.name);
    QSqlQuery q(db);
    // Joining the names with ", :" after the ":" makes placeholders that match the column names,
    // such as (ISEQ, ETX, …) VALUES (:ISEQ, :ETX, …).
    bool ok = q.prepare(QStringLiteral("INSERT INTO VAN_VORLA (%1) VALUES (:%2)")
                            .arg(names.join(QStringLiteral(", ")), names.join(QStringLiteral(", :"))));
    if (ok) {
        q.bindValue(QStringLiteral(":ISEQ"), key);
        for (const VorlaColumn &c : kVorlaColumns)
            q.bindValue(QLatin1Char(':') + QLatin1String(c.name), (row.*c.field).trimmed().left(c.width));
        ok = q.exec();
    }
    if (ok)
        return true;
    // The caller's failure path needs a reason to show, even when the driver gives none.
    *error = q.lastError().text();
    if (error->trimmed().isEmpty())
        *error = QStringLiteral("VAN_VORLA row not written");
    return false;
}

// An empty tradeNo returns false without querying. Otherwise the first row for the key whose
// APPROVAL_NO starts with tradeNo fills appr; with no ORDER BY, which row comes first is not
// fixed.
bool loadTongSale(QSqlDatabase db, int key, const QString &tradeNo, TRec *appr)
{
    if (tradeNo.isEmpty())
        return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT * FROM VAN_VORLA WHERE ISEQ = :ISEQ"));
    q.bindValue(QStringLiteral(":ISEQ"), key);
    if (!q.exec()) {
        SetErrorLog(QStringLiteral("VORLA: sale rows unreadable: ") + q.lastError().text());
        return false;
    }
    while (q.next()) {
        if (!q.value(QStringLiteral("APPROVAL_NO")).toString().startsWith(tradeNo))
            continue;
        for (const VorlaColumn &c : kVorlaColumns)
            (appr->*c.field) = q.value(QLatin1String(c.name)).toString();
        appr->ETX = appr->ETX.trimmed();
        return true;
    }
    return false;
}

bool loadTongSaleVan(QSqlDatabase &db, int key, const QString &posNo, VanRow *row, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT * FROM VAN WHERE ISEQ = :ISEQ AND CR = :CR"));
    q.bindValue(QStringLiteral(":ISEQ"), key);
    q.bindValue(QStringLiteral(":CR"), posNo);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    // Both failures set error, and a missing row names the key and the POS so it can be told apart
    // from a driver error.
    if (!q.next()) {
        *error = QStringLiteral("Van ISEQ %1 POS %2 not found").arg(key).arg(posNo);
        return false;
    }
    VanRow r;
    // These are read by position: column 0 is ISEQ and columns 1 to 28 must come back from SELECT
    // * in exactly this order.
    QString *fields[] = {&r.STX,      &r.TRS,      &r.TERMNO,   &r.CustNo,    &r.SERINO,    &r.STATUS,   &r.SALEDATE,
                         &r.MESSAGE1, &r.MESSAGE2, &r.PASSNO,   &r.CRDKND,    &r.SNDCOD,    &r.RCVNAM,   &r.RCVCOD,
                         &r.SHOPNO,   &r.WRKINDEX, &r.WRKKEY,   &r.STRS,      &r.NOTICE,    &r.USERINFO, &r.SAFEGRD,
                         &r.FILLER,   &r.TRKDATA,  &r.MONTHDIV, &r.TOTAMOUNT, &r.SRVAMOUNT, &r.ETX,      &r.CR};
    r.ISEQ = q.value(0).toInt();
    for (int i = 0; i < 28; ++i)
        *fields[i] = q.value(i + 1).toString();
    *row = r;
    return true;
}
