/*
 * Writes timestamped error lines to a daily file, and offers helpers that make peer text printable
 * and hide all but the last four characters of secret values. Each line is escaped and encoded
 * before the lock is taken, so only opening and appending the file are serialized.
 */
#include "core/runtime/Log.h"

#include "core/runtime/Clock.h"
#include "core/runtime/Cp949.h"
#include "core/runtime/Paths.h"

#include <QDir>
#include <QFile>
#include <QMutex>

namespace {
QMutex g_logMutex;
}

// Example: a text holding a line feed and the byte 0x01 comes out as the visible characters \n and
// \x01, on one line.
QString visibleControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7F)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

void SetErrorLog(const QString &text)
{
    const QString folder = Paths::PG_PATH() + QStringLiteral("log");
    if (!QDir(folder).exists())
        return;
    const QDateTime now = Clock::now();
    const QString file =
        folder + QStringLiteral("/K_ErrLog") + now.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt");
    QByteArray line =
        cp949::encode(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(' ') + visibleControls(text));
    line += "\r\n";
    QMutexLocker lock(&g_logMutex);
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    f.write(line);
}

QString maskSensitive(const QString &value)
{
    if (value.size() <= 4)
        return QString(value.size(), QLatin1Char('*'));
    // Example: 1234567890 becomes ******7890; 1234 becomes ****.
    return QString(value.size() - 4, QLatin1Char('*')) + value.right(4);
}

QByteArray maskSensitive(const QByteArray &value)
{
    if (value.size() <= 4)
        return QByteArray(value.size(), '*');
    return QByteArray(value.size() - 4, '*') + value.right(4);
}
