#pragma once

#include "ordering/setmenu/SetMenuHandler.h"

// The set dialogs of the pre-order screen: only the topping set (type 1) and the
// step-by-step set (type 2) open a dialog; every other set item is taken as a plain item.
class PreorderSetMenus : public SetMenuHandler
{
public:
    bool opensDialog(int g, int i) override;
    Answer openSetDialog(int g, int i, int slot, int roomLeft) override;
};
