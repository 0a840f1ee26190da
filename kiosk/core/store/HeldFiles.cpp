/*
 * Writes each item as a file of its own so it survives a crash or a power loss. put writes through
 * a temporary file, syncs it, renames it into place and syncs the folder. hold builds a unique,
 * time-ordered name and calls put. release deletes a file and syncs the folder again, and pending
 * lists the files by name.
 */
#include "core/store/HeldFiles.h"

#include "core/runtime/Log.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <atomic>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The folder's entries reach the disk too: a file that was synced but whose name was not
// would be lost with the power.
void syncFolder(const QString &folder)
{
    // A folder that cannot be opened is ignored; the file itself was already synced.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

HeldFiles::HeldFiles(QString folder, QString suffix, QString what)
    : m_folder(std::move(folder))
    , m_suffix(std::move(suffix))
    , m_what(std::move(what))
{
}

bool HeldFiles::hold(const QByteArray &content, const QString &stamp, QString *path) const
{
    // The serial is shared by every instance in the process and the process id separates
    // processes, so two holds with one stamp still get different names, like "stamp-4120-7.row".
    static std::atomic<int> serial{0};
    const QString name =
        QStringLiteral("%1/%2-%3-%4%5").arg(m_folder, stamp).arg(::getpid()).arg(++serial).arg(m_suffix);
    if (!put(name, content))
        return false;
    if (path)
        *path = name;
    return true;
}

bool HeldFiles::put(const QString &path, const QByteArray &content) const
{
    if (!QDir().mkpath(m_folder)) {
        SetErrorLog(QStringLiteral("%1 not held: folder %2 cannot be made").arg(m_what, m_folder));
        return false;
    }
    QSaveFile out(path);
    // With the fallback off, QSaveFile never writes the target in place, so a failed write leaves
    // the older content whole.
    out.setDirectWriteFallback(false);
    // fsync comes before commit so the data is on disk before the rename makes it visible under
    // its name.
    if (!out.open(QIODevice::WriteOnly) || out.write(content) < 0 || !out.flush() || ::fsync(out.handle()) != 0
        || !out.commit()) {
        SetErrorLog(QStringLiteral("%1 not held: %2 %3").arg(m_what, path, out.errorString()));
        out.cancelWriting();
        return false;
    }
    syncFolder(m_folder);
    return true;
}

void HeldFiles::release(const QString &path) const
{
    if (path.isEmpty())
        return;
    // A file already gone counts as released; only one that is still there gets logged.
    if (!QFile::remove(path) && QFile::exists(path))
        SetErrorLog(QStringLiteral("held %1 not released: %2").arg(m_what, path));
    syncFolder(m_folder);
}

QList<HeldFiles::File> HeldFiles::pending() const
{
    QList<File> out;
    const QDir dir(m_folder);
    // Sorted by name, so the leading stamp puts the files in time order.
    for (const QString &name : dir.entryList({QLatin1Char('*') + m_suffix}, QDir::Files, QDir::Name)) {
        File f{dir.filePath(name), {}};
        QFile in(f.path);
        if (!in.open(QIODevice::ReadOnly)) {
            SetErrorLog(QStringLiteral("held %1 unreadable, left for staff: %2").arg(m_what, f.path));
            continue;
        }
        f.content = in.readAll();
        out << f;
    }
    return out;
}
