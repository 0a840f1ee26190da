#include "support/TempDir.h"
#include "core/loader/StartupPrefetch.h"

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// A one-colour picture written as the loader's picture, with the given modification time.
void writePicture(const TestProgramFolder &pg, QSize size, Qt::GlobalColor colour, const QDateTime &modified)
{
    QDir().mkpath(pg.file(QStringLiteral("image")));
    const QString path = pg.file(QStringLiteral("image/K_SPLASH.jpg"));
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, "JPG"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

// JPEG is lossy: the colour is compared with a small tolerance.
void expectPicture(const QPixmap &picture, QSize size, Qt::GlobalColor colour)
{
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), size);
    const QColor got = picture.toImage().pixelColor(size.width() / 2, size.height() / 2);
    const QColor want(colour);
    EXPECT_LE(std::abs(got.red() - want.red()) + std::abs(got.green() - want.green())
                  + std::abs(got.blue() - want.blue()),
              24)
        << got.name().toStdString();
}

} // namespace

// The picture decoded ahead is the file as it is when the loader shows it: a file replaced
// after the prefetch started, or after the loader showed it, is read again.
TEST(LoaderPicture, IsTheFileAsItIsWhenShown)
{
    TestProgramFolder pg;
    const QDateTime t0 = QDateTime::currentDateTime().addSecs(-100);
    writePicture(pg, {40, 20}, Qt::red, t0);
    {
        StartupPrefetch prefetch;
        expectPicture(loaderPicture(), {40, 20}, Qt::red);
        expectPicture(loaderPicture(), {40, 20}, Qt::red);
    }
    writePicture(pg, {30, 10}, Qt::blue, t0.addSecs(10));
    expectPicture(loaderPicture(), {30, 10}, Qt::blue);

    writePicture(pg, {40, 20}, Qt::red, t0.addSecs(20));
    {
        StartupPrefetch prefetch;
        prefetch.finishReading();
        writePicture(pg, {20, 40}, Qt::green, t0.addSecs(30));
        expectPicture(loaderPicture(), {20, 40}, Qt::green);
    }

    QFile::remove(pg.file(QStringLiteral("image/K_SPLASH.jpg")));
    {
        StartupPrefetch prefetch;
        EXPECT_TRUE(loaderPicture().isNull());
    }
}
