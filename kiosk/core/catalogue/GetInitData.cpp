/*
 * Loads the menu catalogue from the store database into catalogue(). GetInitData opens or joins a
 * read transaction and runs Loader::load. A LoadError from a failed query or a missing column
 * rolls the transaction back, is logged and becomes the returned text; an empty return means
 * success. Loader runs its queries in a fixed order, each guarded by an option: groups come first
 * because later steps map group numbers to tab positions through them. Then come group times, sale
 * hours, items, sets, options, list mode and pictures. The helpers read column values with as few
 * conversions and copies as they can.
 */
#include "core/catalogue/GetInitData.h"

#include "core/settings/KioskSettings.h"
#include "core/runtime/Log.h"
#include "core/runtime/Paths.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "core/store/StoreTransaction.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

namespace {

// Thrown only by run and column and caught only in GetInitData; it holds the driver's error text
// or a missing-column message.
class LoadError
{
public:
    QString text;
};

// A column's value as the driver fetched it. The driver hands a text column over as a QString
// (NULL as a null QString) and an INTEGER column as an int (NULL as 0): those are taken out of
// the value as they are, with no conversion, since the load reads some 600,000 values.
QString textAsIs(const QSqlQuery &q, int col)
{
    // A QString value has its text moved out of this local copy rather than converted. Any other
    // type goes through toString, and a null one gives a null QString.
    QVariant v = q.value(col);
    if (v.typeId() == QMetaType::QString)
        return std::move(*static_cast<QString *>(v.data()));
    return v.isNull() ? QString() : v.toString();
}

// The column's text without blanks around it; a text that has none, as most have, is not
// looked at further.
QString text(const QSqlQuery &q, int col)
{
    QString s = textAsIs(q, col);
    const qsizetype n = s.size(); // read through const: the text is still shared with the driver's row
    // An empty text, or one whose two ends are not blank, is returned without a scan. " Cola " is
    // trimmed to "Cola".
    if (n == 0 || (!s.constData()[0].isSpace() && !s.constData()[n - 1].isSpace()))
        return s;
    return std::move(s).trimmed();
}

// Writes a text over the one an entry holds unless it is the same: a reload of an unchanged
// catalogue keeps its texts, and the copy just fetched is freed at once.
void keep(QString &to, QString &&value)
{
    // The compare comes first, so an unchanged reload leaves the entry's text untouched and the
    // fetched copy dies with the temporary.
    if (to != value)
        to = std::move(value);
}

// The text of a column that repeats from row to row (tax kind, group, unit, printer): a row
// with the same text as the row before shares its memory.
class Repeated
{
public:
    QString share(QString &&value)
    {
        // The returned copy shares m_last's data. For rows "10", "10", "20", the second row's text
        // is dropped and its result shares the first's memory.
        if (value != m_last)
            m_last = std::move(value);
        return m_last;
    }

private:
    QString m_last;
};

// Whether `s` holds a whole number, blanks around it allowed, as QString::toInt reads the
// trimmed text. Up to nine ASCII digits with an optional sign, the usual case, are read here
// (they cannot overflow); anything else goes to toInt.
bool wholeNumber(const QString &s, int *out = nullptr)
{
    const qsizetype n = s.size();
    // At most nine characters, so at most nine digits: 999,999,999 fits an int with no overflow
    // check needed.
    if (n > 0 && n <= 9) {
        const QChar *p = s.constData();
        const bool negative = p[0] == QLatin1Char('-');
        // A lone "+" or "-" leaves i == n and skips the loop, so it falls through to toInt.
        qsizetype i = negative || p[0] == QLatin1Char('+') ? 1 : 0;
        if (i < n) {
            int v = 0;
            for (; i < n; ++i) {
                const char16_t c = p[i].unicode();
                // Any non-digit, a blank included, stops the loop with i < n, and the text goes to
                // toInt below.
                if (c < u'0' || c > u'9')
                    break;
                v = v * 10 + (c - u'0');
            }
            if (i == n) {
                if (out)
                    *out = negative ? -v : v;
                return true;
            }
        }
    }
    bool ok = false;
    // toInt takes the slow cases: " 12" fails the fast path at its blank and reads 12 here.
    // "1234567890" has ten characters and reads 1234567890. Text that is not a whole number or
    // does not fit an int fails, and *out is left as it was.
    const int v = s.trimmed().toInt(&ok);
    if (ok && out)
        *out = v;
    return ok;
}

int integer(const QSqlQuery &q, int col)
{
    const QVariant v = q.value(col);
    switch (v.typeId()) {
    // A value that is already an int is read straight from the variant, with no conversion.
    case QMetaType::Int: return *static_cast<const int *>(v.constData());
    case QMetaType::LongLong: return v.toInt();
    case QMetaType::QString: { // a text column: only a whole number counts
        int n = 0;
        // Only a whole number counts, so "12a" reads 0.
        return wholeNumber(*static_cast<const QString *>(v.constData()), &n) ? n : 0;
    }
    default: { // read as text, as above
        int n = 0;
        // Other types are read through their text: a double 3.5 gives "3.5", which is not whole,
        // so it reads 0. A null value reads 0.
        return !v.isNull() && wholeNumber(v.toString(), &n) ? n : 0;
    }
    }
}

void run(QSqlQuery &q, const QString &sql)
{
    // Set before exec, where Qt takes it into account. Each query is read once, front to back.
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw LoadError{q.lastError().text()};
}

int column(const QSqlQuery &q, const char *name)
{
    // Columns are found by name once, before the row loop, so a missing column stops the whole
    // load with a LoadError.
    const int i = q.record().indexOf(QLatin1String(name));
    if (i < 0)
        throw LoadError{QStringLiteral("column %1 missing").arg(QLatin1String(name))};
    return i;
}

bool inRange(int v, int hi)
{
    return v >= 1 && v <= hi;
}

void skipped(const char *what, int a, int b = 0)
{
    // b defaults to 0, so a one-number case logs as, say, "set definition 101/0".
    SetErrorLog(
        QStringLiteral("GetInitData: %1 %2/%3 out of range, row skipped").arg(QLatin1String(what)).arg(a).arg(b));
}

QImage loadPicture(const QString &relative)
{
    const QString path = Paths::findFile(relative);
    QImage img;
    // Unlike TCatalogue::picture, a missing file here is logged too.
    if (!QFileInfo::exists(path)) {
        SetErrorLog(QStringLiteral("GetInitData: picture missing ") + relative);
        return img;
    }
    if (!img.load(path))
        SetErrorLog(QStringLiteral("GetInitData: picture unreadable ") + relative);
    return img;
}

class Loader
{
public:
    // m_o is held by reference and must outlive the loader. m_c is the program-wide catalogue
    // itself, not a copy.
    Loader(QSqlDatabase db, const TCatalogueOptions &o)
        : m_db(db)
        , m_o(o)
        , m_c(catalogue())
    {
    }

    void load()
    {
        // StockInfo is left alone here: listMode writes over it entry by entry and empties the
        // rest.
        m_c.resetLoadedButStock();
        m_lock = menuLockGroups(m_o.MenuLock);
        // An empty MenuLock accepts every group. A non-empty one that holds no whole number leaves
        // m_lock empty while m_locked is true, so no group is accepted.
        m_locked = !m_o.MenuLock.trimmed().isEmpty();
        groups();
        // useMenuGroupOpenTime 1 loads group times, 2 loads sale hours, and 3 loads both.
        if (m_o.useMenuGroupOpenTime == 1 || m_o.useMenuGroupOpenTime == 3)
            groupTimes();
        if (m_o.useMenuGroupOpenTime == 2 || m_o.useMenuGroupOpenTime == 3)
            saleHours();
        const bool english = m_o.MULTI_LANGUAGE && m_o.b_ENG;
        if (english)
            englishGroups();
        items();
        unnamedItems();
        if (english)
            englishItems();
        // A negative set-menu type skips sets and options; pictures() then names no set-menu
        // picture either.
        if (m_o.useSetMenuType >= 0) {
            sets();
            options();
            if (english)
                englishOptions();
        }
        // Called with the list mode off as well, so every list-mode entry is then emptied.
        listMode(m_o.KIOSK_Sale_TYPE == 1);
        pictures();
    }

private:
    bool accepted(int iseq) const { return !m_locked || m_lock.contains(iseq); }

    void groups()
    {
        QSqlQuery q(m_db);
        run(q, QStringLiteral("SELECT * FROM HMENUGUBUN ORDER BY ISEQ "));
        const int cIseq = column(q, "ISEQ"), cName = column(q, "GUBUNNM");
        int p = 1;
        // p counts only accepted groups, so a tab position is not a group number. With MenuLock
        // "2,5", groups 2 and 5 take positions 1 and 2. Rows past the ninth accepted group are not
        // read.
        while (p <= cat::kGroups && q.next()) {
            const int iseq = integer(q, cIseq);
            if (!accepted(iseq))
                continue;
            m_c.MenuGroup[p] = text(q, cName);
            m_c.MenuGroupIdx[p] = iseq;
            // MenuExtend is indexed by group number, so a group numbered outside 1..9 still gets a
            // tab but no flag.
            if (inRange(iseq, cat::kGroups))
                m_c.MenuExtend[iseq] = false;
            m_c.iMenuGroup = p;
            ++p;
        }
    }

    // First loaded tab position of a group number, 0 when the group has none.
    int position(int iseq) const
    {
        for (int p = 1; p <= m_c.iMenuGroup; ++p)
            if (m_c.MenuGroupIdx[p] == iseq)
                return p;
        return 0;
    }

    void groupTimes()
    {
        QSqlQuery q(m_db);
        run(q, QStringLiteral("SELECT * FROM HMENUGUBUN_TIME ORDER BY GUBUNCODE "));
        const int cCode = column(q, "GUBUNCODE"), cOpen = column(q, "OPENTIME"), cClose = column(q, "CLOSETIME"),
                  cTake = column(q, "TAKEOUT");
        while (q.next()) {
            const int p = position(integer(q, cCode));
            // Times of groups with no tab, whether locked out or absent, are dropped.
            if (p == 0)
                continue;
            m_c.MenuGroupOpenTime[p] = text(q, cOpen);
            m_c.MenuGroupCloseTime[p] = text(q, cClose);
            m_c.MenuGroupTAKEOUT[p] = text(q, cTake);
        }
    }

    void saleHours()
    {
        QSqlQuery q(m_db);
        run(q, QStringLiteral("SELECT  A.ISEQ, A.MENUNO, B.* FROM HMENU A INNER JOIN HSTOCK_TIME B ON A.STOCKCODE "
                              "= B.STOCKCODE ORDER BY A.ISEQ,A.MENUNO "));
        const int cAll = column(q, "ALLSALE");
        std::array<int, cat::kHours> cHour{};
        for (int h = 0; h < cat::kHours; ++h)
            cHour[h] = column(q, QStringLiteral("SALE%1").arg(h, 2, 10, QLatin1Char('0')).toLatin1().constData());
        while (q.next()) {
            // Columns 0 and 1 are A.ISEQ and A.MENUNO by their place in the select list.
            const int g = integer(q, 0), m = integer(q, 1);
            if (!inRange(g, cat::kGroups) || !inRange(m, cat::kItems)) {
                skipped("sale hours of item", g, m);
                continue;
            }
            TMENU_TIME_REC &t = m_c.MenuTime[g][m];
            t.ALLSALE = text(q, cAll);
            for (int h = 0; h < cat::kHours; ++h)
                t.SALE[h] = text(q, cHour[h]);
        }
    }

    void englishGroups()
    {
        QSqlQuery q(m_db);
        run(q, QStringLiteral("SELECT * FROM HMENUGUBUN_FOREGIN WHERE FOREGIN_KEY = 1 ORDER BY ISEQ "));
        const int cIseq = column(q, "ISEQ"), cName = column(q, "GUBUNNM");
        while (q.next()) {
            const int iseq = integer(q, cIseq);
            if (!accepted(iseq))
                continue;
            if (const int p = position(iseq))
                m_c.en_MenuGroup[p] = text(q, cName);
        }
    }

    void items()
    {
        QSqlQuery q(m_db);
        run(q,
            QStringLiteral(" SELECT B.STOCKCODE, B.SALEAMT, B.STOCKNAME, B.STOCKNAME2, B.VAT as VAT, B.KITPRN, A.ISEQ, "
                           "A.MENUNO, B.QTY, B.SETCODE, ")
                + cat::stockLeftColumn(QStringLiteral("B"))
                + QStringLiteral(
                    ", C.GUBUN, C.CNT, B.STOCKNAME1 , B.UNIT, B.STANDARD  FROM "
                    "HMENU A  INNER JOIN HSTOCK B  ON A.STOCKCODE = B.STOCKCODE  LEFT OUTER JOIN HSET C ON B.SETCODE = "
                    "C.SETCODE  ORDER BY A.ISEQ, A.MENUNO "));
        // Column positions of the select list above.
        enum {
            STOCKCODE,
            SALEAMT,
            STOCKNAME,
            STOCKNAME2,
            VAT,
            KITPRN,
            ISEQ,
            MENUNO,
            QTY,
            SETCODE,
            NOWMAEIP,
            GUBUN,
            CNT,
            STOCKNAME1,
            UNIT,
            STANDARD
        };
        while (q.next()) {
            const int g = integer(q, ISEQ), m = integer(q, MENUNO);
            if (!inRange(g, cat::kGroups) || !inRange(m, cat::kItems)) {
                skipped("item", g, m);
                continue;
            }
            // An item numbered 26 to 50 gives its group a second page; item 30 in group 4 sets
            // MenuExtend[4].
            if (m > cat::kExtendFrom)
                m_c.MenuExtend[g] = true;
            m_c.MenuPoint[g][m] = false;
            // Only the first four characters of the tax kind are kept.
            m_c.menuVat[g][m] = text(q, VAT).left(4);
            m_c.menuSTOCK[g][m] = text(q, STOCKCODE);
            const QString name = text(q, STOCKNAME);
            m_c.menuName[g][m] = name;
            m_c.menuimage[g][m] = text(q, STOCKNAME2);
            m_c.menuSpec[g][m] = text(q, STANDARD);
            m_c.menuAmount[g][m] = integer(q, SALEAMT);
            const QString kit = text(q, KITPRN);
            // A kitchen printer that is not a whole number becomes "미전" for items, while options
            // fall back to "1".
            m_c.menuKIT[g][m] = wholeNumber(kit) ? kit : QStringLiteral("미전");
            m_c.menuDRV[g][m] = text(q, STOCKNAME1);
            const QString unit = text(q, UNIT);
            // UNIT is read either as the close time or as the ticket print count, never both. With
            // neither option, menuCloseTime and menuPrnQty keep their reset values, empty and 0.
            if (m_o.useJaegoReset) {
                m_c.menuCloseTime[g][m] = unit;
            } else if (m_o.TICKET_OPTION_PRINT) {
                int count = 1;
                // An empty or non-numeric unit prints once. "3" gives 3 and logs "name/3".
                if (!wholeNumber(unit, &count))
                    count = 1;
                m_c.menuPrnQty[g][m] = count;
                if (count > 1)
                    SetErrorLog(name + QLatin1Char('/') + QString::number(count));
            }
            const int qty = integer(q, QTY);
            // QTY fills four flags. For 3: target, close, stock point and split are all "1". For
            // 6: target is "1" and the other three are "0".
            m_c.menuTarget[g][m] = qtyflags::text(qtyflags::target(qty));
            m_c.menuClose[g][m] = qtyflags::text(qtyflags::close(qty));
            m_c.menuStockPoint[g][m] = qtyflags::text(qtyflags::itemStockPoint(qty));
            m_c.menuSplit[g][m] = qtyflags::text(qtyflags::split(qty));
            // NOWMAEIP here is the computed stock-left column from stockLeftColumn, not the raw
            // field.
            m_c.menuCloseQTY[g][m] = integer(q, NOWMAEIP);
            m_c.menuSet[g][m] = text(q, SETCODE);
            const QString gubun = text(q, GUBUN);
            m_c.menuSetGUBUN[g][m] = gubun;
            m_c.menuSetCNT[g][m] = text(q, CNT);
            // Distinct set kinds, empty included, in first-seen order, for pictures() to pick the
            // dialog backgrounds.
            if (!m_setKinds.contains(gubun))
                m_setKinds << gubun;
        }
    }

    // One line for the whole load: the menu leaves out every item without a name, and a
    // database filled through a wrong character set shows up as a menu with nothing on it.
    void unnamedItems() const
    {
        // Run after items(), over the filled arrays: a slot with a code counts as placed, and one
        // with a code but no name counts as unnamed.
        int placed = 0, unnamed = 0;
        QString first;
        for (int g = 1; g <= cat::kGroups; ++g)
            for (int m = 1; m <= cat::kItems; ++m) {
                if (m_c.menuSTOCK[g][m].isEmpty())
                    continue;
                ++placed;
                if (!m_c.menuName[g][m].isEmpty())
                    continue;
                // Only the first unnamed item is named, as group-item (code), e.g. "3-12 (A001)".
                if (++unnamed == 1)
                    first = QStringLiteral("%1-%2 (%3)").arg(g).arg(m).arg(m_c.menuSTOCK[g][m]);
            }
        if (unnamed > 0)
            SetErrorLog(QStringLiteral("GetInitData: %1 of %2 menu items have no name and are not shown, the first %3")
                            .arg(unnamed)
                            .arg(placed)
                            .arg(first));
    }

    void englishItems()
    {
        QSqlQuery q(m_db);
        run(q, QStringLiteral(" SELECT B.STOCKNAME, A.ISEQ, A.MENUNO  FROM HMENU A INNER JOIN HMENU_FOREGIN B ON "
                              "A.STOCKCODE = B.STOCKCODE WHERE FOREGIN_KEY = 1 ORDER BY A.ISEQ, A.MENUNO "));
        while (q.next()) {
            const int g = integer(q, 1), m = integer(q, 2);
            if (!inRange(g, cat::kGroups) || !inRange(m, cat::kItems)) {
                skipped("English name of item", g, m);
                continue;
            }
            m_c.en_menuName[g][m] = text(q, 0);
        }
    }

    void sets()
    {
        QSqlQuery q(m_db);
        run(q, QStringLiteral(" SELECT *  FROM HSET ORDER BY SETCODE "));
        const int cCode = column(q, "SETCODE"), cName = column(q, "SETNAME"), cGubun = column(q, "GUBUN"),
                  cCnt = column(q, "CNT");
        std::array<int, 11> cSeq{};
        for (int s = 1; s <= 10; ++s)
            cSeq[s] = column(q, QStringLiteral("ISEQ%1").arg(s).toLatin1().constData());
        int i = 0;
        while (q.next()) {
            // i counts every row, so each row past the hundredth is logged and skipped, in SETCODE
            // order. Entries past the last row keep their reset values.
            if (++i > cat::kSets) {
                skipped("set definition", i);
                continue;
            }
            TSetMaster_Rec &r = m_c.SetMenuMaster[i];
            r.SetCode = text(q, cCode);
            r.SetName = text(q, cName);
            for (int s = 1; s <= 10; ++s)
                r.iSEQ[s] = integer(q, cSeq[s]);
            r.Gubun = text(q, cGubun);
            r.Cnt = integer(q, cCnt);
        }
    }

    void options()
    {
        QSqlQuery q(m_db);
        run(q, QStringLiteral(" SELECT B.STOCKCODE, A.INPUTAMT as SALEAMT, B.STOCKNAME, B.STOCKNAME1, B.STOCKNAME2, "
                              "B.VAT as VAT, B.KITPRN, A.ISEQ, ")
                   + cat::stockLeftColumn(QStringLiteral("B"))
                   + QStringLiteral(", B.QTY , B.STANDARD  FROM HSETMENU A  INNER "
                                    "JOIN HSTOCK B  ON A.SETCODE = B.STOCKCODE  ORDER BY A.ISEQ, A.SETCODE "));
        enum { STOCKCODE, SALEAMT, STOCKNAME, STOCKNAME1, STOCKNAME2, VAT, KITPRN, ISEQ, NOWMAEIP, QTY, STANDARD };
        cat::OptionPlaces places;
        while (q.next()) {
            const int s = integer(q, ISEQ);
            const int n = places.next(s);
            // n comes from places for each row's group. A row with a group outside 1..100, or with
            // n past 50, is logged and skipped.
            if (!inRange(s, cat::kOptionGroups) || n > cat::kOptions) {
                skipped("option", s, n);
                continue;
            }
            m_c.SetMenuCode[s][n] = text(q, STOCKCODE);
            m_c.SetMenu[s][n] = text(q, STOCKNAME);
            m_c.SetMenuImage[s][n] = text(q, STOCKNAME2);
            m_c.SetMenuAmount[s][n] = integer(q, SALEAMT);
            const QString kit = text(q, KITPRN);
            m_c.SetMenuKIT[s][n] = wholeNumber(kit) ? kit : QStringLiteral("1");
            m_c.SetMenuDRV[s][n] = text(q, STOCKNAME1);
            m_c.SetMenuVAT[s][n] = text(q, VAT).left(4);
            m_c.SetMenuSpec[s][n] = text(q, STANDARD);
            const int qty = integer(q, QTY);
            m_c.SetMenuTarget[s][n] = qtyflags::text(qtyflags::target(qty));
            m_c.SetMenuClose[s][n] = qtyflags::text(qtyflags::close(qty));
            // Unlike items, an option's stock point is "1" only for QTY 4 or 5.
            m_c.SetMenuStockPoint[s][n] = qtyflags::text(qtyflags::optionStockPoint(qty));
            m_c.SetMenuCloseQTY[s][n] = integer(q, NOWMAEIP);
        }
    }

    void englishOptions()
    {
        QSqlQuery q(m_db);
        run(q, QStringLiteral(" SELECT B.STOCKCODE, B.STOCKNAME, A.ISEQ  FROM HSETMENU A  INNER JOIN HMENU_FOREGIN B  "
                              "ON A.SETCODE = B.STOCKCODE WHERE FOREGIN_KEY = 1  ORDER BY A.ISEQ, A.SETCODE "));
        while (q.next()) {
            const int s = integer(q, 2);
            if (!inRange(s, cat::kOptionGroups)) {
                skipped("English name of option", s);
                continue;
            }
            const QString code = text(q, 0);
            const QString name = text(q, 1);
            // The English name is matched by code among the options() has already loaded for that
            // group, and every slot holding the code gets it.
            for (int n = 1; n <= cat::kOptions; ++n)
                if (m_c.SetMenuCode[s][n] == code)
                    m_c.en_SetMenu[s][n] = name;
        }
    }

    // The list-mode entries, written over in place; the entries behind the last one loaded
    // (all of them when the list mode is off) are emptied.
    void listMode(bool on)
    {
        // k is the last filled index. Rows whose VAT is "단종" are not selected.
        int k = 0;
        if (on) {
            QSqlQuery q(m_db);
            run(q, QStringLiteral(" SELECT StockCode, StockName, SaleAmt, KitPrn, SetCode, Vat, NowMaeip, GubunCode, "
                                  "Qty, StockName2, StockName1, Standard FROM HSTOCK  where VAT <> '단종'"));
            enum {
                StockCode,
                StockName,
                SaleAmt,
                KitPrn,
                SetCode,
                Vat,
                NowMaeip,
                GubunCode,
                Qty,
                StockName2,
                StockName1,
                Standard
            };
            Repeated setCode, vat, gubun, driverKit, standard;
            while (q.next()) {
                // k equals kStock only after index 50,000 is filled, so any further row stops the
                // read with one log line.
                if (k == cat::kStock) {
                    SetErrorLog(
                        QStringLiteral("GetInitData: more than %1 list-mode items, the rest skipped").arg(cat::kStock));
                    break;
                }
                TStock &s = m_c.StockInfo[++k];
                keep(s.StockCode, text(q, StockCode));
                keep(s.StockName, text(q, StockName));
                s.Amount = integer(q, SaleAmt);
                s.KitPrn = integer(q, KitPrn);
                keep(s.SetCode, setCode.share(text(q, SetCode)));
                // The tax kind is cut to four characters and then trimmed, so "1 " and "1" share
                // one text.
                keep(s.VatGB, vat.share(text(q, Vat).left(4).trimmed()));
                // The store database holds Unicode text, so the English name needs no re-decoding.
                keep(s.StockName2, textAsIs(q, StockName2));
                // EngName shares StockName2's text rather than holding a second copy.
                s.EngName = s.StockName2;
                s.SaleRate = integer(q, NowMaeip);
                keep(s.GubunCode, gubun.share(text(q, GubunCode)));
                const int qty = integer(q, Qty);
                // The last decimal digit of QTY: 27 gives 7.
                s.MenuGaksu = qty % 10;
                s.Close = qtyflags::text(qtyflags::close(qty));
                s.TUNIT = s.TOVER = s.TADD = 0;
                keep(s.DriverKit, driverKit.share(text(q, StockName1)));
                keep(s.Standard, standard.share(text(q, Standard)));
                s.StockPoint = qtyflags::text(qtyflags::optionStockPoint(qty));
            }
        }
        const TStock blank;
        // Index 0 is never touched. With the list mode off, k is 0 and entries 1 to 50,000 are all
        // emptied.
        for (size_t i = size_t(k) + 1; i < m_c.StockInfo.size(); ++i)
            m_c.StockInfo[i] = blank;
    }

    void pictures()
    {
        // The .bmp background is used when it exists; otherwise the .jpg.
        const bool bmp = QFileInfo::exists(Paths::findFile(QStringLiteral("image/K_BACK.bmp")));
        m_c.img_BACK = loadPicture(bmp ? QStringLiteral("image/K_BACK.bmp") : QStringLiteral("image/K_BACK.jpg"));

        // Set-menu pictures are full-screen and most are never shown before the next load:
        // only their files are named here, each is read when a dialog first shows it.
        auto pair = [](TSetPicture &ko, TSetPicture &en, const char *file) {
            ko.file = QStringLiteral("image/") + QLatin1String(file);
            // The English picture is the same file with "en_" before its name.
            en.file = QStringLiteral("image/en_") + QLatin1String(file);
        };
        // Type 0 names pictures by the set kinds the items used: "1" the select dialog, "2" the
        // topping dialog, and "5" two pairs. Types 1 to 3 name one fixed pair each, and any other
        // type names none. Names not set here stay empty from the reset.
        switch (m_o.useSetMenuType) {
        case 0:
            for (const QString &kind : std::as_const(m_setKinds)) {
                if (kind == QLatin1String("1")) {
                    pair(m_c.img_SET_SELECT, m_c.img_SET_SELECT_en, "KIOSK_SET_SELECT.jpg");
                } else if (kind == QLatin1String("2")) {
                    pair(m_c.img_SET_TOPPING, m_c.img_SET_TOPPING_en, "KIOSK_SET_TOPPING.jpg");
                } else if (kind == QLatin1String("5")) {
                    pair(m_c.img_SET_SEL_N, m_c.img_SET_SEL_N_en, "KIOSK_SET_SELECT_N.jpg");
                    pair(m_c.img_SET_SEL_N_TOPPING, m_c.img_SET_SEL_N_TOPPING_en, "KIOSK_SET_TOPPING.jpg");
                }
            }
            break;
        case 1: pair(m_c.img_SET_3_2_1, m_c.img_SET_3_2_1_en, "KIOSK_SET_3_2_1.jpg"); break;
        case 2: pair(m_c.img_SET_SELECT, m_c.img_SET_SELECT_en, "KIOSK_SET_SELECT.jpg"); break;
        case 3: pair(m_c.img_SET_TOPPING, m_c.img_SET_TOPPING_en, "KIOSK_SET_TOPPING.jpg"); break;
        default: break;
        }
    }

    QSqlDatabase m_db;
    const TCatalogueOptions &m_o;
    TCatalogue &m_c;
    QSet<int> m_lock;
    bool m_locked = false;
    QStringList m_setKinds;
};

} // namespace

TCatalogueOptions catalogueOptionsFromSettings()
{
    const TSettings &s = settings();
    const TKioskSettings &k = kioskSettings();
    TCatalogueOptions o;
    o.MenuLock = s.MenuLock;
    o.useMenuGroupOpenTime = k.useMenuGroupOpenTime;
    o.MULTI_LANGUAGE = k.MULTI_LANGUAGE;
    o.b_ENG = k.b_ENG;
    o.useSetMenuType = k.useSetMenuType;
    o.KIOSK_Sale_TYPE = k.KIOSK_Sale_TYPE;
    o.useJaegoReset = k.useJaegoReset;
    o.TICKET_OPTION_PRINT = k.TICKET_OPTION_PRINT;
    return o;
}

QString cat::stockLeftColumn(const QString &alias)
{
    // With alias "B", the sum of HSTOCK_DUE quantities for the same code is subtracted from
    // NOWMAEIP. COALESCE makes an item with no due rows read its NOWMAEIP as it is.
    return QStringLiteral("%1.NOWMAEIP - COALESCE((SELECT SUM(D.QTY) FROM HSTOCK_DUE D WHERE D.STOCKCODE = "
                          "%1.STOCKCODE), 0)")
        .arg(alias);
}

QSet<int> menuLockGroups(const QString &menuLock)
{
    QSet<int> groups;
    // "1, 3,x,5" gives {1, 3, 5}: " 3" is read after trimming, and "x" is dropped.
    for (const QString &part : menuLock.split(QLatin1Char(','))) {
        int v = 0;
        if (wholeNumber(part, &v))
            groups.insert(v);
    }
    return groups;
}

QString GetInitData(QSqlDatabase db, const TCatalogueOptions &options)
{
    // Our own read transaction when none is open, so the load sees one consistent state.
    StoreTransaction own(db, StoreTransaction::JoinOpen);
    try {
        // A LoadError part way through leaves the catalogue holding whatever the steps before it
        // wrote.
        Loader(db, options).load();
    } catch (const LoadError &e) {
        own.rollback();
        SetErrorLog(QStringLiteral("GetInitData: ") + e.text);
        // The driver's text is returned, or "database error" when that text is empty.
        return e.text.isEmpty() ? QStringLiteral("database error") : e.text;
    }
    if (own.isOpen())
        own.commit();
    return {};
}
