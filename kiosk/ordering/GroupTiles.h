#pragma once

#include <functional>

class QWidget;

// The group view of an item screen: a tile per menu group on the nine cells of the 3x3
// layout (frame "G_SHAPE", cover picture "G_MENU" when "image\closing.png" exists, caption
// "G_NAME"; Tag = group number). A touch on the picture or caption calls onTouch(group).
void showGroupTiles(QWidget *form, const std::function<void(int)> &onTouch);
