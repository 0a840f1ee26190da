#pragma once

// Gives the screen reader (Qt accessibility over AT-SPI) what the mode's voice says: a picture
// or caption that can be touched (ClickLabel) is a button named by its accessible name or its
// words, with a press action and its selected state; a key marked "accessSkip" (a blank tile
// position) is not there for it. Installed once at start.
void installAccessibleControls();

class QWidget;
// A screen reader's view of w made again when it no longer fits: a touchable picture or
// caption whose view was made before it was wired to its touch (a screen built again, as on a
// change of language) was taken for plain text. Called as w shows.
void refreshAccessibleControl(QWidget *w);
