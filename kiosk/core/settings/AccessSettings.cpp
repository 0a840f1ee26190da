/*
 * Holds the one process-wide barrier-free settings object and moves it between section "ACCESS" of
 * an IniFile and memory. readAccessIni reads each key against the defaults of a freshly built
 * TAccessSettings and puts back the default (logging it) when a value is out of range.
 * writeAccessIni writes through the same defaults, so that an untouched file stays as it was. The
 * key-name helpers turn Qt key names into key codes and back. accessSettingsFault uses them to
 * check an edited object before it is written, and accessActionWord names the actions in its
 * messages.
 */
#include "core/settings/AccessSettings.h"

#include "core/runtime/Log.h"
#include "core/settings/IniFile.h"
#include "core/settings/Language.h"

#include <QKeySequence>

namespace {
// The object accessSettings() hands out; every caller shares it, so a read into it is seen by all
// of them.
TAccessSettings g_access;
const QString kSection = QStringLiteral("ACCESS");
} // namespace

// Indexed like TAccessSettings::Keys: entry i is the ini key read into and written from Keys[i],
// so both lists must keep the same order.
const std::array<const char *, TAccessSettings::kKeyCount> TAccessSettings::kKeyNames = {
    "KeyUp",   "KeyDown",   "KeyLeft",     "KeyRight",      "KeyOk",    "KeyBack",
    "KeyHelp", "KeyRepeat", "KeyVolumeUp", "KeyVolumeDown", "KeySpeed", "KeyStart"};

TAccessSettings &accessSettings()
{
    return g_access;
}

void readAccessIni(const IniFile &ini, TAccessSettings &a)
{
    // A default-constructed object supplies the fallback for each key, so the defaults live only
    // in the header's member initialisers.
    const TAccessSettings d;
    auto logRefused = [&](const char *key, const QString &value) {
        SetErrorLog(QStringLiteral("INI %1 [ACCESS] %2: \"%3\" out of range, default used")
                        .arg(ini.fileName(), QString::fromLatin1(key), value.left(40)));
    };
    a.Use = ini.readBool(kSection, QStringLiteral("Use"), d.Use);
    a.BandTop = ini.readFloat(kSection, QStringLiteral("BandTop"), d.BandTop);
    // A top too low for the layout but still on the screen is clamped rather than reset. For
    // example, 0.8 becomes 0.6, while 0.1 or 1.5 fail the range test below and get the default
    // 0.5.
    if (a.BandTop > kAccessBandTopMax && a.BandTop < 1.0) {
        SetErrorLog(QStringLiteral("INI %1 [ACCESS] BandTop: \"%2\" lower than the layout can take, %3 used")
                        .arg(ini.fileName(), QString::number(a.BandTop), QString::number(kAccessBandTopMax)));
        a.BandTop = kAccessBandTopMax;
    } else if (!(a.BandTop >= kAccessBandTopMin && a.BandTop <= kAccessBandTopMax)) {
        logRefused("BandTop", QString::number(a.BandTop));
        a.BandTop = d.BandTop;
    }
    // No minimum of its own beyond 0: 0 mm means the picture starts at the floor.
    a.ScreenBottomMm = ini.readInteger(kSection, QStringLiteral("ScreenBottomMm"), d.ScreenBottomMm);
    if (a.ScreenBottomMm < 0 || a.ScreenBottomMm > kAccessScreenBottomMmMax) {
        logRefused("ScreenBottomMm", QString::number(a.ScreenBottomMm));
        a.ScreenBottomMm = d.ScreenBottomMm;
    }
    a.ScreenHeightMm = ini.readInteger(kSection, QStringLiteral("ScreenHeightMm"), d.ScreenHeightMm);
    if (a.ScreenHeightMm < kAccessScreenHeightMmMin || a.ScreenHeightMm > kAccessScreenHeightMmMax) {
        logRefused("ScreenHeightMm", QString::number(a.ScreenHeightMm));
        a.ScreenHeightMm = d.ScreenHeightMm;
    }
    a.TextScale = ini.readInteger(kSection, QStringLiteral("TextScale"), d.TextScale);
    // Only the three listed percentages are accepted. Any other value, 125 for instance, goes back
    // to the default.
    if (a.TextScale != 100 && a.TextScale != 150 && a.TextScale != 200) {
        logRefused("TextScale", QString::number(a.TextScale));
        a.TextScale = d.TextScale;
    }
    a.Contrast = ini.readBool(kSection, QStringLiteral("Contrast"), d.Contrast);
    // Speed and volume are clamped silently instead of reset, so 150 becomes 100 and -20 volume
    // becomes 0, with no log line.
    a.VoiceSpeed = qBound(kAccessVoiceSpeedMin, ini.readInteger(kSection, QStringLiteral("VoiceSpeed"), d.VoiceSpeed),
                          kAccessVoiceSpeedMax);
    a.VoiceVolume =
        qBound(kAccessVoiceVolumeMin, ini.readInteger(kSection, QStringLiteral("VoiceVolume"), d.VoiceVolume),
               kAccessVoiceVolumeMax);
    // Key names are trimmed as read, so " F1 " is held as "F1". An empty value is kept as empty,
    // meaning the action has no key.
    for (int i = 0; i < TAccessSettings::kKeyCount; ++i)
        a.Keys[i] = ini.readString(kSection, QString::fromLatin1(TAccessSettings::kKeyNames[i]), d.Keys[i]).trimmed();
}

bool writeAccessIni(IniFile &ini, const TAccessSettings &a)
{
    const TAccessSettings d;
    // Stays true only if every writeString succeeds. `writeString(...) && ok` tries each key even
    // after an earlier one has failed.
    bool ok = true;
    auto put = [&](const char *key, const QString &value, const QString &byDefault) {
        const QString name = QString::fromLatin1(key);
        // A key missing from the file is added only when its value differs from the default. A key
        // already present is always rewritten, even with the default.
        if (!ini.hasKey(kSection, name) && value == byDefault)
            return;
        ok = ini.writeString(kSection, name, value) && ok;
    };
    // Three significant digits. The default 0.5 is written as "0.5", and a value such as 0.3333 as
    // "0.333", which reads back as a slightly different number.
    auto number = [](double v) { return QString::number(v, 'g', 3); };
    auto flag = [](bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); };
    put("Use", flag(a.Use), flag(d.Use));
    put("BandTop", number(a.BandTop), number(d.BandTop));
    put("ScreenBottomMm", QString::number(a.ScreenBottomMm), QString::number(d.ScreenBottomMm));
    put("ScreenHeightMm", QString::number(a.ScreenHeightMm), QString::number(d.ScreenHeightMm));
    put("TextScale", QString::number(a.TextScale), QString::number(d.TextScale));
    put("Contrast", flag(a.Contrast), flag(d.Contrast));
    put("VoiceSpeed", QString::number(a.VoiceSpeed), QString::number(d.VoiceSpeed));
    put("VoiceVolume", QString::number(a.VoiceVolume), QString::number(d.VoiceVolume));
    for (int i = 0; i < TAccessSettings::kKeyCount; ++i)
        put(TAccessSettings::kKeyNames[i], a.Keys[i].trimmed(), d.Keys[i]);
    return ok;
}

double accessHeightAboveFloorMm(const TAccessSettings &a, double fraction)
{
    // Fraction 0 is the picture's top edge and 1 its bottom edge. With the defaults, fraction 0.5
    // gives 600 + 0.5 × 1210 = 1205 mm, and fraction 1.0 gives 600 mm.
    return a.ScreenBottomMm + (1.0 - fraction) * a.ScreenHeightMm;
}

int accessKeyOfName(const QString &name)
{
    if (name.trimmed().isEmpty())
        return 0;
    // PortableText parses the English key names used in the ini file, independent of the system's
    // locale.
    const QKeySequence seq = QKeySequence::fromString(name.trimmed(), QKeySequence::PortableText);
    // Refuses a sequence of several keys, such as "Up, Down", and a chord such as "Ctrl+A", so
    // that each action maps to exactly one plain key.
    if (seq.count() != 1 || seq[0].keyboardModifiers() != Qt::NoModifier)
        return 0;
    const int key = int(seq[0].key());
    if (key == Qt::Key_unknown)
        return 0;
    // Folding Enter into Return lets the duplicate check in accessSettingsFault see "Enter" and
    // "Return" as the same key.
    return key == Qt::Key_Enter ? int(Qt::Key_Return) : key;
}

QString accessKeyName(int qtKey)
{
    if (qtKey == 0 || qtKey == Qt::Key_unknown)
        return {};
    // Keys that make a character are named by it ("+", "*"), the others by Qt's name ("F1").
    return QKeySequence(qtKey).toString(QKeySequence::PortableText);
}

QString accessActionWord(int i)
{
    // Row i names action i in the order of Keys and kKeyNames: the Korean word first, then the
    // English one.
    static const char *const words[TAccessSettings::kKeyCount][2] = {{"위", "Up"},
                                                                     {"아래", "Down"},
                                                                     {"왼쪽", "Left"},
                                                                     {"오른쪽", "Right"},
                                                                     {"확인", "OK"},
                                                                     {"뒤로", "Back"},
                                                                     {"도움말", "Help"},
                                                                     {"다시 듣기", "Repeat"},
                                                                     {"소리 크게", "Louder"},
                                                                     {"소리 작게", "Softer"},
                                                                     {"말 빠르기", "Speed"},
                                                                     {"시작", "Start"}};
    if (i < 0 || i >= TAccessSettings::kKeyCount)
        return {};
    // Words::store() picks one of the pair, so messages follow the settings screen's language.
    return Words::store().word(words[i][0], words[i][1]);
}

QString accessSettingsFault(const TAccessSettings &a)
{
    // Checks only band, speed, volume and keys; the screen sizes and TextScale are left to the
    // reader's own ranges. The first fault found is the only one reported.
    if (!(a.BandTop >= kAccessBandTopMin && a.BandTop <= kAccessBandTopMax))
        return Words::store().word(
            "조작 영역의 위쪽 끝은 화면 높이의 0.2에서 0.6 사이로 정하십시오. 주문 화면의 버튼과 메뉴가"
            " 그 아래에 들어가야 합니다.",
            "The top of the low band must be between 0.2 and 0.6 of the screen height: the order"
            " screen's keys and menu need the room below it.");
    if (a.VoiceSpeed < kAccessVoiceSpeedMin || a.VoiceSpeed > kAccessVoiceSpeedMax)
        return Words::store().word("음성 속도는 -100에서 100 사이로 정하십시오.",
                                   "The voice speed must be between -100 and 100.");
    if (a.VoiceVolume < kAccessVoiceVolumeMin || a.VoiceVolume > kAccessVoiceVolumeMax)
        return Words::store().word("음성 크기는 0에서 100 사이로 정하십시오.",
                                   "The voice volume must be between 0 and 100.");
    for (int i = 0; i < TAccessSettings::kKeyCount; ++i) {
        const QString name = a.Keys[i].trimmed();
        // An empty name gives 0 and is allowed: the action simply has no key.
        const int key = accessKeyOfName(name);
        if (!name.isEmpty() && key == 0)
            return Words::store()
                .word("알 수 없는 키입니다: \"%1\" (%2)", "The key \"%1\" (%2) is not known.")
                .arg(name.left(20), accessActionWord(i));
        // Each key is compared only with the actions before it, so a clash is reported once,
        // naming the earlier action first. A second action whose key is also bound to the Up
        // action, for example, reports Up and then that action.
        for (int j = 0; key != 0 && j < i; ++j)
            if (accessKeyOfName(a.Keys[j]) == key)
                return Words::store()
                    .word("한 키가 두 동작에 정해져 있습니다: \"%1\" (%2, %3)",
                          "The key \"%1\" is set for two actions (%2, %3).")
                    .arg(name, accessActionWord(j), accessActionWord(i));
    }
    return {};
}
