#pragma once

#include <cctype>
#include <string>

// A table row's name as a test name: every character but letters and digits becomes '_'.
inline std::string caseName(const char *name)
{
    std::string n = name;
    for (char &ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
}
