/*
 * Approvals that were granted but could not be written to the database are kept as compact JSON
 * files in a held folder and stored later. The kinds are card or VAN, Vorla, cash receipt,
 * prepaid, points use and points saving. hold writes a file, pending reads the folder back through
 * decode, and flush stores each entry with the same commit a live payment uses, then releases its
 * file. flush first checks whether the row is already stored and whether the order it pays is
 * still open. HoldingApprovalStore wraps an ApprovalStore: when a non-cancelling save fails, it
 * holds the row instead and reports success with key 0.
 */
#include "payment/HeldApprovals.h"
#include "core/store/HeldScreen.h"

#include "core/runtime/Clock.h"
#include "core/runtime/Log.h"
#include "core/runtime/Paths.h"
#include "core/store/HeldFiles.h"
#include "core/text/Common.h"
#include "payment/PaymentCommit.h"
#include "payment/vorla/VorlaApproval.h"
#include "sale/OpenOrder.h"
#include "sale/PaymentIntents.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The same millisecond format names each held file in hold and writes a prepaid approval's time,
// so encode and decode must keep using it.
const char *const kStamp = "yyyyMMddHHmmsszzz";

// The text columns of a card row, in table order after its key.
QString VanRow::*const kVanTexts[] = {
    &VanRow::STX,       &VanRow::TRS,       &VanRow::TERMNO,   &VanRow::CustNo,   &VanRow::SERINO,  &VanRow::STATUS,
    &VanRow::SALEDATE,  &VanRow::MESSAGE1,  &VanRow::MESSAGE2, &VanRow::PASSNO,   &VanRow::CRDKND,  &VanRow::SNDCOD,
    &VanRow::RCVNAM,    &VanRow::RCVCOD,    &VanRow::SHOPNO,   &VanRow::WRKINDEX, &VanRow::WRKKEY,  &VanRow::STRS,
    &VanRow::NOTICE,    &VanRow::USERINFO,  &VanRow::SAFEGRD,  &VanRow::FILLER,   &VanRow::TRKDATA, &VanRow::MONTHDIV,
    &VanRow::TOTAMOUNT, &VanRow::SRVAMOUNT, &VanRow::ETX,      &VanRow::CR};

// Each pair ties a JSON key to a member, so encode and decode walk one table and cannot disagree
// about names.
struct ReceiptText
{
    const char *name;
    QString CashReceiptRow::*field;
};
const ReceiptText kReceiptTexts[] = {
    {"INPUTDT", &CashReceiptRow::INPUTDT},   {"OGMZNO", &CashReceiptRow::OGMZNO},   {"CARDNO", &CashReceiptRow::CARDNO},
    {"SERIALNO", &CashReceiptRow::SERIALNO}, {"SENDDT", &CashReceiptRow::SENDDT},   {"SENDTM", &CashReceiptRow::SENDTM},
    {"APPRNO", &CashReceiptRow::APPRNO},     {"RTNCD", &CashReceiptRow::RTNCD},     {"GMZNO", &CashReceiptRow::GMZNO},
    {"GRDT", &CashReceiptRow::GRDT},         {"GRTM", &CashReceiptRow::GRTM},       {"APPRGB", &CashReceiptRow::APPRGB},
    {"WCC", &CashReceiptRow::WCC},           {"TRACKII", &CashReceiptRow::TRACKII}, {"OREGDT", &CashReceiptRow::OREGDT},
    {"OREGNO", &CashReceiptRow::OREGNO}};
// These qint64 values are written as decimal strings and read back through wholeNumber, so large
// values keep their exact digits and are not rounded as JSON doubles would be.
struct ReceiptNumber
{
    const char *name;
    qint64 CashReceiptRow::*field;
};
const ReceiptNumber kReceiptNumbers[] = {{"POINT", &CashReceiptRow::POINT},     {"BPOINT", &CashReceiptRow::BPOINT},
                                         {"GPOINT", &CashReceiptRow::GPOINT},   {"NPOINT", &CashReceiptRow::NPOINT},
                                         {"OGPOINT", &CashReceiptRow::OGPOINT}, {"ONPOINT", &CashReceiptRow::ONPOINT}};

// These are the only column names decode accepts; a file naming any other column is unreadable.
const PaymentKeyColumn kColumns[] = {PaymentKeyColumn::CardSeq, PaymentKeyColumn::CashSeq, PaymentKeyColumn::AdvSeq,
                                     PaymentKeyColumn::PointSeq};

// A points use's or saving's transaction at the service.
struct PointText
{
    const char *name;
    QString PointTransaction::*field;
};
// The transaction fields are all kept as text, including amount and balance, exactly as
// PointTransaction holds them.
const PointText kPointTexts[] = {{"transNo", &PointTransaction::transNo},   {"amount", &PointTransaction::amount},
                                 {"memberId", &PointTransaction::memberId}, {"saleNo", &PointTransaction::saleNo},
                                 {"balance", &PointTransaction::balance},   {"date", &PointTransaction::date},
                                 {"time", &PointTransaction::time}};
// What the open order's header keeps of a points or coupon use.
struct UseText
{
    const char *name;
    QString TORDER_REC_AMT::*field;
};
// The text fields of a points or coupon use that go under "use" in the file.
const UseText kUseTexts[] = {{"COUPON_NO", &TORDER_REC_AMT::COUPON_NO},
                             {"COUPON_APPRNO", &TORDER_REC_AMT::COUPON_APPRNO},
                             {"COUPON_APPRDT", &TORDER_REC_AMT::COUPON_APPRDT},
                             {"MEM_NO", &TORDER_REC_AMT::MEM_NO},
                             {"MS_NO", &TORDER_REC_AMT::MS_NO},
                             {"POINT_SEQ_NO", &TORDER_REC_AMT::POINT_SEQ_NO},
                             {"fJANAK", &TORDER_REC_AMT::fJANAK}};
struct UseNumber
{
    const char *name;
    int TORDER_REC_AMT::*field;
};
// These int fields are written as strings; decode rejects the file if any of them is missing or is
// not a whole number.
const UseNumber kUseNumbers[] = {{"COUPON_APPRAMT", &TORDER_REC_AMT::COUPON_APPRAMT},
                                 {"POINT_APPRAMT", &TORDER_REC_AMT::POINT_APPRAMT},
                                 {"SAVE_AMT", &TORDER_REC_AMT::SAVE_AMT}};

// Every entry writes its order, stamp, column, intent and cancelled key, then a kind-specific
// part. Kinds other than cash receipt first get the "van" array; prepaid and points entries remove
// it again, while Vorla keeps it and adds "vorla". decode relies on these key names to tell the
// kinds apart.
QByteArray encode(const HeldApprovals::Entry &e)
{
    QJsonObject o;
    o.insert(QStringLiteral("pos"), e.order.posNo);
    o.insert(QStringLiteral("table"), e.order.tableNo);
    o.insert(QStringLiteral("stamp"), e.orderStamp);
    o.insert(QStringLiteral("column"), paymentKeyColumnName(e.column));
    // The intent is written as a string so wholeNumber reads back its exact value.
    o.insert(QStringLiteral("intent"), QString::number(e.intent));
    o.insert(QStringLiteral("cancelled"), e.cancelledKey);
    if (e.kind == HeldApprovals::Entry::Kind::CashReceipt) {
        QJsonObject r;
        for (const ReceiptText &f : kReceiptTexts)
            r.insert(QLatin1String(f.name), e.receipt.*f.field);
        for (const ReceiptNumber &f : kReceiptNumbers)
            r.insert(QLatin1String(f.name), QString::number(e.receipt.*f.field));
        r.insert(QStringLiteral("SENDCOMP"), e.receipt.SENDCOMP);
        r.insert(QStringLiteral("VanFee"), e.receipt.VanFee);
        o.insert(QStringLiteral("cashReceipt"), r);
    } else {
        QJsonArray v;
        for (QString VanRow::*f : kVanTexts)
            v.append(e.van.*f);
        o.insert(QStringLiteral("van"), v);
    }
    if (e.kind == HeldApprovals::Entry::Kind::Prepaid) {
        const PrepaidApproval &a = e.prepaid;
        o.insert(QStringLiteral("prepaid"), QJsonObject{{QStringLiteral("now"), a.now.toString(QLatin1String(kStamp))},
                                                        {QStringLiteral("businessDate"), a.businessDate},
                                                        {QStringLiteral("cardId"), a.cardId},
                                                        {QStringLiteral("amount"), a.amount},
                                                        {QStringLiteral("meals"), a.meals},
                                                        {QStringLiteral("userId"), a.userId},
                                                        {QStringLiteral("posNo"), a.posNo}});
        // The else branch above wrote "van" for prepaid too; removing it keeps a prepaid file from
        // being taken for a card.
        o.remove(QStringLiteral("van"));
    }
    if (e.kind == HeldApprovals::Entry::Kind::Vorla) {
        QJsonObject r;
        for (const auto &[name, field] : vanVorlaFields())
            r.insert(name, e.vorla.*field);
        o.insert(QStringLiteral("vorla"), r);
    }
    if (e.kind == HeldApprovals::Entry::Kind::PointsUse || e.kind == HeldApprovals::Entry::Kind::PointsSaving) {
        o.remove(QStringLiteral("van"));
        QJsonObject t;
        for (const PointText &f : kPointTexts)
            t.insert(QLatin1String(f.name), e.points.*f.field);
        t.insert(QStringLiteral("row"), e.pointsRow);
        o.insert(e.kind == HeldApprovals::Entry::Kind::PointsUse ? QStringLiteral("pointsUse")
                                                                 : QStringLiteral("pointsSaving"),
                 t);
        if (e.kind == HeldApprovals::Entry::Kind::PointsUse) {
            QJsonObject u;
            for (const UseText &f : kUseTexts)
                u.insert(QLatin1String(f.name), e.use.*f.field);
            for (const UseNumber &f : kUseNumbers)
                u.insert(QLatin1String(f.name), QString::number(e.use.*f.field));
            o.insert(QStringLiteral("use"), u);
        } else {
            // A saving carries no open order, so the sale it marks is written here, each number as
            // a string.
            o.insert(QStringLiteral("sale"), QJsonObject{{QStringLiteral("key"), QString::number(e.pointsKey)},
                                                         {QStringLiteral("amount"), QString::number(e.saleAmount)},
                                                         {QStringLiteral("origin"), e.saleOrigin},
                                                         {QStringLiteral("pseq"), QString::number(e.salePseq)}});
        }
    }
    // Compact JSON puts one approval on a single line per file.
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// A string is parsed as an integer, and failing that, a JSON number counts only when it has no
// fraction. For example, "1500" and 1500.0 both give 1500, while 1500.5, "15a" and null give
// false. When false is returned, *out may hold 0.
bool wholeNumber(const QJsonValue &v, qint64 *out)
{
    bool ok = false;
    *out = v.isString() ? v.toString().toLongLong(&ok) : 0;
    if (!ok && v.isDouble() && v.toDouble() == double(qint64(v.toDouble()))) {
        *out = qint64(v.toDouble());
        ok = true;
    }
    return ok;
}

// A file missing any part it needs is unreadable (left for staff), never an approval of 0.
bool decode(const QByteArray &bytes, HeldApprovals::Entry *e)
{
    // Bad JSON, or a top-level value that is not an object, gives an unreadable file.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    qint64 n = 0;
    e->order.posNo = o.value(QStringLiteral("pos")).toString();
    e->orderStamp = o.value(QStringLiteral("stamp")).toString();
    // A saving is checked first because it has no table, intent or column, and the checks below
    // would reject it.
    if (o.contains(QStringLiteral("pointsSaving"))) {
        // a sale's saving: no order, no record; the sale it marks
        e->kind = HeldApprovals::Entry::Kind::PointsSaving;
        const QJsonObject t = o.value(QStringLiteral("pointsSaving")).toObject();
        for (const PointText &f : kPointTexts)
            e->points.*f.field = t.value(QLatin1String(f.name)).toString();
        const QJsonObject sale = o.value(QStringLiteral("sale")).toObject();
        e->saleOrigin = sale.value(QStringLiteral("origin")).toString();
        if (!wholeNumber(sale.value(QStringLiteral("key")), &n))
            return false;
        e->pointsKey = int(n);
        if (!wholeNumber(sale.value(QStringLiteral("amount")), &n))
            return false;
        e->saleAmount = int(n);
        if (!wholeNumber(sale.value(QStringLiteral("pseq")), &n))
            return false;
        e->salePseq = int(n);
        // A saving is valid only with a POS number, a transaction number and a sale origin;
        // missing numbers were already rejected above.
        return !e->order.posNo.trimmed().isEmpty() && !e->points.transNo.trimmed().isEmpty()
               && !e->saleOrigin.isEmpty();
    }
    // Every other kind needs an order, its stamp and a whole-number table.
    if (e->order.isNone() || e->orderStamp.isEmpty() || !wholeNumber(o.value(QStringLiteral("table")), &n))
        return false;
    e->order.tableNo = int(n);
    // An intent of 0 or below names no payment record, so the file is unreadable.
    if (!wholeNumber(o.value(QStringLiteral("intent")), &e->intent) || e->intent <= 0)
        return false;
    if (!wholeNumber(o.value(QStringLiteral("cancelled")), &n))
        return false;
    e->cancelledKey = int(n);
    const QString column = o.value(QStringLiteral("column")).toString();
    bool known = false;
    // The column name must match one of kColumns; if it matches none, known stays false.
    for (PaymentKeyColumn c : kColumns)
        if (paymentKeyColumnName(c) == column) {
            e->column = c;
            known = true;
        }
    if (!known)
        return false;
    // The kinds are tried in a fixed order: cash receipt, then prepaid, then points use, then card
    // or Vorla. The first key present decides the kind, matching how encode writes each one.
    if (o.contains(QStringLiteral("cashReceipt"))) {
        e->kind = HeldApprovals::Entry::Kind::CashReceipt;
        const QJsonObject r = o.value(QStringLiteral("cashReceipt")).toObject();
        for (const ReceiptText &f : kReceiptTexts)
            e->receipt.*f.field = r.value(QLatin1String(f.name)).toString();
        for (const ReceiptNumber &f : kReceiptNumbers)
            if (!wholeNumber(r.value(QLatin1String(f.name)), &(e->receipt.*f.field)))
                return false;
        if (!wholeNumber(r.value(QStringLiteral("SENDCOMP")), &n))
            return false;
        e->receipt.SENDCOMP = int(n);
        if (!wholeNumber(r.value(QStringLiteral("VanFee")), &n))
            return false;
        e->receipt.VanFee = int(n);
        // A cash receipt without an approval number is unreadable.
        return !e->receipt.APPRNO.trimmed().isEmpty();
    }
    if (o.contains(QStringLiteral("prepaid"))) {
        e->kind = HeldApprovals::Entry::Kind::Prepaid;
        const QJsonObject r = o.value(QStringLiteral("prepaid")).toObject();
        PrepaidApproval &a = e->prepaid;
        a.now = QDateTime::fromString(r.value(QStringLiteral("now")).toString(), QLatin1String(kStamp));
        a.businessDate = r.value(QStringLiteral("businessDate")).toString();
        a.cardId = r.value(QStringLiteral("cardId")).toString();
        a.userId = r.value(QStringLiteral("userId")).toString();
        a.posNo = r.value(QStringLiteral("posNo")).toString();
        if (!wholeNumber(r.value(QStringLiteral("amount")), &n))
            return false;
        a.amount = int(n);
        if (!wholeNumber(r.value(QStringLiteral("meals")), &n))
            return false;
        a.meals = int(n);
        // An unparsable time or an amount of 0 or below makes a prepaid file unreadable.
        return a.now.isValid() && a.amount > 0;
    }
    if (o.contains(QStringLiteral("pointsUse"))) {
        e->kind = HeldApprovals::Entry::Kind::PointsUse;
        const QJsonObject t = o.value(QStringLiteral("pointsUse")).toObject();
        for (const PointText &f : kPointTexts)
            e->points.*f.field = t.value(QLatin1String(f.name)).toString();
        const QJsonValue row = t.value(QStringLiteral("row"));
        // "row" must be a real JSON bool; a missing or string value is rejected rather than read
        // as false.
        if (!row.isBool())
            return false;
        e->pointsRow = row.toBool();
        const QJsonObject u = o.value(QStringLiteral("use")).toObject();
        for (const UseText &f : kUseTexts)
            e->use.*f.field = u.value(QLatin1String(f.name)).toString();
        for (const UseNumber &f : kUseNumbers) {
            if (!wholeNumber(u.value(QLatin1String(f.name)), &n))
                return false;
            e->use.*f.field = int(n);
        }
        // a use with its row names its transaction; a coupon alone, its coupon
        return e->pointsRow ? !e->points.transNo.trimmed().isEmpty() : !e->use.COUPON_NO.trimmed().isEmpty();
    }
    // What remains is a card or Vorla entry, which needs the "van" array.
    const QJsonArray v = o.value(QStringLiteral("van")).toArray();
    // Values are matched to columns by position, so the array must have exactly as many entries as
    // kVanTexts.
    if (v.size() != int(std::size(kVanTexts)))
        return false;
    for (int i = 0; i < v.size(); ++i)
        e->van.*kVanTexts[i] = v[i].toString();
    // A Vorla entry is a card entry with an extra "vorla" object; its fields are read as text with
    // no further check.
    if (o.contains(QStringLiteral("vorla"))) {
        e->kind = HeldApprovals::Entry::Kind::Vorla;
        const QJsonObject r = o.value(QStringLiteral("vorla")).toObject();
        for (const auto &[name, field] : vanVorlaFields())
            e->vorla.*field = r.value(name).toString();
    }
    // Without an approval number (PASSNO) a card or Vorla file is unreadable.
    return !e->van.PASSNO.trimmed().isEmpty();
}

// A HeldFiles is made on each call over the current folder, using the ".approval" extension.
HeldFiles files(const HeldApprovals &held)
{
    return HeldFiles(held.folder(), QStringLiteral(".approval"), QStringLiteral("approval"));
}

// What the log says of a held approval (sensitive numbers masked).
QString heldFacts(const HeldApprovals::Entry &e)
{
    // Each kind's log line names its own keys; card numbers, track data and member ids pass
    // through maskSensitive first.
    if (e.kind == HeldApprovals::Entry::Kind::PointsSaving)
        return QStringLiteral("포인트 적립 거래=%1 적립=%2 회원=%3 일시=%4 %5 매출=%6/%7 POS %8")
            .arg(e.points.transNo, e.points.amount, maskSensitive(e.points.memberId), e.points.date, e.points.time,
                 e.saleOrigin)
            .arg(e.salePseq)
            .arg(e.order.posNo);
    if (e.kind == HeldApprovals::Entry::Kind::PointsUse)
        return QStringLiteral("포인트 사용 거래=%1 사용=%2 회원=%3 일시=%4 %5 쿠폰=%6 %7원 주문=%8 POS %9 결제기록=%10")
            .arg(e.pointsRow ? e.points.transNo : QStringLiteral("-"), e.points.amount,
                 maskSensitive(e.points.memberId), e.points.date, e.points.time, e.use.COUPON_NO)
            .arg(e.use.COUPON_APPRAMT)
            .arg(e.orderStamp, e.order.posNo)
            .arg(e.intent);
    if (e.kind == HeldApprovals::Entry::Kind::Prepaid)
        return QStringLiteral("선불카드 %1 식수=%2 금액=%3 승인=%4 주문=%5 POS %6 결제기록=%7")
            .arg(maskSensitive(e.prepaid.cardId))
            .arg(e.prepaid.meals)
            .arg(e.prepaid.amount)
            .arg(e.prepaid.now.toString(QStringLiteral("yyyyMMddHHmmss")), e.orderStamp, e.order.posNo)
            .arg(e.intent);
    const QString what =
        e.kind == HeldApprovals::Entry::Kind::CashReceipt
            ? QStringLiteral("현금영수증 승인번호=%1 금액=%2 %3")
                  .arg(e.receipt.APPRNO.trimmed())
                  .arg(e.receipt.POINT)
                  .arg(maskSensitive(e.receipt.CARDNO))
            : QStringLiteral("%1 승인번호=%2 일시=%3 금액=%4 %5")
                  .arg(e.kind == HeldApprovals::Entry::Kind::Vorla ? QStringLiteral("VORLA") : QStringLiteral("카드"),
                       e.van.PASSNO.trimmed(), e.van.SALEDATE, e.van.TOTAMOUNT, maskSensitive(e.van.TRKDATA));
    // Card and cash-receipt facts are wrapped with the order stamp, POS and payment record shared
    // by both.
    return QStringLiteral("%1 주문=%2 POS %3 결제기록=%4").arg(what, e.orderStamp, e.order.posNo).arg(e.intent);
}

// The open order under the approval's POS and table is the one it pays (its stamp), read on `db`.
bool orderIsOpen(QSqlDatabase db, const HeldApprovals::Entry &e, QString *error)
{
    // The POS number is bound as an integer after trimming.
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT DLNAME FROM HTABLE_SUB WHERE POSNO = ? AND TABLENO = ?"));
    q.addBindValue(e.order.posNo.trimmed().toInt());
    q.addBindValue(e.order.tableNo);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    // No row for the POS and table means no open order. Only the first 14 characters are compared,
    // so a stamp whose date and time to the second match counts even if its later digits differ.
    return q.next() && q.value(0).toString().trimmed().left(14) == e.orderStamp.left(14);
}

// A coupon alone held: its record settled (1), still open (0), unreadable (-1).
qint64 couponStored(QSqlDatabase db, const HeldApprovals::Entry &e, QString *error)
{
    // A record that cannot be read returns -1 with *error set, so flush keeps the file.
    const payintent::Intent i = payintent::byId(db, e.intent);
    if (i.id <= 0) {
        *error = QStringLiteral("record %1 not read").arg(e.intent);
        return -1;
    }
    // Any state other than Open counts as settled, so the coupon is taken as already stored.
    return i.state == payintent::State::Open ? 0 : 1;
}

// The key of the row `e` would store when one is stored already (a commit that went through
// before its answer was lost); 0 when none, -1 (with *error) when it cannot be read.
qint64 storedKey(QSqlDatabase db, const HeldApprovals::Entry &e, QString *error)
{
    using Kind = HeldApprovals::Entry::Kind;
    // Each kind looks for its row in its own table; card and Vorla both fall through to the VAN
    // lookup after the switch.
    switch (e.kind) {
    case Kind::CashReceipt: return storedCashReceiptKey(db, e.receipt, error);
    case Kind::Prepaid: return storedPrepaidKey(db, e.prepaid, error);
    case Kind::PointsUse:
        if (e.pointsRow)
            return storedPointRow(db, QStringLiteral("02"), e.points, qRound64(NoComma(e.points.amount)), error);
        // a coupon alone has no row: it is stored once its record is no longer open (settled in
        // the header's transaction)
        return couponStored(db, e, error);
    case Kind::PointsSaving: return storedPointRow(db, QStringLiteral("01"), e.points, e.saleAmount, error);
    case Kind::Card:
    case Kind::Vorla: break;
    }
    return storedVanKey(db, e.van, error);
}

// Stores `e` as its payment would have: the row, its key in the open order and its record
// settled, in one transaction (a saving: its row and its sale's mark). The row's key, 0 when
// nothing was stored (the reason in *error).
qint64 store(QSqlDatabase db, const HeldApprovals::Entry &e, QString *error)
{
    using Kind = HeldApprovals::Entry::Kind;
    // A points use goes through storeOrderUse with the transaction only when it has a row; a
    // coupon alone passes nullptr.
    if (e.kind == Kind::PointsUse)
        return storeOrderUse(db, e.order, e.use, e.pointsRow ? &e.points : nullptr, e.intent, error, true);
    if (e.kind == Kind::PointsSaving)
        return PointSave(db, e.pointsKey, e.points, e.saleAmount, e.saleOrigin, e.salePseq, error);
    // Card, Vorla, cash receipt and prepaid go through commitPayment, which writes the row the
    // callback returns into the order's key column under the entry's intent.
    return commitPayment(
        db, e.order, e.column,
        [&](ApprovalStore &store, QString *why) -> qint64 {
            if (e.kind == Kind::Prepaid)
                return insertPrepaidRow(db, e.prepaid, why);
            if (e.kind == Kind::CashReceipt) {
                CashReceiptRow row = e.receipt;
                // saveCashReceipt fills REGNO on the copied row, and that value becomes the key; 0
                // means failure.
                return store.saveCashReceipt(row, e.cancelledKey, why) ? row.REGNO : 0;
            }
            VanRow row = e.van;
            if (!store.saveVan(row, e.cancelledKey, why))
                return 0;
            // The Vorla row needs the ISEQ that saveVan has just assigned, so it must be inserted
            // after the VAN row.
            if (e.kind == Kind::Vorla && !insertVanVorlaRow(db, row.ISEQ, e.vorla, why))
                return 0;
            return row.ISEQ;
        },
        [&](const QString &why) { *error = why; }, e.intent);
}

} // namespace

HeldApprovals::HeldApprovals(QString folder)
    : m_folder(std::move(folder))
{
}

QString HeldApprovals::folder() const
{
    // An empty folder falls back to "held-approvals" under the program's files.
    return m_folder.isEmpty() ? Paths::programFile(QStringLiteral("held-approvals")) : m_folder;
}

bool HeldApprovals::hold(const Entry &approval, QString *file) const
{
    // the customer's screen beside it first: a payment on disk is never without it
    heldscreen::keep(folder(), approval.orderStamp);
    // The file is named from the current time to the millisecond; *file receives its path.
    return files(*this).hold(encode(approval), Clock::now().toString(QLatin1String(kStamp)), file);
}

QList<HeldApprovals::Entry> HeldApprovals::pending() const
{
    QList<Entry> out;
    // An unreadable file is logged but not released, so it stays in the folder for staff and is
    // logged again on each later read.
    for (const HeldFiles::File &f : files(*this).pending()) {
        Entry e;
        e.file = f.path;
        if (!decode(f.content, &e)) {
            SetErrorLog(QStringLiteral("held approval unreadable, left for staff: ") + e.file);
            continue;
        }
        out << e;
    }
    return out;
}

// An empty stamp never matches; otherwise the first 14 characters of the stamps are compared, as
// in orderIsOpen.
bool HeldApprovals::holdsOrder(const QString &orderStamp) const
{
    if (orderStamp.isEmpty())
        return false;
    for (const Entry &e : pending())
        if (!e.orderStamp.isEmpty() && e.orderStamp.left(14) == orderStamp.left(14))
            return true;
    return false;
}

bool HeldApprovals::holdPointsUse(const OpenOrderRef &order, const TORDER_REC_AMT &use, const PointTransaction *t,
                                  qint64 intent, const QString &error) const
{
    // only the kiosk's own open order with its stamp and record: its resume stores it
    if (order.isNone() || order.tableNo != openorder::kKioskTable || intent <= 0 || use.ORDER_TIME.isEmpty())
        return false;
    // Passing no transaction holds a coupon alone: pointsRow is false, and decode then requires a
    // coupon number.
    Entry e;
    e.kind = Entry::Kind::PointsUse;
    if (t)
        e.points = *t;
    e.pointsRow = t != nullptr;
    e.use = use;
    e.order = order;
    // The order's stamp comes from the use's ORDER_TIME, which the guard above requires to be
    // non-empty.
    e.orderStamp = use.ORDER_TIME;
    e.column = PaymentKeyColumn::PointSeq;
    e.intent = intent;
    if (!hold(e))
        return false;
    // the engine's words are for the log; the customer reads that the payment is received
    SetErrorLog(
        QStringLiteral("포인트 사용 보관(저장소 응답없음), 저장소가 받으면 저장: %1 오류=%2").arg(heldFacts(e), error));
    return true;
}

bool HeldApprovals::holdPointsSaving(const QString &posNo, int key, const PointTransaction &t, int saleAmount,
                                     const QString &saleOrigin, int pseq, const QString &error) const
{
    // A saving without a transaction number or sale origin is refused, because decode could not
    // read it back.
    if (t.transNo.trimmed().isEmpty() || saleOrigin.isEmpty())
        return false;
    Entry e;
    e.kind = Entry::Kind::PointsSaving;
    e.points = t;
    // Only the POS is set on the order; its table stays unset, since the saving path in decode
    // never reads it.
    e.order.posNo = posNo;
    e.pointsKey = key;
    e.saleAmount = saleAmount;
    e.saleOrigin = saleOrigin;
    e.salePseq = pseq;
    if (!hold(e))
        return false;
    SetErrorLog(
        QStringLiteral("포인트 적립 보관(저장소 응답없음), 저장소가 받으면 저장: %1 오류=%2").arg(heldFacts(e), error));
    return true;
}

// Every held points use for the stamp is released unstored, and the returned intents name the
// records they carried. An empty stamp drops nothing.
QList<qint64> HeldApprovals::dropPointsUse(const QString &orderStamp) const
{
    QList<qint64> dropped;
    for (const Entry &e : pending())
        if (e.kind == Entry::Kind::PointsUse && !orderStamp.isEmpty() && e.orderStamp.left(14) == orderStamp.left(14)) {
            SetErrorLog(QStringLiteral("held points use undone at the service, not stored: ") + heldFacts(e));
            files(*this).release(e.file);
            dropped << e.intent;
        }
    return dropped;
}

// Returns how many held approvals remain on disk. A file is released only when its row proves
// already stored or is stored now; lookup errors, closed orders and failed stores all keep it.
int HeldApprovals::flush(QSqlDatabase db) const
{
    int left = 0;
    for (const Entry &e : pending()) {
        QString error;
        const qint64 stored = storedKey(db, e, &error);
        // A positive key means the earlier commit went through, so storing again would duplicate
        // the row.
        if (stored > 0) {
            // its commit went through before its answer was lost
            SetErrorLog(QStringLiteral("held approval already stored (key %1): ").arg(stored) + heldFacts(e));
            files(*this).release(e.file);
            continue;
        }
        // a saving marks its sale, made already; everything else keys the open order it pays
        const bool saving = e.kind == Entry::Kind::PointsSaving;
        // A lookup that returned -1 has set error, and that case is caught next; a coupon found
        // settled returned 1 and was released above.
        const bool open = stored == 0 && (saving || orderIsOpen(db, e, &error));
        if (!error.isEmpty()) {
            SetErrorLog(QStringLiteral("held approval still not stored (%1): %2").arg(error, heldFacts(e)));
            ++left;
            continue;
        }
        // A closed order keeps its file, so it is counted and logged on every flush until staff
        // deal with it.
        if (!open) {
            // its key would go to another order: staff book it with the record the start hands them
            SetErrorLog(QStringLiteral("held approval's order is not open, left for staff: ") + heldFacts(e));
            ++left;
            continue;
        }
        const qint64 key = store(db, e, &error);
        // A key of 0 or below means nothing was stored; the file stays for the next flush.
        if (key <= 0) {
            SetErrorLog(QStringLiteral("held approval still not stored (%1): %2").arg(error, heldFacts(e)));
            ++left;
            continue;
        }
        SetErrorLog(QStringLiteral("held approval stored (key %1): ").arg(key) + heldFacts(e));
        files(*this).release(e.file);
    }
    return left;
}

// The target is a template entry: it supplies the order, stamp, column, intent and kind that each
// held row is combined with.
HoldingApprovalStore::HoldingApprovalStore(ApprovalStore &inner, const HeldApprovals::Entry &target)
    : m_inner(inner)
    , m_target(target)
{
}

// The default folder is used; m_held records that at least one approval was held during this
// payment.
bool HoldingApprovalStore::keep(HeldApprovals::Entry e, const QString &facts, const QString &error)
{
    HeldApprovals held;
    if (!held.hold(e))
        return false;
    m_held = true;
    // the engine's words are for the log; the customer reads that the payment is received
    SetErrorLog(QStringLiteral("승인자료 보관(저장소 응답없음), 저장소가 받으면 저장: %1 오류=%2").arg(facts, error));
    return true;
}

bool HoldingApprovalStore::saveVan(VanRow &row, int cancelledKey, QString *error)
{
    if (m_inner.saveVan(row, cancelledKey, error))
        return true;
    // A cancellation is never held, so its failure is passed to the caller unchanged.
    if (row.isCancellation())
        return false;
    HeldApprovals::Entry e = m_target;
    e.van = row;
    e.cancelledKey = cancelledKey;
    if (!keep(e, heldFacts(e), error ? *error : QString()))
        return false;
    // An ISEQ of 0 tells the caller the row is held rather than stored, while true lets the
    // payment go on.
    row.ISEQ = 0;
    return true;
}

bool HoldingApprovalStore::saveCashReceipt(CashReceiptRow &row, int cancelledKey, QString *error)
{
    if (m_inner.saveCashReceipt(row, cancelledKey, error))
        return true;
    if (row.isCancellation())
        return false;
    HeldApprovals::Entry e = m_target;
    // The kind is forced to cash receipt, whatever the template carries, so encode writes the
    // receipt part.
    e.kind = HeldApprovals::Entry::Kind::CashReceipt;
    e.receipt = row;
    e.cancelledKey = cancelledKey;
    if (!keep(e, heldFacts(e), error ? *error : QString()))
        return false;
    // A REGNO of 0 marks the receipt as held, just as ISEQ 0 does for a VAN row.
    row.REGNO = 0;
    return true;
}
