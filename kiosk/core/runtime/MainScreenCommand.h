#pragma once

// The commands other screens send to the main window (and the inactivity reset to the two
// set-menu dialogs that use it). The codes are the window-message numbers of the original
// program; the numbers between are unused.
namespace MainCommand {
inline constexpr int Reload = 101;         // after manager mode and after a language switch
inline constexpr int RefreshSoldOut = 102; // the sold-out marks (sold-out screen)
inline constexpr int ReloadLogos = 103;    // the logo pictures (picture editor)
inline constexpr int ResetToStart = 104;   // start screen, the open order deleted (start over, inactivity)
inline constexpr int RedrawMenu = 105;     // the menu tiles
inline constexpr int ClearCart = 107;      // open order deleted, table number and take-out kept
} // namespace MainCommand
