/*
 * Centres a title in the given columns under the bold or normal font name.
 */
#include "checkout/KitchenText.h"

#include "core/Common.h"

namespace kitchentext {

QString centredTitle(const QString &title, bool bold, int colCnt)
{
    return GetCenterTitle(title, bold ? QStringLiteral("ftBold") : QStringLiteral("ftNormal"), colCnt);
}

} // namespace kitchentext
