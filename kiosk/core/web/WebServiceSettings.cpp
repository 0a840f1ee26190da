#include "core/web/WebServiceSettings.h"

#include "core/Settings.h"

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
