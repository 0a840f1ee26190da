#pragma once

// Program-wide state of the ordering screen and the fixed screen measures that no setting
// file carries. One instance; tests reset it.
struct TOrderingState
{
    int iSelMenuGroup = 1; // the group shown: a group number (MenuGroupIdx), never a tab place
};

TOrderingState &orderingState();
void resetOrderingState();

namespace screen {
constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr int iMainLogoHeight = 220;  // the logo picture's height: the tab row starts below it
constexpr int iMenuGroupHeight = 120; // tab caption height
constexpr int iMenuPositionY = 342;   // top of the item grid, just under the tab row
constexpr int kTabHeight = 120;
constexpr int kTabCap = 15; // width of a tab's left and right caps
constexpr int kTabMargin = 20;
// Caption colour of the selected tab (decimal colour number, red in the low byte). The
// settings screen offers no key for it; white reads well on the highlight picture.
constexpr int cSelMenuGroupFontColor = 16777215;
} // namespace screen
