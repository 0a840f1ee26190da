#pragma once

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

class IniFile;

// The keys that manager mode writes to "KIOSK.ini" and "Morvent.ini": where each lives, how
// its value is written, its default and the program-wide setting that holds it. Every writer
// (sold-out screen, settings screen, picture editor) goes through this table.
enum class KeyFile { Kiosk, Morvent };
// Integer: decimal text. Boolean: "1"/"0". Text: as it stands. Colour: decimal of a 24-bit
// colour number with blue in the high byte.
enum class KeyCoding { Integer, Boolean, Text, Colour };

struct KioskSettingKey
{
    KeyFile file;
    QString section;
    QString key; // the spelling written (the reader may ask in another letter case)
    KeyCoding coding;
    QVariant def;                              // default when missing; conditional defaults are the reader's
    std::function<QVariant()> get;             // the program-wide setting now
    std::function<void(const QVariant &)> set; // sets it (no derivations)
};

const std::vector<KioskSettingKey> &kioskSettingKeys();
// The row of a key, names compared without case; null when the table has none.
const KioskSettingKey *findKioskSettingKey(const QString &key);

// The text that a value is written as in the given coding.
QString encodeSettingValue(KeyCoding coding, const QVariant &value);

using SettingValues = QList<QPair<QString, QVariant>>;

// Writes the values (key of the table, value) to their files: each file is read, changed and
// saved once, in its own encoding, other lines untouched; "Morvent.ini" owner-only. Keys not
// in the table are refused before anything is written. False with a reason when a file
// cannot be written (a file already saved stays written). kioskExtra, when given, writes
// further sections of "KIOSK.ini" into the same save; its false leaves that file unsaved.
bool writeKioskSettings(const SettingValues &values, QString *error = nullptr,
                        const std::function<bool(IniFile &)> &kioskExtra = {});
// Sets the program-wide settings of the values (no derivations).
void applyKioskSettings(const SettingValues &values);

// Colour numbers of the settings (red in the low byte) and colours.
QColor colourOfSetting(int number);
int settingOfColour(const QColor &colour);
