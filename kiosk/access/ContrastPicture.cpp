#include "access/ContrastPicture.h"

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <vector>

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
    // the face: the colour with the most pixels near it (a shaded face spreads over many close
    // colours, while a stroke of one exact colour may outnumber each of them)
    constexpr int kLevels = 16, kStep = 256 / kLevels;
    std::vector<int> count(kLevels * kLevels * kLevels, 0);
    std::vector<qint64> sum(count.size() * 3, 0);
    auto bucket = [&](int r, int g, int b) { return (r / kStep * kLevels + g / kStep) * kLevels + b / kStep; };
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(line[x]) >= 128) {
                const int k = bucket(qRed(line[x]), qGreen(line[x]), qBlue(line[x]));
                ++count[k];
                sum[k * 3] += qRed(line[x]);
                sum[k * 3 + 1] += qGreen(line[x]);
                sum[k * 3 + 2] += qBlue(line[x]);
            }
    }
    int best = -1, bestCount = 0;
    for (int r = 0; r < kLevels; ++r)
        for (int g = 0; g < kLevels; ++g)
            for (int b = 0; b < kLevels; ++b) {
                int near = 0;
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dg = -1; dg <= 1; ++dg)
                        for (int db = -1; db <= 1; ++db) {
                            const int rr = r + dr, gg = g + dg, bb = b + db;
                            if (rr >= 0 && rr < kLevels && gg >= 0 && gg < kLevels && bb >= 0 && bb < kLevels)
                                near += count[(rr * kLevels + gg) * kLevels + bb];
                        }
                if (near > bestCount) {
                    bestCount = near;
                    best = (r * kLevels + g) * kLevels + b;
                }
            }
    QRgb face = qRgb(0, 0, 0);
    if (best >= 0 && count[best] > 0)
        face = qRgb(int(sum[best * 3] / count[best]), int(sum[best * 3 + 1] / count[best]),
                    int(sum[best * 3 + 2] / count[best]));
    else if (best >= 0) // the crowd lies around an empty bucket: its middle
        face = qRgb((best / (kLevels * kLevels)) * kStep + kStep / 2, (best / kLevels % kLevels) * kStep + kStep / 2,
                    (best % kLevels) * kStep + kStep / 2);
    // up to `near` a colour is the face's own shading, from `far` on a stroke
    constexpr int near = 32, far = 120;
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
