/*
 * Opens a set dialog on the pre-order screen only when the kiosk's set-menu type is 1 or 2; any
 * other type makes opensDialog false and openSetDialog return a default Answer.
 */
#include "preorder/PreorderSetMenus.h"

#include "core/settings/KioskSettings.h"

namespace {
bool preorderDialog()
{
    const int type = kioskSettings().useSetMenuType;
    return type == 1 || type == 2;
}
} // namespace

bool PreorderSetMenus::opensDialog(int g, int i)
{
    return preorderDialog() && SetMenuHandler::opensDialog(g, i);
}

ISetMenus::Answer PreorderSetMenus::openSetDialog(int g, int i, int slot, int roomLeft)
{
    if (!preorderDialog())
        return {}; // a plain line of one
    return SetMenuHandler::openSetDialog(g, i, slot, roomLeft);
}
