#pragma once

#include "payment/vorla/VorlaApproval.h"
#include "sale/StoredSale.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

struct SalesFilter
{
    enum class Pay { All, Card, Cash };
    QString date;   // YYYYMMDD as typed
    QString amount; // exact total, "" or 0 for any
    Pay pay = Pay::All;
};

// The sales of one business day of `posNo`: the day's first, then the archived, each newest
// first. False with the error on a database error.
bool GetSale(QSqlDatabase db, const SalesFilter &filter, int posNo, QList<SaleRow> *rows, QString *error = nullptr);

// The detail of `row`. The coupon fields start from `previous`'s (a sale without a coupon
// row keeps them); every other field starts empty. False with the error on a database error.
bool LV2View(QSqlDatabase db, const SaleRow &row, const QString &curPosNo, const SaleDetail &previous, SaleDetail *out,
             QString *error = nullptr);

// The question staff answer before a sale is cancelled: the sale's bill number, its total and
// how it was paid, in the language on view.
QString cancelQuestion(const SaleRow &row, const SaleDetail &detail);

// The identity a cash receipt was issued to, as stored with its approval (the detail view
// only shows it masked); empty when the row is not found.
QString cashReceiptIdentity(QSqlDatabase db, int regNo, const QString &curPosNo);

// The kind of a cash receipt as the detail shows it, in the language it was shown in: true for
// a business's expense proof, false for a consumer's income deduction.
bool isBusinessExpenseWord(const QString &word);
