/*
 * Pulls values out of small JSON-like reply texts by plain string search, with no real parsing. A
 * key is found by its quoted name. The value is cut at the next comma, closing quote or brace, and
 * then loses its quotes and braces. GetPosition reports where the first brace-delimited object
 * ends. MemberService::call uses it to tell an object reply from any other body.
 */
#include "core/web/KeyReaders.h"

namespace {

// Text after the quoted key, its closing quote and one more character (the colon);
// a null string when the key is missing.
QString afterKey(const QString &text, const QString &key)
{
    const QString quoted = QLatin1Char('"') + key + QLatin1Char('"');
    const qsizetype at = text.indexOf(quoted);
    if (at < 0)
        return QString();
    // The +1 skips the colon that is assumed to follow the key. mid past the end gives a null
    // string, which is turned into an empty non-null one so that "key present, nothing after"
    // stays distinct from "key missing".
    const QString rest = text.mid(at + quoted.size() + 1);
    return rest.isNull() ? QStringLiteral("") : rest;
}

QString stripQuotesAndBraces(QString value)
{
    value.remove(QLatin1Char('"'));
    value.remove(QLatin1Char('}'));
    return value;
}

} // namespace

QString GetParameter(const QString &text, const QString &key)
{
    QString rest = afterKey(text, key);
    if (rest.isNull())
        return {};
    const qsizetype b = rest.indexOf(QLatin1Char('"'));
    qsizetype c = rest.indexOf(QLatin1Char(','));
    // A quote before the first comma marks a quoted value, which is cut from after that quote to
    // the closing quote so inner commas survive. For example, rest ` "a,b", "x":1}` gives a,b.
    if (b >= 0 && c >= 0 && b < c) {
        rest = rest.mid(b + 1);
        c = rest.indexOf(QLatin1Char('"'));
    } else if (c < 0) {
        // A final unquoted value has no comma after it, so it ends at the closing brace: ` 5}`
        // gives 5.
        c = rest.indexOf(QLatin1Char('}'));
    }
    if (c < 0)
        return {};
    QString value = rest.left(c);
    if (value.startsWith(QLatin1Char(' ')))
        value.remove(0, 1);
    return stripQuotesAndBraces(value).trimmed();
}

QString GetParameter_fNS(const QString &text, const QString &key)
{
    const QString rest = afterKey(text, key);
    if (rest.isNull())
        return {};
    qsizetype c = rest.indexOf(QLatin1Char(','));
    if (c < 0)
        c = rest.indexOf(QLatin1Char('}'));
    if (c < 0)
        return {};
    return stripQuotesAndBraces(rest.left(c).trimmed()).trimmed();
}

int GetPosition(const QString &text)
{
    const qsizetype open = text.indexOf(QLatin1Char('{'));
    if (open < 0)
        return 0;
    int depth = 0;
    // Counting starts at the first '{', so any '}' before it is ignored. For example, "{a{b}c}x"
    // returns 7, the 1-based position of the outer '}'.
    for (qsizetype i = open; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('{'))
            ++depth;
        else if (text[i] == QLatin1Char('}') && --depth == 0)
            return int(i + 1);
    }
    return 0;
}
