/*
 * Maps a Windows library path to a shared object under the program folder and keeps one dlopen
 * handle to it. pathFor feeds both the static in-process check and load. load refuses a library
 * that lacks any listed export. symbol, unload and the destructor act only on the handle that a
 * successful load kept.
 */
#include "adapters/ClientLibrary.h"

#include "core/runtime/Log.h"
#include "core/runtime/Paths.h"

#include <QFileInfo>
#include <dlfcn.h>

ClientLibrary::ClientLibrary(QString windowsName)
    : m_windowsName(std::move(windowsName))
{
}

ClientLibrary::~ClientLibrary()
{
    unload();
}

QString ClientLibrary::pathFor(const QString &windowsName)
{
    QString rel = windowsName;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Drops a drive prefix: "C:/NICEVCAT/NVCAT.dll" becomes "/NICEVCAT/NVCAT.dll", and the loop
    // below then strips the leading slash.
    if (rel.size() >= 2 && rel[1] == QLatin1Char(':'))
        rel.remove(0, 2);
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    // With no slash, lastIndexOf gives -1, so folder is empty and file is the whole name:
    // "ksnetcomm.dll" gives "libksnetcomm.so".
    const int slash = int(rel.lastIndexOf(QLatin1Char('/')));
    const QString folder = rel.left(slash + 1);
    QString file = rel.mid(slash + 1);
    if (file.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        file.chop(4);
    const QString relative = folder + QStringLiteral("lib") + file + QStringLiteral(".so");
    return Paths::findFile(relative);
}

bool ClientLibrary::loadedInProcess(const QString &windowsName)
{
    // RTLD_NOLOAD returns a handle only when the object is already mapped, so this check never
    // loads the library.
    void *handle = dlopen(QFile::encodeName(pathFor(windowsName)).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle); // the reference RTLD_NOLOAD took
    return true;
}

bool ClientLibrary::load(const QStringList &exports)
{
    if (m_handle)
        return true;
    const QString file = path();
    m_error.clear();
    // RTLD_LOCAL keeps the library's symbols out of the global namespace, so they are reached only
    // through symbol().
    void *handle = dlopen(QFile::encodeName(file).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        m_error = QString::fromLocal8Bit(why ? why : "dlopen failed");
        SetErrorLog(QStringLiteral("VAN module load failed: ") + m_error);
        return false;
    }
    for (const QString &name : exports) {
        if (!dlsym(handle, name.toLatin1().constData())) {
            m_error = QStringLiteral("%1: export %2 missing").arg(file, name);
            SetErrorLog(QStringLiteral("VAN module load failed: ") + m_error);
            // Closing here leaves m_handle null, so a library missing an export never counts as
            // loaded.
            dlclose(handle);
            return false;
        }
    }
    m_handle = handle;
    return true;
}

bool ClientLibrary::unload()
{
    if (!m_handle)
        return false;
    dlclose(m_handle);
    m_handle = nullptr;
    return true;
}

void *ClientLibrary::symbol(const char *name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}
