#pragma once

#include <QSqlDatabase>
#include <QString>

struct TCatalogue;

// Reloads the remaining day stock of the catalogue (menuCloseQTY, SetMenuCloseQTY) from
// HSTOCK.NOWMAEIP: both are emptied first; items by group and place, option items numbered
// from 1 within their option group as the catalogue numbers them. Rows outside the arrays
// are skipped. False with the database error (what was read so far stays).
bool loadDayStock(QSqlDatabase db, TCatalogue &c, QString *error = nullptr);
