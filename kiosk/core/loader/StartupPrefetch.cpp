/*
 * Starts decoding the loader picture and listing font families on worker threads at construction,
 * so the loader's first paint finds both ready. The decoded picture waits in a function-static
 * slot, guarded by its mutex, with the path and modification time it was read for. loaderPicture()
 * takes it from there once and keeps the pixmap in QPixmapCache. finishReading() and the
 * destructor only wait for the workers.
 */
#include "core/loader/StartupPrefetch.h"

#include "core/runtime/Paths.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QPixmapCache>

#include <mutex>
#include <system_error>

namespace {

QString picturePath()
{
    return Paths::findFile(QStringLiteral("image/K_SPLASH.jpg"));
}

// The picture being decoded by the prefetch, until loaderPicture() takes it.
struct Prefetched
{
    std::mutex mutex;
    QString path;
    QDateTime modified;
    std::future<QImage> image;
};

Prefetched &prefetched()
{
    static Prefetched p;
    return p;
}

// Takes the decoded picture at most once, because get() leaves the future invalid and later calls
// return a null image. A result read for another path or an older modification time is dropped,
// and the caller reads the file itself.
QImage takePrefetched(const QString &path, const QDateTime &modified)
{
    Prefetched &p = prefetched();
    std::lock_guard lock(p.mutex);
    if (!p.image.valid())
        return {};
    QImage image = p.image.get();
    if (p.path != path || p.modified != modified)
        return {};
    return image;
}

} // namespace

StartupPrefetch::StartupPrefetch()
{
    const QString path = picturePath();
    Prefetched &p = prefetched();
    // Without a thread (none can be made) the loader reads both itself, as it would anyway.
    try {
        std::lock_guard lock(p.mutex);
        p.path = path;
        p.modified = QFileInfo(path).lastModified();
        p.image = std::async(std::launch::async, [path] {
            QImage image;
            QImageReader(path).read(&image);
            return image;
        });
    } catch (const std::system_error &) {
    }
    // Reading the font configuration is the first text's cost; the font database is shared by
    // every thread.
    try {
        m_fonts = std::async(std::launch::async, [] { QFontDatabase::families(); });
    } catch (const std::system_error &) {
    }
}

void StartupPrefetch::finishReading()
{
    {
        Prefetched &p = prefetched();
        std::lock_guard lock(p.mutex);
        if (p.image.valid())
            p.image.wait();
    }
    if (m_fonts.valid())
        m_fonts.wait();
}

StartupPrefetch::~StartupPrefetch()
{
    Prefetched &p = prefetched();
    std::lock_guard lock(p.mutex);
    if (p.image.valid())
        p.image.wait();
    p.image = {};
    if (m_fonts.valid())
        m_fonts.wait();
}

QPixmap loaderPicture()
{
    const QString path = picturePath();
    const QFileInfo file(path);
    const QDateTime modified = file.lastModified();
    // Path, modification time in ms and size all go into the key, so an edited file misses the
    // cache and is decoded again.
    const QString key =
        QStringLiteral("kiosk-loader-picture:%1:%2:%3").arg(path).arg(modified.toMSecsSinceEpoch()).arg(file.size());
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    QImage image = takePrefetched(path, modified);
    if (!image.isNull())
        picture = QPixmap::fromImage(std::move(image));
    else
        picture.load(path);
    if (!picture.isNull())
        QPixmapCache::insert(key, picture);
    return picture;
}
