#include "checkout/KitchenText.h"

#include "core/Cp949.h"

namespace kitchentext {

QByteArray cutCp949(const QByteArray &bytes, int n)
{
    if (n <= 0)
        return {};
    if (bytes.size() <= n)
        return bytes;
    int i = 0;
    while (i < n) {
        const bool lead = quint8(bytes.at(i)) >= 0x81 && i + 1 < bytes.size();
        if (lead && i + 1 >= n)
            break;
        i += lead ? 2 : 1;
    }
    return bytes.left(i);
}

QString centredTitle(const QString &title, bool bold, int colCnt)
{
    const int factor = bold ? 2 : 1;
    const int width = int(cp949::encode(title).size()) * factor;
    const int n = (colCnt - width) / 2 / factor;
    return n > 0 ? blanks(n) + title : title;
}

} // namespace kitchentext
