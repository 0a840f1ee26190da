#pragma once

#include <QString>
#include <array>

class IniFile;

// The barrier-free mode's settings: section "ACCESS" of KIOSK.ini, read once at start with the
// other settings. Keys of the keypad are Qt key names ("Up", "Return", "F1", "+").
struct TAccessSettings
{
    bool Use = false;           // "Use": the mode can be started on this kiosk
    double BandTop = 0.5;       // "BandTop": top of the low band, a fraction of the screen height
    int TextScale = 100;        // "TextScale": text size in the mode, percent (100, 150 or 200)
    bool Contrast = true;       // "Contrast": the high-contrast theme in the mode
    int VoiceSpeed = 0;         // "VoiceSpeed": -100 (slow) .. 100 (fast), 0 is the voice's own
    int VoiceVolume = 80;       // "VoiceVolume": percent

    // One entry per keypad action, in the order of AccessAction (kiosk/access/Keypad.h).
    static constexpr int kKeyCount = 12;
    std::array<QString, kKeyCount> Keys = {
        QStringLiteral("Up"),     QStringLiteral("Down"),  QStringLiteral("Left"),
        QStringLiteral("Right"),  QStringLiteral("Return"), QStringLiteral("Escape"),
        QStringLiteral("F1"),     QStringLiteral("F2"),    QStringLiteral("+"),
        QStringLiteral("-"),      QStringLiteral("*"),     QStringLiteral("F12")};
    // The ini key of each entry of Keys.
    static const std::array<const char *, kKeyCount> kKeyNames;
};

TAccessSettings &accessSettings();
// Reads section "ACCESS" of ini into a; a value out of range keeps the default (with a log line).
void readAccessIni(const IniFile &ini, TAccessSettings &a);
// Writes a back to section "ACCESS" (the manager's settings screen).
void writeAccessIni(IniFile &ini, const TAccessSettings &a);
