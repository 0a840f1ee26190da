#include "ordering/DayStock.h"

#include "core/store/DataModule.h"
#include "core/runtime/Log.h"
#include "core/catalogue/Catalogue.h"
#include "core/catalogue/GetInitData.h"
#include "ordering/TfmMain.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

bool loadDayStock(QSqlDatabase db, TCatalogue &c, QString *error)
{
    // Read into copies: a failed read keeps the counts held, rather than showing every
    // item as sold out while the database is away.
    TCatalogue::ItemArr<int> items{};
    TCatalogue::OptionArr<int> options{};
    auto fail = [error](const QSqlQuery &q) {
        if (error)
            *error = q.lastError().text();
        return false;
    };
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT A.ISEQ, A.MENUNO, ") + cat::stockLeftColumn(QStringLiteral("B"))
                + QStringLiteral(" FROM HMENU A INNER JOIN HSTOCK B "
                                 "ON A.STOCKCODE = B.STOCKCODE ORDER BY A.ISEQ, A.MENUNO")))
        return fail(q);
    while (q.next()) {
        const int g = q.value(0).toInt(), m = q.value(1).toInt();
        if (g >= 1 && g <= cat::kGroups && m >= 1 && m <= cat::kItems)
            items[size_t(g)][size_t(m)] = q.value(2).toInt();
    }
    // Same order as the catalogue's option load, so that positions agree.
    if (!q.exec(QStringLiteral("SELECT A.ISEQ, ") + cat::stockLeftColumn(QStringLiteral("B"))
                + QStringLiteral(" FROM HSETMENU A INNER JOIN HSTOCK B "
                                 "ON A.SETCODE = B.STOCKCODE ORDER BY A.ISEQ, A.SETCODE")))
        return fail(q);
    cat::OptionPlaces places;
    while (q.next()) {
        const int s = q.value(0).toInt();
        const int n = places.next(s);
        if (s >= 1 && s <= cat::kOptionGroups && n <= cat::kOptions)
            options[size_t(s)][size_t(n)] = q.value(1).toInt();
    }
    c.menuCloseQTY = items;
    c.SetMenuCloseQTY = options;
    return true;
}

void TfmMain::GetCloseQty()
{
    QString error;
    // The grid then draws from what was read; the failure is on record.
    if (!loadDayStock(storeDb(), catalogue(), &error)) {
        SetErrorLog(QStringLiteral("GetCloseQty: ") + error);
        storeAnswersNow(); // a store that went away pauses ordering now
    }
}
