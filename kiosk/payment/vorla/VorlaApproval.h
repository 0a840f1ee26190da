#pragma once

#include "adapters/ApprovalRows.h"
#include "adapters/VanAdapter.h"
#include "core/store/VorlaRecord.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// What a run asks of the library.
struct TongRequest
{
    bool CancelGb = false;
    double GetAmount = 0;
    int cNONET = 0, cTot = 0, cVat = 0, cSvc = 0;
    QString ProdName, ProdList;
    QString VORLATID, VORLAGSNO, KtcCertNo;
};

// A sale's taxable amount, VAT and service charge (cTot, cVat, cSvc) from the order.
void tongSaleAmounts(TongRequest &r, int iVat, int svc, int VANGB);

// The request values in the order they are set; a cancellation takes the sale's approval
// from `appr`.
QList<QPair<QString, QString>> tongRequestValues(const TongRequest &r, const TRec &appr);

// Reads one answer value; false when the library could not give it.
using TongValueReader = std::function<bool(const char *key, QString *value)>;

// A sale's answer values into `appr` after an approved "ResCd". A value the library cannot give
// stays empty and its key is added to `unreadable` (the approval time then reads now); whether
// the approval stands is tongSaleVerdict's.
void readTongSaleAnswer(const TongValueReader &get, TRec &appr, const QDateTime &now, QStringList *unreadable);
// A cancellation's answer: its time and, for "TMONEY", the balances.
void readTongCancelAnswer(const TongValueReader &get, TRec &appr, const QDateTime &now);

// How a run's "ResCd" ends it (read trimmed): "0" approved, another code refused, a result the
// library could not give or that is no code at all no word.
VanEnd tongCodeEnd(bool codeRead, const QString &resCd);
// A sale's answer read once: approved by its code, and then only with an approval number and an
// approved amount that can be read (`amountRead` false: the library could not give it); an
// approval without either is no word.
VanVerdict tongSaleVerdict(VanEnd codeEnd, const TRec &appr, bool amountRead);

// Values of the rows that do not come from the approval.
struct TongRowContext
{
    QString CurPosNO, UserID, SALEORIGIN;
    int cSvc = 0, cNONET = 0, cVat = 0;
    QDate today;
};

// "%0.Nd" of an amount text: separators removed, 0 when it is not a number.
QString tongAmountDigits(const QString &amount, int width);

// The Van row of a sale (key left to the store).
VanRow tongSaleVanRow(const TRec &appr, const TongRowContext &ctx);
// The Van row of a cancellation: the sale's row with the cancellation's values.
VanRow tongCancelVanRow(const VanRow &sale, const TRec &appr, const TongRowContext &ctx);
// The VAN_Vorla row of a sale or cancellation, by the values in `appr` (ETX, METHODTYPE and
// the times already set as the row must hold them).
bool insertVanVorlaRow(QSqlDatabase &db, int key, const TRec &row, QString *error);
// The fields of `TRec` that row is written from, by their column names.
QList<QPair<QString, QString TRec::*>> vanVorlaFields();

// Reads back the sale's rows for a cancellation: the VAN_Vorla row of `key` whose approval
// number begins with `tradeNo` into `appr` and the Van row of `key` and `posNo`.
bool loadTongSale(QSqlDatabase db, int key, const QString &tradeNo, TRec *appr);
bool loadTongSaleVan(QSqlDatabase &db, int key, const QString &posNo, VanRow *row, QString *error);
