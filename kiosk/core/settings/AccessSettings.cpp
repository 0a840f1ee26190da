#include "core/settings/AccessSettings.h"

#include "core/runtime/Log.h"
#include "core/settings/IniFile.h"

namespace {
TAccessSettings g_access;
const QString kSection = QStringLiteral("ACCESS");
} // namespace

const std::array<const char *, TAccessSettings::kKeyCount> TAccessSettings::kKeyNames = {
    "KeyUp", "KeyDown", "KeyLeft", "KeyRight", "KeyOk", "KeyBack",
    "KeyHelp", "KeyRepeat", "KeyVolumeUp", "KeyVolumeDown", "KeySpeed", "KeyStart"};

TAccessSettings &accessSettings()
{
    return g_access;
}

void readAccessIni(const IniFile &ini, TAccessSettings &a)
{
    const TAccessSettings d;
    auto logRefused = [&](const char *key, const QString &value) {
        SetErrorLog(QStringLiteral("INI %1 [ACCESS] %2: \"%3\" out of range, default used")
                        .arg(ini.fileName(), QString::fromLatin1(key), value.left(40)));
    };
    a.Use = ini.readBool(kSection, QStringLiteral("Use"), d.Use);
    a.BandTop = ini.readFloat(kSection, QStringLiteral("BandTop"), d.BandTop);
    if (!(a.BandTop >= 0.2 && a.BandTop <= 0.8)) {
        logRefused("BandTop", QString::number(a.BandTop));
        a.BandTop = d.BandTop;
    }
    a.TextScale = ini.readInteger(kSection, QStringLiteral("TextScale"), d.TextScale);
    if (a.TextScale != 100 && a.TextScale != 150 && a.TextScale != 200) {
        logRefused("TextScale", QString::number(a.TextScale));
        a.TextScale = d.TextScale;
    }
    a.Contrast = ini.readBool(kSection, QStringLiteral("Contrast"), d.Contrast);
    a.VoiceSpeed = qBound(-100, ini.readInteger(kSection, QStringLiteral("VoiceSpeed"), d.VoiceSpeed), 100);
    a.VoiceVolume = qBound(0, ini.readInteger(kSection, QStringLiteral("VoiceVolume"), d.VoiceVolume), 100);
    for (int i = 0; i < TAccessSettings::kKeyCount; ++i)
        a.Keys[i] = ini.readString(kSection, QString::fromLatin1(TAccessSettings::kKeyNames[i]), d.Keys[i]).trimmed();
}

void writeAccessIni(IniFile &ini, const TAccessSettings &a)
{
    ini.writeBool(kSection, QStringLiteral("Use"), a.Use);
    ini.writeString(kSection, QStringLiteral("BandTop"), QString::number(a.BandTop, 'g', 3));
    ini.writeInteger(kSection, QStringLiteral("TextScale"), a.TextScale);
    ini.writeBool(kSection, QStringLiteral("Contrast"), a.Contrast);
    ini.writeInteger(kSection, QStringLiteral("VoiceSpeed"), a.VoiceSpeed);
    ini.writeInteger(kSection, QStringLiteral("VoiceVolume"), a.VoiceVolume);
    for (int i = 0; i < TAccessSettings::kKeyCount; ++i)
        ini.writeString(kSection, QString::fromLatin1(TAccessSettings::kKeyNames[i]), a.Keys[i]);
}
