/*
 * Resolves the program folder once and joins relative paths to it, with a second lookup that
 * matches each path part without regard to letter case. The folder is cached under a mutex, and
 * setProgramFolder with an empty text clears it. The next PG_PATH call then resolves it again from
 * the environment, the application folder or the current folder.
 */
#include "core/runtime/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>

namespace {
QMutex g_mutex;
QString g_folder;

QString withSlash(QString folder)
{
    folder.replace('\\', '/');
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}
} // namespace

namespace Paths {

QString PG_PATH()
{
    QMutexLocker lock(&g_mutex);
    if (g_folder.isEmpty()) {
        const QByteArray env = qgetenv("KIOSK_PG_PATH");
        if (!env.isEmpty())
            g_folder = withSlash(QString::fromLocal8Bit(env));
        else if (QCoreApplication::instance())
            g_folder = withSlash(QCoreApplication::applicationDirPath());
        else
            g_folder = withSlash(QDir::currentPath());
    }
    return g_folder;
}

void setProgramFolder(const QString &folder)
{
    QMutexLocker lock(&g_mutex);
    g_folder = folder.isEmpty() ? QString() : withSlash(folder);
}

QString programFile(const QString &relative)
{
    QString rel = relative;
    rel.replace('\\', '/');
    // Leading slashes are dropped so '/image/x' joins under the folder's own trailing '/' without
    // a doubled slash.
    while (rel.startsWith('/'))
        rel.remove(0, 1);
    return PG_PATH() + rel;
}

QString findFile(const QString &relative)
{
    const QString direct = programFile(relative);
    if (QFileInfo::exists(direct))
        return direct;
    QString rel = relative;
    rel.replace('\\', '/');
    const QStringList parts = rel.split('/', Qt::SkipEmptyParts);
    QString current = PG_PATH();
    for (const QString &part : parts) {
        QDir dir(current);
        const QStringList entries = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QString match;
        for (const QString &e : entries) {
            if (e.compare(part, Qt::CaseInsensitive) == 0) {
                match = e;
                break;
            }
        }
        // One missing part ends the search with the plain joined path, the same name programFile
        // gives.
        if (match.isEmpty())
            return direct;
        current = dir.filePath(match);
    }
    return current;
}

} // namespace Paths
