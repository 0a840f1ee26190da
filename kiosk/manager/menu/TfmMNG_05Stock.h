#pragma once

#include "core/store/StockEdit.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// The store side of the sold-out screen: the items of HSTOCK with their flags and day
// stock, and the save of marks, day stock and default stock.
struct SoldOutItem
{
    QString stockCode;
    QString stockName; // trimmed
    qint64 saleAmt = 0;
    int qty = 0;      // QTY flags as stored
    int dayStock = 0; // NOWMAEIP, 0 when empty
    bool hasDefault = false;
    int defaultStock = 0; // HSTOCK_CLOSE.QTY
};

// Every HSTOCK row in ascending STOCKCODE; with withDefault the default stock of
// HSTOCK_CLOSE beside it. False with the database error.
bool loadSoldOutItems(QSqlDatabase db, bool withDefault, QList<SoldOutItem> *items, QString *error);

// The sold-out mark as shown: the catalogue's rule for the stored flags.
bool soldOutMark(int storedQty);

// In one transaction (joining a StoreTransaction open on the connection): the items'
// changes as the shared stock rule writes them (only what was changed, relative to what was
// read); with replaceDefaults HSTOCK_CLOSE is emptied and gets one row per listed item with
// the day stock as left on the screen, dated `today` ("YYYYMMDD"). Any error rolls
// everything back: false with the error.
bool saveSoldOutItems(QSqlDatabase db, const QList<StockEdit> &items, bool replaceDefaults, const QString &today,
                      QString *error);

// The day stock typed: separators removed, cut to a whole number; blank or unreadable is 0.
int dayStockOf(const QString &text);
