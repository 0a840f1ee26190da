#pragma once

#include "core/catalogue/Catalogue.h"

#include <QString>

// One menu group of `items` items (M001.., 5,100 won and up, kitchen printer 1, taxed), those from
// `firstSet` on sets of SET1, whose two option groups hold three options of 500 won each.
inline void fillBenchMenu(int items, int firstSet)
{
    TCatalogue &c = catalogue();
    c.iMenuGroup = 1;
    c.MenuGroupIdx[1] = 1;
    for (int i = 1; i <= items; ++i) {
        c.menuSTOCK[1][i] = QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0'));
        c.menuName[1][i] = QStringLiteral("메뉴%1").arg(i);
        c.menuAmount[1][i] = 5000 + 100 * i;
        c.menuKIT[1][i] = QStringLiteral("1");
        c.menuVat[1][i] = QStringLiteral("과세");
        if (i >= firstSet)
            c.menuSet[1][i] = QStringLiteral("SET1");
    }
    c.SetMenuMaster[1].SetCode = QStringLiteral("SET1");
    c.SetMenuMaster[1].iSEQ[1] = 1;
    c.SetMenuMaster[1].iSEQ[2] = 2;
    for (int g = 1; g <= 2; ++g)
        for (int i = 1; i <= 3; ++i) {
            c.SetMenuCode[g][i] = QStringLiteral("O%1%2").arg(g).arg(i);
            c.SetMenu[g][i] = QStringLiteral("옵션%1-%2").arg(g).arg(i);
            c.SetMenuAmount[g][i] = 500;
            c.SetMenuKIT[g][i] = QStringLiteral("1");
            c.SetMenuVAT[g][i] = QStringLiteral("과세");
        }
}
