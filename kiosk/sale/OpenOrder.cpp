/*
 * Stores the kiosk's open order in HTABLE (lines) and HTABLE_SUB (header) and reads it back after
 * an interruption. TableSave replaces the kiosk table's rows in one transaction: it draws an order
 * number when needed, keeps or makes the order stamp, deletes the old rows, reserves row keys,
 * then writes each line with its options, an optional packing fee and the header. On restart
 * readOpenOrder loads header and rows, alreadySold tells whether the sale was finished,
 * resumeLines rebuilds cart lines and set compositions, and putHeaderIntoRecord and
 * restorePayments refill the order record from the header, the approval tables and the note log.
 */
#include "sale/OpenOrder.h"

#include "core/runtime/KillPoint.h"
#include "sale/CartRows.h"
#include "sale/OpenOrderRows.h"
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
#include "cart/SetMenuRules.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace openorder {

namespace {

// Trimmed then read as a number: " 03 " gives 3; text that is not a number gives 0.
int posNumber(const QString &posNo)
{
    return posNo.trimmed().toInt();
}

// A new order's stamp: now, or a second past the newest order this POS has payment records
// of (two orders in one second, a clock set back), so a new order never shares the stamp, and
// with it the payment records, of an earlier one.
QString freshStamp(QSqlDatabase db, const QString &posNo)
{
    // Stamps are compared as fixed-width digit strings, whose order matches time order; e.g. now
    // 120005 against a newest 120005 gives 120006. A failed query or an unreadable stamp leaves
    // the current time.
    const QString format = QStringLiteral("yyyyMMddHHmmss");
    QDateTime at = Clock::now();
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT MAX(ORDSTAMP) FROM PAY_INTENT WHERE POSNO = ? AND TABLENO = ?"));
    q.addBindValue(posNo.trimmed());
    q.addBindValue(kKioskTable);
    if (q.exec() && q.next()) {
        const QDateTime newest = QDateTime::fromString(q.value(0).toString().trimmed(), format);
        if (newest.isValid() && at.toString(format) <= newest.toString(format))
            at = newest.addSecs(1);
    }
    return at.toString(format);
}

} // namespace

// CHECKIN takes characters 8 to 13 of the stamp (the time of day) while DLNAME keeps the whole
// stamp, which readOpenOrder and putHeaderIntoRecord bring back as ORDER_TIME; text columns are
// cut to 40 or 20 characters.
bool insertHeader(QSqlDatabase db, const TORDER_REC_AMT &rec, int posNo, int tableNo, int orderInc,
                  const QString &memName, QString *error)
{
    return sqlsteps::run(
        db,
        QStringLiteral("INSERT INTO HTABLE_SUB (POSNO, TABLENO, GAKSU, CHECKIN, SMAN, SALEDT, AMOUNT, "
                       "ORDNO, ORDERINC, ORDPOS, SPEC, DLNAME, POINTSEQ, COUPONNO, COUPONAMT, COUPONDT, "
                       "POINTAMT, POINTSAVE, POINTMEMNO, POINTMSNO, POINTTRNO, POINTBAL, MEMNAME) "
                       "VALUES (:POSNO, :TABLENO, 1, :CHECKIN, :SMAN, :SALEDT, :AMOUNT, :ORDNO, :ORDERINC, "
                       ":ORDPOS, 0, :DLNAME, :POINTSEQ, :COUPONNO, :COUPONAMT, :COUPONDT, :POINTAMT, "
                       ":POINTSAVE, :POINTMEMNO, :POINTMSNO, :POINTTRNO, :POINTBAL, :MEMNAME)"),
        {{"POSNO", posNo},
         {"TABLENO", tableNo},
         {"CHECKIN", rec.ORDER_TIME.mid(8, 6)},
         {"SMAN", kSelf},
         {"SALEDT", businessDay().SALEORIGIN},
         {"AMOUNT", rec.PAY_AMT},
         {"ORDNO", rec.ORDNO},
         {"ORDERINC", orderInc},
         {"ORDPOS", posNo},
         {"DLNAME", rec.ORDER_TIME},
         // a points or coupon use registered already stays with the order
         {"POINTSEQ", rec.POINTSEQ},
         {"COUPONNO", rec.COUPON_NO},
         {"COUPONAMT", rec.COUPON_APPRAMT},
         {"COUPONDT", rec.COUPON_APPRDT},
         {"POINTAMT", rec.POINT_APPRAMT},
         {"POINTSAVE", rec.SAVE_AMT},
         {"POINTMEMNO", rec.MEM_NO.left(40)},
         {"POINTMSNO", rec.MS_NO.left(40)},
         {"POINTTRNO", rec.POINT_SEQ_NO.left(40)},
         {"POINTBAL", rec.fJANAK.left(20)},
         {"MEMNAME", memName}},
        error);
}

StoreResult TableSave(QSqlDatabase db, CartModel &cart, int itemCount, qint64 fee, const QString &feeVat,
                      int &iSelTableNo, TORDER_REC_AMT &rec)
{
    const TSettings &s = settings();
    const TKioskSettings &k = kioskSettings();
    const TCatalogue &c = cart.cat();
    const bool list = cart.listMode;
    SetErrorLog(list ? QStringLiteral("TableSave2") : QStringLiteral("TableSave"));

    // In advance mode no number is drawn here; a draw that returns 0 or less fails before any
    // transaction starts.
    if (rec.ORDNO == 0 && !s.useAdvance) {
        const int n = GetOrdNo(db);
        if (n <= 0)
            return failed(rec, QStringLiteral("order number not drawn"));
        rec.ORDNO = n;
    }
    StoreTransaction t(db);
    if (!t.began())
        return failed(rec, t.errorText());

    // The stamp is the order's key for the money of it (payment records, note log): the same
    // order stored again keeps it; a new one (the record cleared) gets one of its own.
    if (rec.ORDER_TIME.isEmpty())
        rec.ORDER_TIME = freshStamp(db, s.CurPosNO);
    const int posNo = posNumber(s.CurPosNO);
    // Without table selection the selection is forced to 1; the value goes both into the rows'
    // writer and into the header's ORDERINC.
    if (!k.useTableNoSel)
        iSelTableNo = 1;

    QString error;
    // The previous rows of the kiosk table go first, so storing the same order again replaces it,
    // and a later failure inside the transaction leaves neither.
    if (!deleteOrderRows(db, posNo, kKioskTable, &error))
        return failed(rec, error);

    // The flags come from the food-court settings: items when KitPrtOpt is 1 or more, options only
    // outside list mode and also when the food-court bell is on.
    KitchenNumbers kitchen{db, rec.ORDNO};
    kitchen.freshItems = s.FoodCourt && s.KitPrtOpt >= 1;
    kitchen.freshOptions = !list && s.FoodCourt && (s.KitPrtOpt >= 1 || s.useFoodcourtBell);

    RowWriter writer(db, rec.ORDER_TIME, posNo, iSelTableNo, kKioskTable);
    // Once the kitchen numbers report an error, no further row is inserted and stop reports that
    // error in place of the writer's.
    auto write = [&](const RowValues &r, const QString &tag) -> StoreStatus {
        if (!kitchen.error.isEmpty())
            return StoreStatus::Failed;
        return writer.insert(r, tag);
    };
    auto stop = [&](StoreStatus st) {
        return st == StoreStatus::NoRowKey ? noKey()
                                           : failed(rec, kitchen.error.isEmpty() ? writer.error() : kitchen.error);
    };

    // The rows' keys in one draw: a row each line, its options, the take-out fee (a key left
    // unused is only a gap).
    int rows = int(cart.lines().size()) + 1;
    if (!list)
        for (const CartLine &line : cart.lines())
            rows += int(cartrows::lineOptions(c, line).size());
    if (!writer.reserveKeys(rows))
        return noKey();

    for (const CartLine &line : cart.lines()) {
        SetErrorLog(QStringLiteral("TableSave : ") + QString::number(line.Tag));
        RowValues r;
        if (list) {
            // In list mode only a tag that indexes the stock table (1 to kStock) is written; any
            // other line is left out of the stored order.
            if (line.Tag < 1 || line.Tag > cat::kStock)
                continue;
            const TStock &st = c.StockInfo[size_t(line.Tag)];
            r.code = st.StockCode;
            r.name = st.StockName;
            r.danga = st.Amount;
            r.vatgb = st.VatGB;
            r.kitprn = cartrows::kitchenRouting(QString::number(st.KitPrn));
            r.svcgb = QStringLiteral("0");
            // VAT carries the take-out value: with TAKEOUT_OPTION 2 the cart's count for that
            // stock or menu item, otherwise the line's take-out flag.
            r.vat = k.TAKEOUT_OPTION == 2 ? cart.StockInfoQty(line.Tag) : line.takeout;
        } else {
            if (!gridItem(c, line))
                continue;
            r = itemRow(c, line);
            r.vat = k.TAKEOUT_OPTION == 2 ? cart.menuQty(line.group(), line.item()) : line.takeout;
        }
        r.qty = line.qty;
        // The row's number is copied into the cart line's State5, and resumeLines puts the stored
        // number back there.
        r.ordNo = kitchen.next(false);
        if (CartLine *m = cart.mutableLine(line.no))
            m->State5 = r.ordNo;
        if (const StoreStatus st = write(r, QStringLiteral("추가상품:")); st != StoreStatus::Stored)
            return stop(st);

        if (list)
            continue;
        const int takeout = r.vat;
        for (const cartrows::LineOption &opt : cartrows::lineOptions(c, line)) {
            RowValues o = optionRow(c, opt);
            // Each option row scales the line's take-out value by its own quantity: take-out 1
            // with an option of quantity 2 gives 2, eat-in gives 0.
            o.vat = takeout * opt.qty;
            o.ordNo = kitchen.next(true);
            if (const StoreStatus st = write(o, QStringLiteral("추가(세트)상품:")); st != StoreStatus::Stored)
                return stop(st);
        }
    }

    // Only with TAKEOUT_OPTION 4: the fee argument only gates the row, which is priced at
    // SET_TAKEOUT_AMOUNT for itemCount pieces and goes to no kitchen printer.
    if (k.TAKEOUT_OPTION == 4 && fee > 0) {
        SetErrorLog(QStringLiteral("TableSave : 0"));
        RowValues f;
        f.code = kFeeCode;
        f.name = lang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_PACKING_FEE];
        f.danga = k.SET_TAKEOUT_AMOUNT;
        f.qty = itemCount;
        f.kitprn = cartrows::kNoKitchen;
        f.svcgb = QStringLiteral("0");
        f.vatgb = feeVat;
        f.ordNo = kitchen.next(false);
        if (const StoreStatus st = write(f, QStringLiteral("포장추가:")); st != StoreStatus::Stored)
            return stop(st);
    }

    // the eat-in/take-out word: a sale finished later (restart, staff) prints it too
    if (!insertHeader(db, rec, posNo, kKioskTable, iSelTableNo, rec.TAKEOUT.left(40), &error))
        return failed(rec, error);
    SetErrorLog(QStringLiteral("TableSave_sub : ") + QString::number(rec.PAY_AMT));
    // The stamp and order number set on rec earlier are in the stored rows only once this commit
    // succeeds.
    if (!t.commit())
        return failed(rec, t.errorText());
    killPoint(QStringLiteral("order.commit"));
    return {StoreStatus::Stored, {}};
}

// Opens no transaction of its own: TableSave runs it inside its transaction, deleteOpenOrder
// inside one it opens.
bool deleteOrderRows(QSqlDatabase db, int posNo, int tableNo, QString *error)
{
    // Lines and header in one statement (one round trip): it deletes both or, failing, neither.
    // The two numbers are bound to the block's parameters.
    QSqlQuery q(db);
    const bool ok = q.prepare(QStringLiteral("EXECUTE BLOCK (P INTEGER = ?, T INTEGER = ?) AS BEGIN "
                                             "DELETE FROM HTABLE WHERE POSNO = :P AND TABLENO = :T; "
                                             "DELETE FROM HTABLE_SUB WHERE POSNO = :P AND TABLENO = :T; END"));
    if (ok) {
        q.addBindValue(posNo);
        q.addBindValue(tableNo);
    }
    if (ok && q.exec())
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

// Wraps the two deletes in a transaction of its own, reporting begin, delete or commit failures
// through error.
bool deleteOpenOrder(QSqlDatabase db, const QString &posNo, QString *error, int tableNo)
{
    StoreTransaction t(db);
    if (!t.began()) {
        if (error)
            *error = t.errorText();
        return false;
    }
    if (!deleteOrderRows(db, posNumber(posNo), tableNo, error))
        return false;
    if (!t.commit()) {
        if (error)
            *error = t.errorText();
        return false;
    }
    return true;
}

// With no header row it returns true and found stays false, and the lines are not read at all.
bool readOpenOrder(QSqlDatabase db, const QString &posNo, StoredOrder &out, QString *error)
{
    out = StoredOrder();
    // this kiosk's open order only
    auto select = [&](QSqlQuery &q, const QString &sql) {
        q.prepare(sql);
        q.bindValue(QStringLiteral(":POSNO"), posNumber(posNo));
        q.bindValue(QStringLiteral(":TABLENO"), kKioskTable);
        if (q.exec())
            return true;
        if (error)
            *error = q.lastError().text();
        return false;
    };
    QSqlQuery q(db);
    if (!select(q,
                QStringLiteral("SELECT AMOUNT, ORDNO, CASHSEQ, CARDSEQ, ADVSEQ, ORDERINC, SALEDT, DLNAME, MEMNAME FROM "
                               "HTABLE_SUB WHERE POSNO = :POSNO AND TABLENO = :TABLENO")))
        return false;
    if (!q.next())
        return true;
    out.found = true;
    StoredHeader &h = out.header;
    // MEMNAME holds the take-out word, as TableSave writes rec.TAKEOUT there.
    h.amount = q.value(0).toInt();
    h.ordNo = q.value(1).toInt();
    h.cashSeq = q.value(2).toInt();
    h.cardSeq = q.value(3).toInt();
    h.advSeq = q.value(4).toInt();
    h.orderInc = q.value(5).toInt();
    h.saleDt = q.value(6).toString().trimmed();
    h.dlName = q.value(7).toString().trimmed();
    h.takeout = q.value(8).toString().trimmed();

    QSqlQuery r(db);
    // Rows come back in ISEQ order, and resumeLines attaches each option row to the item row read
    // before it.
    if (!select(r, QStringLiteral("SELECT STOCKCODE, STOCKNAME, SVCGB, QTY, AMOUNT, DANGA, VAT, ORDNO, VATGB, KITPRN "
                                  "FROM HTABLE WHERE POSNO = :POSNO AND TABLENO = :TABLENO ORDER BY ISEQ")))
        return false;
    while (r.next()) {
        StoredRow row;
        row.code = r.value(0).toString().trimmed();
        row.name = r.value(1).toString().trimmed();
        row.svcgb = r.value(2).toString().trimmed();
        row.qty = r.value(3).toInt();
        row.amount = r.value(4).toInt();
        row.danga = r.value(5).toInt();
        row.vat = r.value(6).toInt();
        row.ordNo = r.value(7).toInt();
        row.vatgb = r.value(8).toString().trimmed();
        row.kitprn = r.value(9).toString().trimmed();
        out.rows.push_back(std::move(row));
    }
    return true;
}

bool alreadySold(QSqlDatabase db, const QString &posNo, const StoredHeader &h)
{
    // Only numbers above 0 name an order or a payment; the clauses are ours, values bound.
    QStringList any;
    // Each number set adds one condition and they are joined with OR; e.g. ordNo 12 and cashSeq 5
    // give "(TABLENO = :ORDNO AND INPUTDT >= :DLNAME) OR ORDNO = :CASHSEQ". The order number is
    // matched only among sales at or after the order's stamp.
    if (h.ordNo > 0)
        any << QStringLiteral("(TABLENO = :ORDNO AND INPUTDT >= :DLNAME)");
    if (h.cardSeq > 0)
        any << QStringLiteral("REGSEQ = :CARDSEQ");
    if (h.cashSeq > 0)
        any << QStringLiteral("ORDNO = :CASHSEQ");
    if (h.advSeq > 0)
        any << QStringLiteral("AREGSEQ = :ADVSEQ");
    // With no number set there is nothing to look for and no query is run.
    if (any.isEmpty())
        return false;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT FIRST 1 1 FROM HSALETOTAL WHERE POSNO = :POSNO AND MJDT = :SALEDT AND (")
              + any.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
    q.bindValue(QStringLiteral(":POSNO"), posNumber(posNo));
    q.bindValue(QStringLiteral(":SALEDT"), h.saleDt);
    if (h.ordNo > 0) {
        q.bindValue(QStringLiteral(":ORDNO"), h.ordNo);
        q.bindValue(QStringLiteral(":DLNAME"), h.dlName);
    }
    if (h.cardSeq > 0)
        q.bindValue(QStringLiteral(":CARDSEQ"), h.cardSeq);
    if (h.cashSeq > 0)
        q.bindValue(QStringLiteral(":CASHSEQ"), h.cashSeq);
    if (h.advSeq > 0)
        q.bindValue(QStringLiteral(":ADVSEQ"), h.advSeq);
    // A failed lookup is logged and read as not sold.
    if (!q.exec()) {
        SetErrorLog(QStringLiteral("FirstAction: sale lookup failed ") + q.lastError().text());
        return false;
    }
    return q.next();
}

// The newest row by SEQ_NO for the order's stamp, which the log keeps in its ORDNO column; an
// empty stamp or a failed read leaves found false.
NoteCount lastNoteCount(QSqlDatabase db, const QString &posNo, const QString &orderStamp, int tableNo)
{
    NoteCount n;
    if (orderStamp.isEmpty())
        return n;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT FIRST 1 INPUT_10000, INPUT_5000, INPUT_1000 FROM KIOSK_CASH_LOG WHERE POSNO = "
                             ":POSNO AND TABLENO = :TABLENO AND ORDNO = :ORDER_TIME ORDER BY SEQ_NO DESC"));
    q.bindValue(QStringLiteral(":POSNO"), posNumber(posNo));
    q.bindValue(QStringLiteral(":TABLENO"), tableNo);
    q.bindValue(QStringLiteral(":ORDER_TIME"), orderStamp);
    if (!q.exec()) {
        SetErrorLog(QStringLiteral("FirstAction: note log not read ") + q.lastError().text());
        return n;
    }
    if (q.next()) {
        n.found = true;
        n.n10000 = q.value(0).toInt();
        n.n5000 = q.value(1).toInt();
        n.n1000 = q.value(2).toInt();
    }
    return n;
}

namespace {

bool validOption(int og, int oi)
{
    return og >= 1 && og <= cat::kOptionGroups && oi >= 1 && oi <= cat::kOptions;
}

// The option's place in the set: the step's own group first, then the set's other step
// groups in order, so that a set whose dialog put options into any group keeps them.
int findOption(const TCatalogue &c, int setIndex, int step, const QString &code)
{
    // Steps 1 and 2 look in their own slot of iSEQ and every later step in slot 3; e.g. step 5
    // looks in iSEQ[3] first, then in slots 1 to 10 other than that group.
    if (setIndex < 1 || setIndex > cat::kSets)
        return 0;
    const TSetMaster_Rec &m = c.SetMenuMaster[size_t(setIndex)];
    const int own = m.iSEQ[size_t(step <= 2 ? step : 3)];
    if (own > 0)
        if (const int found = GetOrderSetMenu(own, code); found > 0)
            return found;
    for (int k = 1; k <= 10; ++k) {
        const int g = m.iSEQ[size_t(k)];
        if (g > 0 && g != own)
            if (const int found = GetOrderSetMenu(g, code); found > 0)
                return found;
    }
    return 0;
}

} // namespace

// Walks the stored rows in order, tracking which restored line the following option rows belong to
// and how many set steps that line has used.
std::vector<RestoredLine> resumeLines(const std::vector<StoredRow> &rows, bool listMode, const TCatalogue &c)
{
    // Options come back whatever the set-menu setting: with setting 0 every set still
    // takes its options through the dialog its own kind names.
    std::vector<RestoredLine> out;
    size_t current = 0; // 1 + the index of the line the following options belong to; 0: none
    int setIndex = 0;
    int steps = 0;
    bool ownerKept = false; // the item the following options belong to was kept
    // A row whose item left the menu: kept with what the order stored, as a line of its own.
    auto keep = [&](const StoredRow &row) {
        SetErrorLog(QStringLiteral("FirstAction: item %1 %2 x%3 no longer on the menu, kept as stored")
                        .arg(row.code.left(20), row.name.left(40))
                        .arg(row.qty));
        RestoredLine l;
        l.line.kept = KeptItem{row.code, row.vatgb, row.kitprn};
        l.line.Tag = CartLine::kKeptGroup * 1000;
        l.line.qty = row.qty;
        l.line.price = row.danga;
        l.line.takeout = row.vat;
        l.line.State5 = row.ordNo;
        l.line.name = row.name;
        l.line.enName = row.name;
        out.push_back(std::move(l));
    };
    for (const StoredRow &row : rows) {
        // The packing-fee row is not restored as a line and ends any run of options.
        if (row.code == kFeeCode) {
            current = 0;
            ownerKept = false;
            continue;
        }
        // Option rows are those with SVCGB "9"; in list mode every row is an item.
        const bool option = !listMode && row.svcgb == QLatin1String("9");
        if (!option) {
            current = 0;
            ownerKept = false;
            const int slot = listMode ? GetStockSeq2(row.code) : GetStockSeq(row.code);
            // A row of no quantity is dropped; so is, in list mode, an item not found in the
            // stock, while in menu mode an item not found is kept as stored.
            if (row.qty <= 0 || (slot <= 0 && listMode)) {
                SetErrorLog(QStringLiteral("FirstAction: row skipped, item %1 qty %2 not on the menu")
                                .arg(row.code.left(20))
                                .arg(row.qty));
                continue;
            }
            if (slot <= 0) {
                // a kept item takes no options: they are kept as lines of their own
                keep(row);
                ownerKept = true;
                continue;
            }
            RestoredLine l;
            l.line.Tag = slot;
            l.line.qty = row.qty;
            l.line.price = row.danga;
            l.line.takeout = row.vat;
            l.line.State5 = row.ordNo;
            l.line.name = row.name;
            if (listMode) {
                l.line.enName = c.StockInfo[size_t(slot)].EngName;
            } else {
                // The slot encodes group * 1000 + item: 2005 reads group 2, item 5, and the item's
                // set kind gives the set whose steps its options fill.
                l.line.enName = c.en_menuName[slot / 1000][slot % 1000];
                setIndex = GetSetMenu(c.menuSet[slot / 1000][slot % 1000]);
            }
            out.push_back(std::move(l));
            // One past the index, so 0 stays free to mean no owner.
            current = out.size();
            steps = 0;
            continue;
        }
        // Options after a kept item become kept lines of their own; options with no item before
        // them are dropped.
        if (current == 0) {
            if (ownerKept && row.qty > 0) {
                keep(row); // an option of a kept item
                continue;
            }
            SetErrorLog(QStringLiteral("FirstAction: option %1 without an item skipped").arg(row.code.left(20)));
            continue;
        }
        if (row.qty <= 0) {
            SetErrorLog(QStringLiteral("FirstAction: option %1 of no quantity skipped").arg(row.code.left(20)));
            continue;
        }
        // Steps count only options that were placed, so a kept option does not use up one of the
        // set's ten steps.
        const int step = steps + 1;
        if (step > 10)
            continue; // the set holds ten steps; what lies beyond was never chosen in one
        const int found = findOption(c, setIndex, step, row.code);
        if (found <= 0 || !validOption(found / 1000, found % 1000)) {
            // sold with the order all the same: kept as stored, a line of its own
            keep(row);
            continue;
        }
        steps = step;
        RestoredLine &owner = out[current - 1];
        owner.composition.iSEQ[size_t(step)] = found;
        owner.composition.iQTY[size_t(step)] = row.qty;
        // text and extra price as the set dialogs show them
        owner.line.setText = setmenu::compositionText(c, owner.composition, owner.line.qty, false);
        owner.line.setAmount = setmenu::compositionAmount(c, owner.composition);
    }
    return out;
}

// Checks cash receipt, card and prepaid approvals in that order; each one found sets its own
// amount and the received amount to the amount due, and later ones overwrite the card date,
// instalment, number and name.
void restorePayments(QSqlDatabase db, const QString &posNo, TORDER_REC_AMT &rec)
{
    const int pos = posNumber(posNo);
    const int due = rec.ACCEPT_AMT;
    auto first = [&](const QString &sql, int key, QSqlQuery &q) {
        q.prepare(sql);
        q.bindValue(QStringLiteral(":KEY"), key);
        q.bindValue(QStringLiteral(":POSNO"), pos);
        if (!q.exec()) {
            SetErrorLog(QStringLiteral("FirstAction: payment not read ") + q.lastError().text());
            return false;
        }
        return q.next();
    };
    bool paid = false;
    // a payment found covers the amount due
    auto settle = [&](int &amount) {
        amount = due;
        rec.RECV_AMT = due;
        rec.SEND_AMT = 0;
        paid = true;
    };
    if (rec.CASHSEQ > 0) {
        QSqlQuery q(db);
        // Only an approval for this POS (stored in VANFEE) that is not marked cancelled counts.
        if (first(QStringLiteral("SELECT FIRST 1 APPRNO, INPUTDT, GRTM, OGPOINT, TRACKII FROM HCASHRECPAPPR WHERE "
                                 "REGNO = :KEY AND VANFEE = :POSNO AND COALESCE(CANGB, '') <> '1'"),
                  rec.CASHSEQ, q)) {
            rec.CASH_APPR_NO = q.value(0).toString().trimmed();
            rec.CARD_DATE = q.value(1).toString() + q.value(2).toString();
            rec.MONTHDIV = q.value(3).toString();
            // OGPOINT 0 names the receipt as an income deduction, any other value as a business
            // expense proof.
            rec.CARD_NAME =
                q.value(3).toInt() == 0 ? QStringLiteral("소비자소득공제") : QStringLiteral("사업자지출증빙");
            rec.CARD_NO = q.value(4).toString();
            settle(rec.CASH_AMT);
        }
    }
    if (rec.CARDSEQ > 0) {
        QSqlQuery q(db);
        if (first(
                QStringLiteral("SELECT FIRST 1 PASSNO, SALEDATE, MONTHDIV, TRKDATA, CRDKND FROM VAN WHERE ISEQ = :KEY "
                               "AND CR = :POSNO AND COALESCE(STRS, '') <> '1'"),
                rec.CARDSEQ, q)) {
            rec.CARD_APPR_NO = q.value(0).toString().trimmed();
            rec.CARD_DATE = q.value(1).toString();
            rec.MONTHDIV = q.value(2).toString();
            rec.CARD_NO = q.value(3).toString();
            rec.CARD_NAME = q.value(4).toString().trimmed();
            settle(rec.CARD_AMT);
        }
    }
    if (rec.ADVSEQ > 0) {
        QSqlQuery q(db);
        if (first(QStringLiteral("SELECT FIRST 1 BPOINT, SENDDT, SENDTM FROM HPTAPPR WHERE REGNO = :KEY AND "
                                 "VANFEE = :POSNO AND APPRGB = '08'"),
                  rec.ADVSEQ, q)) {
            rec.ADV_QTY = q.value(0).toInt();
            rec.ADV_DATE = q.value(1).toString().trimmed() + q.value(2).toString().trimmed();
            settle(rec.ADV_AMT);
        }
    }
    // Notes taken before the interruption count only where no other payment covers the
    // order: a card or prepaid payment keeps what it restored.
    if (!rec.ORDER_TIME.isEmpty() && rec.CASH_AMT == 0 && !paid) {
        const NoteCount n = lastNoteCount(db, posNo, rec.ORDER_TIME);
        if (n.found) {
            rec.INPUT_10000 = n.n10000;
            rec.INPUT_5000 = n.n5000;
            rec.INPUT_1000 = n.n1000;
        }
        rec.RECV_AMT = 10000 * rec.INPUT_10000 + 5000 * rec.INPUT_5000 + 1000 * rec.INPUT_1000;
        rec.SEND_AMT = due - rec.RECV_AMT;
        rec.CASH_AMT = rec.SEND_AMT > 0 ? rec.RECV_AMT : due;
    }
}

// ORDER_TIME comes back from DLNAME, so TableSave keeps that stamp and the order keeps its payment
// records and note log; the take-out word is replaced only when one was stored.
void putHeaderIntoRecord(const StoredHeader &h, TORDER_REC_AMT &rec)
{
    rec.PAY_AMT = h.amount;
    rec.ORDNO = h.ordNo;
    rec.CASHSEQ = h.cashSeq;
    rec.CARDSEQ = h.cardSeq;
    rec.ADVSEQ = h.advSeq;
    rec.ORDER_TIME = h.dlName;
    if (!h.takeout.isEmpty())
        rec.TAKEOUT = h.takeout;
}

} // namespace openorder
