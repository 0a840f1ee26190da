#pragma once

#include <QString>

#include <functional>

// The store's point rules that the membership and Touching services overwrite and the
// payment screens read.
struct PointRules
{
    bool useStockPoint = true;
    bool useStockStamp = false;
    double CashRate = 0;
    double CardRate = 0;
    int useMinPoint = 0;
    int StampType = 1;
    int StampType1Qty = 1;
    int StampType1Amount = 0;
    int StampType1Max = 0;
};

// The rules a service has just read become the ones the order totals and payment screens read
// in the program-wide settings: the settings hold the one copy that counts.
void applyPointRules(const PointRules &rules);
// The reverse: the rules as the settings hold them (the store's own until a service answers).
PointRules pointRulesFromSettings();

// What the web-service clients read and write. The data module keeps one instance, filled
// from the settings after GetiniInfo; COMPNO, C_CODE, the rules and bT_Shopinfo are written
// back by the calls.
struct WebServiceSettings
{
    QString WEBSVCURL;      // "http://host" of the maker's web server
    QString TOUCHINGURL;    // base address of the Touching API
    QString TouchingID;     // bearer token (secret: never logged)
    QString TouchingShopID; // our shop identity at Touching (the "shop_id" of a token)
    QString GMZ;            // store number
    QString COMPNO;         // company number at the membership service
    QString C_CODE;
    QString CAUTION_CALL_TEL; // staff-call SMS number
    QString bDebug = QStringLiteral("0");
    int useAutoDown = 0; // picture lookup: 1 -> "GB=2", 2 -> "GB=1", else none

    PointRules rules;
    bool bT_Shopinfo = false;
};

// Shows a message to people: text, style (1 or 2). Empty: DunmoMsg.
using WebMessageFn = std::function<void(const QString &text, int style)>;
