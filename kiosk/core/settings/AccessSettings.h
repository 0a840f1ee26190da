#pragma once

#include <QString>
#include <array>

class IniFile;

// The barrier-free mode's settings: section "ACCESS" of KIOSK.ini, read once at start with the
// other settings. Keys of the keypad are Qt key names ("Up", "Return", "F1", "+").
struct TAccessSettings
{
    bool Use = false; // "Use": the mode can be started on this kiosk
    // "BandTop": top of the low band, a fraction of the screen height. With the default every
    // control of the mode is centred at most 1,200 mm above the floor on the mounting below.
    double BandTop = 0.5;
    // The mounting the band is drawn for: the picture's lower edge above the floor and its
    // height, in mm ("ScreenBottomMm", "ScreenHeightMm"; a 1080x1920 portrait screen).
    int ScreenBottomMm = 600;
    int ScreenHeightMm = 1210;
    int TextScale = 100;  // "TextScale": text size in the mode, percent (100, 150 or 200)
    bool Contrast = true; // "Contrast": the high-contrast theme in the mode
    int VoiceSpeed = 0;   // "VoiceSpeed": -100 (slow) .. 100 (fast), 0 is the voice's own
    int VoiceVolume = 80; // "VoiceVolume": percent

    // One entry per keypad action, in the order of AccessAction (kiosk/access/Keypad.h).
    static constexpr int kKeyCount = 12;
    std::array<QString, kKeyCount> Keys = {QStringLiteral("Up"),    QStringLiteral("Down"),   QStringLiteral("Left"),
                                           QStringLiteral("Right"), QStringLiteral("Return"), QStringLiteral("Escape"),
                                           QStringLiteral("F1"),    QStringLiteral("F2"),     QStringLiteral("+"),
                                           QStringLiteral("-"),     QStringLiteral("*"),      QStringLiteral("F12")};
    // The ini key of each entry of Keys.
    static const std::array<const char *, kKeyCount> kKeyNames;
};

// The ranges the reader keeps and the settings screen asks for. The band's top goes no lower
// than 0.6 of the screen: the order screen's keys, tabs and items need the room below it. A file
// that asks for a lower top (up to the whole screen) gets 0.6.
inline constexpr double kAccessBandTopMin = 0.2, kAccessBandTopMax = 0.6;
inline constexpr int kAccessScreenBottomMmMax = 2000, kAccessScreenHeightMmMin = 100, kAccessScreenHeightMmMax = 3000;
inline constexpr int kAccessVoiceSpeedMin = -100, kAccessVoiceSpeedMax = 100;
inline constexpr int kAccessVoiceVolumeMin = 0, kAccessVoiceVolumeMax = 100;

TAccessSettings &accessSettings();
// Reads section "ACCESS" of ini into a; a value out of range keeps the default (with a log line).
void readAccessIni(const IniFile &ini, TAccessSettings &a);
// Writes a back to section "ACCESS" (the manager's settings screen). A key the file does not
// hold is left out while its value is the default, so a save without changes keeps the file
// as it was. False when a value cannot be stored (the file's code page); ini is then not to
// be saved.
bool writeAccessIni(IniFile &ini, const TAccessSettings &a);

// How high above the floor a point lies that is `fraction` of the screen's height from its top,
// on the mounting of a, in mm (the band's top: fraction BandTop).
double accessHeightAboveFloorMm(const TAccessSettings &a, double fraction);

// The Qt key of a key name ("F1", "Up", "+"); 0 for an empty name, a name Qt does not know or
// one with a modifier. The keypad's Enter and Return are one key: both give Qt::Key_Return.
int accessKeyOfName(const QString &name);
// The name a Qt key is written as, empty for a key that has none.
QString accessKeyName(int qtKey);
// The words for keypad action i (the order of Keys) in the store's language (the settings screen's).
QString accessActionWord(int i);
// What is wrong with a before it is saved, in the store's language: a band, speed or volume out
// of range, a key name Qt does not know, one key for two actions. Empty when nothing is. (An
// action may have no key.)
QString accessSettingsFault(const TAccessSettings &a);
