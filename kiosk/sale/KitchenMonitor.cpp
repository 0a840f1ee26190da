/*
 * Turns the cart into kitchen-monitor lines (item, quantity, kitchen routing and set options) and
 * writes them to two tables. AdvOrderList writes HREADYTABLE: one row per line plus one per
 * option, each line under its own savepoint. OrderList writes HKITCHEN: one row per routed line,
 * with its options folded into BIGO. Both go through LineWriter, which counts and logs a failed
 * line and keeps the first message in the Outcome, and the lines after a failure are still
 * written.
 */
#include "sale/KitchenMonitor.h"

#include "sale/CartRows.h"
#include "sale/SqlSteps.h"
#include "core/store/BusinessDay.h"
#include "core/runtime/Clock.h"
#include "core/runtime/Cp949.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/store/Numbering.h"
#include "core/settings/Settings.h"
#include "core/store/StoreTransaction.h"

#include <QSqlQuery>

namespace kitchenmonitor {

namespace {

bool isTakeout(const TORDER_REC_AMT &rec)
{
    // The isEmpty check keeps an order with no TAKEOUT from matching an empty takeout word.
    return !rec.TAKEOUT.isEmpty() && rec.TAKEOUT == lang().DEFAULT_LANGUAGE_TAKEOUT;
}

int numberOr1(const QString &text)
{
    bool ok = false;
    // " 3 " gives 3; empty or non-numeric text gives 1.
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 1;
}

// Runs the rows of one line under a savepoint; the first failure of the call gives the
// message.
class LineWriter
{
public:
    LineWriter(QSqlDatabase db, Outcome &out)
        : m_db(db)
        , m_out(out)
    {
    }

    template <class Rows> void line(Rows &&rows)
    {
        StoreSavepoint sp(m_db, "KITMON_LINE");
        QString error;
        int written = 0;
        // The rows run only inside an opened savepoint, and their written count reaches the
        // Outcome only on release, so a rolled-back line adds no rows.
        const bool ok = sp.ok() && rows(error, written);
        if (ok) {
            sp.release();
            m_out.rows += written;
            return;
        }
        sp.rollback();
        // When the rows reported no error, the savepoint's own error becomes the message.
        if (!sp.ok() && error.isEmpty())
            error = sp.error();
        failed(error);
    }

    // A line of one statement: a statement that fails leaves nothing behind, so it needs no
    // savepoint of its own.
    template <class Row> void singleRow(Row &&row)
    {
        QString error;
        if (row(error)) {
            ++m_out.rows;
            return;
        }
        failed(error);
    }

private:
    void failed(const QString &error)
    {
        ++m_out.failedLines;
        // Every failure is logged, but only the first becomes the Outcome's message.
        SetErrorLog(lang().sMSG_ARRAY[DSP_MSG_MENU_SELECT] + error);
        if (m_out.message.isEmpty())
            m_out.message = lang().sMSG_ARRAY[DSP_MSG_MENU_SELECT] + error;
    }

    QSqlDatabase m_db;
    Outcome &m_out;
};

} // namespace

std::vector<MonitorLine> monitorLines(const CartModel &cart)
{
    const TCatalogue &c = cart.cat();
    std::vector<MonitorLine> out;
    for (const CartLine &l : cart.lines()) {
        cartrows::LineItem item;
        // Lines naming no item are left out, so there can be fewer monitor lines than cart lines;
        // option names are looked up in SetMenu by group and running number.
        if (!cartrows::lineItem(c, l, cart.listMode, &item))
            continue;
        MonitorLine m;
        m.qty = l.qty;
        m.name = item.name;
        m.code = item.code;
        m.kitPrn = item.kitchen;
        // iQTY already counts every unit of the line; a list-mode line has no options
        if (!cart.listMode)
            for (const cartrows::LineOption &o : cartrows::lineOptions(c, l))
                m.options.push_back({c.SetMenu[o.group][o.item], o.qty});
        out.push_back(std::move(m));
    }
    return out;
}

QString kitchenName(const QString &name, bool takeout)
{
    QString n = takeout ? QStringLiteral("포)") + name : name;
    // The name is cut to 30 UTF-16 units, or to 29 when the 30th unit starts a surrogate pair, so
    // the pair is not split: a 32-unit name becomes 30 units.
    if (n.size() > 30)
        n = n.left(n.at(29).isHighSurrogate() ? 29 : 30);
    return n;
}

QString cutToBytes(const QString &text, int maxBytes)
{
    if (cp949::encode(text).size() <= maxBytes)
        return text;
    // Whole characters while they fit: a double-byte character never loses its second byte.
    QString out;
    int bytes = 0;
    for (int i = 0; i < text.size(); ++i) {
        // A surrogate pair is measured and kept as one character. Example: with maxBytes 5, "가나다"
        // (2 CP949 bytes each) gives "가나".
        const int len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString ch = text.mid(i, len);
        const int b = int(cp949::encode(ch).size());
        if (bytes + b > maxBytes)
            break;
        out += ch;
        bytes += b;
        i += len - 1;
    }
    return out;
}

Outcome AdvOrderList(QSqlDatabase db, const std::vector<MonitorLine> &lines, const TORDER_REC_AMT &rec)
{
    SetErrorLog(QStringLiteral("AdvOrderList"));
    Outcome out;
    // Read once, so every row of the call shares the same takeout flag and time.
    const QString takeout = isTakeout(rec) ? QStringLiteral("1") : QStringLiteral("0");
    const QString rTime = Clock::now().toString(QStringLiteral("HHmmss"));
    const int posNo = settings().CurPosNO.trimmed().toInt();
    LineWriter writer(db, out);
    auto insert = [&](const QString &name, int qty, QString &error) {
        // Each row, option rows included, takes its own key, and a key of 0 or less fails the
        // line.
        const int key = NextSeq(QStringLiteral("hReadyTable"), QStringLiteral("iSeq"), db);
        if (key <= 0) {
            error = QStringLiteral("no hReadyTable key");
            return false;
        }
        return sqlsteps::run(db,
                             QStringLiteral("INSERT INTO HREADYTABLE VALUES (:iSeq, :PosNo, :PnDT, :pSeq, :TableNo, "
                                            ":rTime, '0', '1', '0', '0', '0', :KitPRn6, '000000', :StockName, :Qty, "
                                            "'', '')"),
                             {{"iSeq", key},
                              {"PosNo", posNo},
                              {"PnDT", businessDay().SALEORIGIN},
                              {"pSeq", rec.PSEQ},
                              {"TableNo", rec.ORDNO},
                              {"rTime", rTime},
                              {"KitPRn6", takeout},
                              {"StockName", name},
                              {"Qty", qty}},
                             &error);
    };
    for (const MonitorLine &l : lines)
        writer.line([&](QString &error, int &written) {
            // The item row goes first, then one row per option; any failure rolls back the whole
            // line.
            if (!insert(l.name, l.qty, error))
                return false;
            ++written;
            for (const MonitorOption &o : l.options) {
                if (!insert(o.name, o.qty, error))
                    return false;
                ++written;
            }
            return true;
        });
    return out;
}

Outcome OrderList(QSqlDatabase db, const std::vector<MonitorLine> &lines, const TORDER_REC_AMT &rec,
                  const QString &saleStamp)
{
    SetErrorLog(QStringLiteral("OrderList"));
    Outcome out;
    const TSettings &s = settings();
    const bool takeout = isTakeout(rec);
    // For a 14-character stamp this is its last six characters; a stamp that does not parse gives
    // 0.
    const int iSeq = saleStamp.mid(8, 6).toInt();
    const int posNo = s.CurPosNO.trimmed().toInt();
    LineWriter writer(db, out);
    // One statement prepared for every line.
    QSqlQuery insert(db);
    // If preparing fails, each routed line fails in turn with the prepare error instead of the
    // call ending at once.
    const bool prepared = insert.prepare(QStringLiteral(
        "INSERT INTO HKITCHEN VALUES (:POSGR, :iSeq, :PosNo, :TableNo, 0, :STOCKCODE, :STOCKNAME, :QTY, :QTY2, "
        ":ITIME, '', '', '', '', :BIGO, '', 0)"));
    for (const MonitorLine &l : lines) {
        // Lines without a kitchen printer get no HKITCHEN row and count as neither written nor
        // failed.
        if (l.kitPrn == cartrows::kNoKitchen)
            continue;
        // Each option adds "name(qty)" and the whole text is cut again to 50 CP949 bytes, so
        // options that no longer fit drop off the end.
        QString bigo;
        for (const MonitorOption &o : l.options)
            bigo =
                cutToBytes(bigo + o.name.trimmed() + QLatin1Char('(') + QString::number(o.qty) + QLatin1Char(')'), 50);
        writer.singleRow([&](QString &error) {
            if (!prepared) {
                error = insert.lastError().text();
                return false;
            }
            // POSGR is the line's kitchen with useKITmonitor2, and the POS group otherwise; text
            // that is not a number gives 1.
            return sqlsteps::exec(insert,
                                  {{"POSGR", numberOr1(s.useKITmonitor2 ? l.kitPrn : s.PosGrNo)},
                                   {"iSeq", iSeq},
                                   {"PosNo", posNo},
                                   {"TableNo", rec.ORDNO},
                                   {"STOCKCODE", l.code.left(20).trimmed()},
                                   {"STOCKNAME", kitchenName(l.name, takeout)},
                                   {"QTY", l.qty},
                                   {"QTY2", l.qty},
                                   {"ITIME", saleStamp},
                                   {"BIGO", bigo}},
                                  &error);
        });
    }
    return out;
}

} // namespace kitchenmonitor
