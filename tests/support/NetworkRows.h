#pragma once
// Tests run on every card network: one case per row of the network table, so that a network
// added there runs them too.
#include "adapters/VanNetworks.h"

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

inline std::vector<const VanNetworkRow *> networkTableRows()
{
    std::vector<const VanNetworkRow *> rows;
    for (const VanNetworkRow &row : vanNetworks())
        rows.push_back(&row);
    return rows;
}

// A failing network is named by its row, not by the row's address.
inline void PrintTo(const VanNetworkRow *row, std::ostream *os)
{
    *os << row->name;
}

// The case's name: the row's name without its blanks ("FIRSTDATA").
template <class Info> std::string networkCaseName(const Info &info)
{
    std::string name;
    for (const char *c = info.param->name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}
