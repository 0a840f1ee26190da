/*
 * Moves a file into a folder by a plain rename. Only when source and folder lie on different file
 * systems does it copy through a QSaveFile and then remove the source. Every failure in
 * placeFileInFolder goes through one helper, which writes it to the error log and to the optional
 * error string and returns an empty name.
 */
#include "manager/FilePlacement.h"

#include "core/runtime/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Copies through a temporary file of the target folder, then renames it over the target.
bool copyInto(const QString &source, const QString &target, QString *why)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *why = in.errorString();
        return false;
    }
    // QSaveFile writes to a temporary file, and commit puts it over the target. A failed or
    // cancelled copy therefore leaves any earlier target whole.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        *why = out.errorString();
        return false;
    }
    // The copy runs in 64 KiB chunks; a read of 0 bytes ends it, and a negative read is an error.
    char buffer[64 * 1024];
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            *why = in.errorString();
            out.cancelWriting();
            return false;
        }
        if (n == 0)
            break;
        if (out.write(buffer, n) != n) {
            *why = out.errorString();
            out.cancelWriting();
            return false;
        }
    }
    if (!out.commit()) {
        *why = out.errorString();
        return false;
    }
    return true;
}

} // namespace

QString placeFileInFolder(const QString &source, const QString &folder, QString *error)
{
    auto fail = [&](const QString &why) {
        const QString text = QStringLiteral("%1 not placed in %2: %3").arg(source, folder, why);
        SetErrorLog(text);
        if (error)
            *error = text;
        return QString();
    };
    const QFileInfo from(source);
    if (!from.isFile())
        return fail(QStringLiteral("no such file"));
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("the folder cannot be created"));
    const QString name = from.fileName();
    const QString target = QDir(folder).filePath(name);
    // The source already is the target (same canonical path), so there is nothing to move.
    if (QFileInfo(target).exists() && QFileInfo(target).canonicalFilePath() == from.canonicalFilePath())
        return name;

    // rename() replaces an existing target in one step on the same file system.
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return name;
    // EXDEV means the target is on another file system. Any other rename error ends here with the
    // source untouched.
    if (errno != EXDEV)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    QString why;
    if (!copyInto(source, target, &why))
        return fail(why);
    // The copy is already committed here, so a source that cannot be removed is only logged and
    // still counts as placed.
    if (!QFile::remove(source))
        SetErrorLog(QStringLiteral("%1 copied to %2 but the original could not be removed").arg(source, folder));
    return name;
}
