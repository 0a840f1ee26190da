/*
 * Keeps a small file per order with the customer's language and whether speech was on, so both can
 * be read back for a held payment. keep writes it through HeldFiles::put, of reads it, and
 * dropAllBut removes files no longer needed. The speech flag is process-wide state that setSpoken
 * sets and keep copies into each file.
 */
#include "core/store/HeldScreen.h"
#include "core/settings/Language.h"

#include "core/settings/KioskSettings.h"
#include "core/store/HeldFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace {

std::atomic<bool> g_spoken{false};
const QString kSuffix = QStringLiteral(".screen");

QString fileOf(const QString &folder, const QString &orderStamp)
{
    // The name uses the order stamp's first 14 characters, so stamps that share them share one
    // file.
    return QStringLiteral("%1/%2%3").arg(folder, orderStamp.left(14), kSuffix);
}

} // namespace

namespace heldscreen {

void setSpoken(bool on)
{
    g_spoken = on;
}

bool keep(const QString &folder, const QString &orderStamp)
{
    if (orderStamp.trimmed().isEmpty())
        return true; // no order: no customer waits for it
    const QByteArray content = QByteArrayLiteral("language=") + (Words::customer().english() ? "en" : "ko")
                               + QByteArrayLiteral("\nspoken=") + (g_spoken ? "1" : "0") + '\n';
    const QString path = fileOf(folder, orderStamp);
    QFile old(path);
    // Skipping an identical file spares another write and folder sync.
    if (old.open(QIODevice::ReadOnly) && old.readAll() == content)
        return true; // kept already (each count of an acceptance holds again)
    return HeldFiles(folder, kSuffix, QStringLiteral("customer's screen")).put(path, content);
}

Facts of(const QString &folder, const QString &orderStamp)
{
    Facts f;
    QFile in(fileOf(folder, orderStamp));
    if (!in.open(QIODevice::ReadOnly))
        return f;
    // Only these exact lines count; anything else, or a missing file, leaves the Facts defaults.
    for (const QByteArray &line : in.readAll().split('\n')) {
        if (line == "language=en")
            f.english = true;
        else if (line == "spoken=1")
            f.spoken = true;
    }
    return f;
}

void dropAllBut(const QString &folder, const QStringList &held)
{
    const HeldFiles files(folder, kSuffix, QStringLiteral("customer's screen"));
    for (const HeldFiles::File &f : files.pending()) {
        // completeBaseName strips ".screen" and leaves the 14-character stamp, so held must list
        // stamps in that form for their files to stay.
        const QString stamp = QFileInfo(f.path).completeBaseName();
        if (!held.contains(stamp))
            files.release(f.path);
    }
}

} // namespace heldscreen
