#include "adapters/AdapterCommon.h"

#include "adapters/AnsiField.h"

namespace vancommon {

QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

QByteArray trimBytes(const QByteArray &b)
{
    qsizetype a = 0;
    qsizetype z = b.size();
    while (a < z && uchar(b[a]) <= 0x20)
        ++a;
    while (z > a && uchar(b[z - 1]) <= 0x20)
        --z;
    return b.mid(a, z - a);
}

QString answerField(const QByteArray &answer, int pos, int width, bool trimmed)
{
    const QString t = ansi::text(ansi::cutField(answer, pos - 1, width));
    return trimmed ? ansi::trim(t) : t;
}

bool strictNumber(const QString &text, qint64 *out)
{
    bool ok = false;
    const double v = ansi::trim(text).toDouble(&ok);
    if (ok)
        *out = qint64(v);
    return ok;
}

} // namespace vancommon
