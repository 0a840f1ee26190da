#pragma once

#include <QString>

// Readers for the small JSON-like replies of the web services. Pure; never throw.

// The value of "key" (searched with its quotes) as text; empty when the key is missing
// or its value cannot be cut out. Quoted values may hold commas.
QString GetParameter(const QString &text, const QString &key);

// The value of "key" cut at the next comma (or the first "}" without one): unquoted numbers.
QString GetParameter_fNS(const QString &text, const QString &key);

// 1-based position of the "}" that closes the first "{" (nested braces counted);
// 0 when the text has no "{", no "}", or the first "{" is never closed.
int GetPosition(const QString &text);
