#pragma once

#include "sale/CartRows.h"
#include "sale/OpenOrder.h"
#include "core/store/DataModule.h"
#include "core/runtime/Log.h"
#include "core/store/Numbering.h"

#include <QSqlError>
#include <QSqlQuery>

// One HTABLE row of an open order, for the kiosk's own order and the pre-orders alike.
namespace openorder {

inline const QString kSelf = QStringLiteral("self");

struct RowValues
{
    QString code, name, kitprn, svcgb, vatgb;
    int danga = 0, qty = 0, vat = 0, ordNo = 0;
};

// The item's part of a grid line's row (the menu's item or the line's kept one) and of a set
// part's or topping's row; the caller adds quantity, take-out count and kitchen number.
inline RowValues itemRow(const TCatalogue &c, const CartLine &line)
{
    GridItem item;
    gridItem(c, line, &item);
    RowValues r;
    r.code = item.code;
    r.name = item.name;
    r.danga = int(item.price);
    r.vatgb = item.vat;
    r.kitprn = cartrows::kitchenRouting(item.kitchen);
    r.svcgb = line.Setm >= 1 ? QStringLiteral("8") : QStringLiteral("0");
    return r;
}

inline RowValues optionRow(const TCatalogue &c, const cartrows::LineOption &opt)
{
    const int og = opt.group, oi = opt.item;
    RowValues o;
    o.code = c.SetMenuCode[og][oi];
    o.name = c.SetMenu[og][oi];
    o.danga = c.SetMenuAmount[og][oi];
    o.qty = opt.qty; // the whole line's parts
    o.kitprn = cartrows::kitchenRouting(c.SetMenuKIT[og][oi]);
    o.svcgb = QStringLiteral("9");
    o.vatgb = c.SetMenuVAT[og][oi];
    return o;
}

class RowWriter
{
public:
    RowWriter(QSqlDatabase db, const QString &orderTime, int posNo, int chasu, int tableNo)
        : m_db(db)
        , m_q(db)
        , m_orderTime(orderTime)
        , m_posNo(posNo)
        , m_chasu(chasu)
        , m_tableNo(tableNo)
    {
        m_prepared = m_q.prepare(QStringLiteral(
            "INSERT INTO HTABLE (ISEQ, TABLENO, POSNO, STOCKCODE, STOCKNAME, DANGA, QTY, AMOUNT, CHECKIN, KITPRN, "
            "CANGB, SVCGB, DCGB, DCAMT, CHASU, SMAN, OTIME, ORDNO, VATGB, VAT, UNIT, DLCARDNO) VALUES (:ISEQ, "
            ":TABLENO, :POSNO, :STOCKCODE, :STOCKNAME, :DANGA, :QTY, :AMOUNT, :CHECKIN, :KITPRN, NULL, :SVCGB, "
            "'0', 0, :CHASU, :SMAN, :OTIME, :ORDNO, :VATGB, :VAT, :UNIT, '')"));
        if (!m_prepared)
            m_error = m_q.lastError().text();
    }

    // Draws the keys of the next `count` rows at once (one statement instead of one per row);
    // rows beyond them draw their own. False when none could be drawn.
    bool reserveKeys(int count)
    {
        const int first = NextSeqs(QStringLiteral("hTable"), QStringLiteral("iSeq"), count, m_db);
        if (first <= 0)
            return false;
        m_nextKey = first;
        m_keysLeft = count;
        return true;
    }

    // NoRowKey or Failed on error; the key and row are logged under `logTag`.
    StoreStatus insert(const RowValues &r, const QString &logTag)
    {
        if (!m_prepared)
            return StoreStatus::Failed;
        int key = -1;
        if (m_keysLeft > 0) {
            key = m_nextKey++;
            --m_keysLeft;
        } else {
            key = NextSeq(QStringLiteral("hTable"), QStringLiteral("iSeq"), m_db);
        }
        if (key <= 0)
            return StoreStatus::NoRowKey;
        const qint64 amount = qint64(r.danga) * r.qty;
        m_q.bindValue(QStringLiteral(":ISEQ"), key);
        m_q.bindValue(QStringLiteral(":TABLENO"), m_tableNo);
        m_q.bindValue(QStringLiteral(":POSNO"), m_posNo);
        m_q.bindValue(QStringLiteral(":STOCKCODE"), r.code);
        m_q.bindValue(QStringLiteral(":STOCKNAME"), r.name);
        m_q.bindValue(QStringLiteral(":DANGA"), r.danga);
        m_q.bindValue(QStringLiteral(":QTY"), r.qty);
        m_q.bindValue(QStringLiteral(":AMOUNT"), amount);
        m_q.bindValue(QStringLiteral(":CHECKIN"), m_orderTime.mid(8, 6));
        m_q.bindValue(QStringLiteral(":KITPRN"), r.kitprn);
        m_q.bindValue(QStringLiteral(":SVCGB"), r.svcgb);
        m_q.bindValue(QStringLiteral(":CHASU"), m_chasu);
        m_q.bindValue(QStringLiteral(":SMAN"), kSelf);
        m_q.bindValue(QStringLiteral(":OTIME"), m_orderTime);
        m_q.bindValue(QStringLiteral(":ORDNO"), r.ordNo);
        m_q.bindValue(QStringLiteral(":VATGB"), r.vatgb);
        m_q.bindValue(QStringLiteral(":VAT"), r.vat);
        m_q.bindValue(QStringLiteral(":UNIT"), r.qty);
        if (!m_q.exec()) {
            m_error = m_q.lastError().text();
            return StoreStatus::Failed;
        }
        SetErrorLog(logTag + r.name + QStringLiteral("/수량:") + QString::number(r.qty) + QStringLiteral("/금액:")
                    + QString::number(amount) + QStringLiteral("/부가세:") + r.vatgb + QStringLiteral("/주방:")
                    + r.kitprn + QStringLiteral("/시간:") + m_orderTime + QStringLiteral("/ISEQ:")
                    + QString::number(key));
        return StoreStatus::Stored;
    }
    QString error() const { return m_error; }

private:
    QSqlDatabase m_db;
    QSqlQuery m_q;
    QString m_orderTime;
    int m_posNo;
    int m_chasu;
    int m_tableNo;
    bool m_prepared = false;
    QString m_error;
    int m_nextKey = 0, m_keysLeft = 0;
};

// Kitchen order number of a row: the order's, or a fresh one per row in food-court mode.
struct KitchenNumbers
{
    QSqlDatabase db;
    int orderNo = 0;
    bool freshItems = false, freshOptions = false;
    QString error;
    int next(bool option)
    {
        if (!(option ? freshOptions : freshItems))
            return orderNo;
        const int n = GetOrdNo(db);
        if (n <= 0)
            error = QStringLiteral("order number not drawn");
        return n;
    }
};

inline StoreResult failed(const TORDER_REC_AMT &rec, const QString &error)
{
    SetErrorLog(QStringLiteral("주문자료등록중 오류.. Ordno:") + QString::number(rec.ORDNO) + QLatin1Char(' ') + error);
    return {StoreStatus::Failed, error};
}

inline StoreResult noKey()
{
    SetErrorLog(QStringLiteral(" 순번을 읽어오지 못하였습니다."));
    return {StoreStatus::NoRowKey, {}};
}

} // namespace openorder
