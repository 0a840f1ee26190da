/*
 * Appends one line per call, stamped with the clock's date and time, to a daily K_ErrLog file in
 * the program folder's log directory, encoded as CP949. The masking helpers stand in stars for all
 * but the last four characters, for QString and QByteArray alike.
 */
#include "core/Log.h"

#include "core/Clock.h"
#include "core/Cp949.h"
#include "core/Paths.h"

#include <QDir>
#include <QFile>
#include <QMutex>

namespace {
QMutex g_logMutex;
}

void SetErrorLog(const QString &text)
{
    const QString folder = Paths::PG_PATH() + QStringLiteral("log");
    // Without the log folder, logging is off: nothing is created and the text is dropped.
    if (!QDir(folder).exists())
        return;
    const QDateTime now = Clock::now();
    const QString file = folder + QStringLiteral("/K_ErrLog") + now.toString(QStringLiteral("yyyyMMdd"))
                         + QStringLiteral(".txt");
    // Texts from peers may hold line breaks; shown as escapes they cannot forge a line.
    QString oneLine = text;
    oneLine.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    QByteArray line = cp949::encode(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(' ') + oneLine);
    line += "\r\n";
    // Only the open and the write are under the mutex; building and encoding the line happen
    // before it.
    QMutexLocker lock(&g_logMutex);
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    f.write(line);
}

QString maskSensitive(const QString &value)
{
    // "1234567890" gives "******7890"; four characters or fewer are all starred, so "123" gives
    // "***".
    if (value.size() <= 4)
        return QString(value.size(), QLatin1Char('*'));
    return QString(value.size() - 4, QLatin1Char('*')) + value.right(4);
}

QByteArray maskSensitive(const QByteArray &value)
{
    if (value.size() <= 4)
        return QByteArray(value.size(), '*');
    return QByteArray(value.size() - 4, '*') + value.right(4);
}
