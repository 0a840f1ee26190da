#include "access/ContrastPicture.h"

#include <QHash>
#include <QImage>
#include <algorithm>
#include <cstdlib>

namespace {

// Colour distance as the eye tells a stroke from its face: the largest channel difference.
int distance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

QPixmap contrastPicture(const QPixmap &picture)
{
    if (picture.isNull())
        return picture;
    QImage img = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    QHash<QRgb, int> count;
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]) >= 128)
                ++count[line[x] | 0xff000000u];
    }
    QRgb face = qRgb(0, 0, 0);
    int most = 0;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            face = it.key();
        }
    // up to `near` a colour is the face's own shading, from `far` on a stroke
    constexpr int near = 24, far = 112;
    for (int y = 0; y < img.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int d = std::clamp(distance(line[x] | 0xff000000u, face) - near, 0, far - near);
            const int v = d * 255 / (far - near);
            line[x] = qRgba(v, v, v, qAlpha(line[x]));
        }
    }
    return QPixmap::fromImage(img);
}
