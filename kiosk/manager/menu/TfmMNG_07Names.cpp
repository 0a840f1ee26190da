/*
 * Database side of the English names screen: it reads groups, and the items of a group, each with
 * its English name under language key 1. It writes the names back in one transaction and maps an
 * imported sheet onto the listed item codes. Outer joins keep groups and items that have no
 * English row, so they appear with an empty name. Both the length check and the writes use
 * storedEnglishName, so what is checked is exactly what gets stored.
 */
#include "manager/menu/TfmMNG_07Names.h"

#include "core/text/Common.h"
#include "core/store/DataModule.h"
#include "manager/menu/XlsxReader.h"
#include "core/store/StoreTransaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {
// The FOREGIN_KEY value bound by every query here.
constexpr int kEnglish = 1;
}

bool loadEnglishGroups(QSqlDatabase db, QList<EnglishGroup> *groups, QString *error)
{
    // The list is cleared first, so a failed query leaves it empty rather than stale.
    groups->clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A group without an English row gets a null third column, which reads as an empty string;
    // ISEQ order sets the combo box order.
    q.prepare(QStringLiteral("SELECT G.ISEQ, G.GUBUNNM, F.GUBUNNM FROM HMENUGUBUN G "
                             "LEFT OUTER JOIN HMENUGUBUN_FOREGIN F ON F.ISEQ = G.ISEQ AND F.FOREGIN_KEY = ? "
                             "ORDER BY G.ISEQ"));
    q.addBindValue(kEnglish);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next())
        groups->append(
            {q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed()});
    return true;
}

bool loadEnglishItems(QSqlDatabase db, int groupKey, QList<EnglishItem> *items, QString *error)
{
    items->clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A menu entry whose stock code has no HSTOCK row still appears, with an empty stock name.
    q.prepare(QStringLiteral("SELECT M.STOCKCODE, S.STOCKNAME, F.STOCKNAME FROM HMENU M "
                             "LEFT OUTER JOIN HSTOCK S ON S.STOCKCODE = M.STOCKCODE "
                             "LEFT OUTER JOIN HMENU_FOREGIN F ON F.STOCKCODE = M.STOCKCODE AND F.FOREGIN_KEY = ? "
                             "WHERE M.ISEQ = ? ORDER BY M.STOCKCODE"));
    q.addBindValue(kEnglish);
    q.addBindValue(groupKey);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next())
        items->append(
            {q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed()});
    return true;
}

QString storedEnglishName(const QString &name)
{
    return singleLineName(name).trimmed();
}

bool englishNameTooLong(const QString &name)
{
    // Counts code points through toUcs4, so a character outside the BMP counts once, not as two
    // UTF-16 units; 100 code points pass and 101 do not.
    return storedEnglishName(name).toUcs4().size() > kEnglishNameChars;
}

bool saveEnglishNames(QSqlDatabase db, int groupKey, const QString &groupName,
                      const QList<QPair<QString, QString>> &itemNames, QString *error)
{
    StoreTransaction t(db);
    // Every failure, including failing to begin, goes through here: it rolls back and fills error,
    // so no partial write is committed.
    auto fail = [&](const QSqlError &e) {
        t.rollback();
        *error = e.text();
        return false;
    };
    if (!t.began())
        return fail(t.error());
    QSqlQuery q(db);
    if (groupKey > 0) {
        q.prepare(QStringLiteral("UPDATE OR INSERT INTO HMENUGUBUN_FOREGIN (FOREGIN_KEY, ISEQ, GUBUNNM) "
                                 "VALUES (?, ?, ?) MATCHING (FOREGIN_KEY, ISEQ)"));
        q.addBindValue(kEnglish);
        q.addBindValue(groupKey);
        q.addBindValue(storedEnglishName(groupName));
        if (!q.exec())
            return fail(q.lastError());
    }
    // The item statement is prepared once and re-executed with fresh bindings for each item; every
    // item with a code is written, changed or not.
    q.prepare(QStringLiteral("UPDATE OR INSERT INTO HMENU_FOREGIN (FOREGIN_KEY, STOCKCODE, STOCKNAME) "
                             "VALUES (?, ?, ?) MATCHING (FOREGIN_KEY, STOCKCODE)"));
    for (const auto &item : itemNames) {
        if (item.first.isEmpty())
            continue;
        q.addBindValue(kEnglish);
        q.addBindValue(item.first);
        // An empty name is stored as an empty text, not as no value.
        const QString name = storedEnglishName(item.second);
        q.addBindValue(name.isEmpty() ? QStringLiteral("") : name);
        if (!q.exec())
            return fail(q.lastError());
    }
    if (!t.commit())
        return fail(t.error());
    return true;
}

QList<QPair<int, QString>> importedNames(const XlsxSheet &sheet, const QStringList &codes)
{
    QList<QPair<int, QString>> names;
    // Row 1 is treated as a heading. A row is skipped only when neither column 1 nor column 3 is
    // present in the cell map; an empty code in a present cell is still looked up.
    for (int row = 2; row <= sheet.lastRow; ++row) {
        const QString code = sheet.cell(row, 1);
        if (code.isEmpty() && !sheet.cells.contains(XlsxSheet::key(row, 1))
            && !sheet.cells.contains(XlsxSheet::key(row, 3)))
            continue; // a row the sheet does not hold
        // indexOf gives the first listed row with that code, so when a code is listed twice only
        // its first row receives the name.
        const qsizetype index = codes.indexOf(code);
        if (index >= 0)
            names.append({int(index), sheet.cell(row, 3)});
    }
    return names;
}
