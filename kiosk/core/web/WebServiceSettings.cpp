/*
 * Copies the store's point rules between a PointRules value and the program-wide settings(), one
 * field at a time in both directions. Only six fields cross; the StampType1 fields are not written
 * to the settings.
 */
#include "core/web/WebServiceSettings.h"

#include "core/settings/Settings.h"

void applyPointRules(const PointRules &rules)
{
    TSettings &s = settings();
    s.useStockPoint = rules.useStockPoint;
    s.useStockStamp = rules.useStockStamp;
    s.CashRate = rules.CashRate;
    s.CardRate = rules.CardRate;
    s.useMinPoint = rules.useMinPoint;
    s.StampType = rules.StampType;
}

PointRules pointRulesFromSettings()
{
    const TSettings &s = settings();
    // The StampType1 fields keep their PointRules defaults here, because the settings are not read
    // for them.
    PointRules rules;
    rules.useStockPoint = s.useStockPoint;
    rules.useStockStamp = s.useStockStamp;
    rules.CashRate = s.CashRate;
    rules.CardRate = s.CardRate;
    rules.useMinPoint = s.useMinPoint;
    rules.StampType = s.StampType;
    return rules;
}
