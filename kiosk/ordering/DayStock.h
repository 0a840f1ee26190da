#pragma once

#include <QSqlDatabase>
#include <QString>

struct TCatalogue;

// Reloads the remaining day stock of the catalogue (menuCloseQTY, SetMenuCloseQTY) from
// HSTOCK.NOWMAEIP, less the quantities still due (HSTOCK_DUE): places without a row get 0; items by group and place, option items
// numbered from 1 within their option group as the catalogue numbers them. Rows outside the
// arrays are skipped. On a database error both arrays stay as they were: false with the error.
bool loadDayStock(QSqlDatabase db, TCatalogue &c, QString *error = nullptr);
