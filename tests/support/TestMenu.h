#pragma once

#include "core/catalogue/Catalogue.h"

#include <initializer_list>
#include <utility>

// A set option of a test menu: option group g, option i, taxed.
struct TestOption
{
    int g, i;
    const char *code, *name;
    int price;
    const char *kit;
};

inline void fillOptions(std::initializer_list<TestOption> options)
{
    TCatalogue &c = catalogue();
    for (const TestOption &o : options) {
        c.SetMenuCode[o.g][o.i] = QString::fromUtf8(o.code);
        c.SetMenu[o.g][o.i] = QString::fromUtf8(o.name);
        c.SetMenuAmount[o.g][o.i] = o.price;
        c.SetMenuKIT[o.g][o.i] = QString::fromUtf8(o.kit);
        c.SetMenuVAT[o.g][o.i] = QStringLiteral("과세");
    }
}

// A set composition, one step a pair of (option group x 1000 + option, quantity for the whole line).
inline TSetSel_Rec setSelection(std::initializer_list<std::pair<int, int>> options)
{
    TSetSel_Rec rec;
    int step = 1;
    for (auto [seq, q] : options) {
        rec.iSEQ[size_t(step)] = seq;
        rec.iQTY[size_t(step)] = q;
        ++step;
    }
    return rec;
}
