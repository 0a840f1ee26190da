#pragma once

#include <QHash>

struct TAccessSettings;

// What a key of the tactile keypad does in the barrier-free mode. The order is the order of
// TAccessSettings::Keys.
enum class AccessAction { Up, Down, Left, Right, Ok, Back, Help, Repeat, VolumeUp, VolumeDown, Speed, Start, None };

// The one table from Qt keys to actions, built from the settings' key names. A name Qt does
// not know leaves its action without a key (with a log line); a key named twice keeps the
// first action. Return and Enter (the keypad's own enter key) are one key here.
class KeypadTable
{
public:
    KeypadTable() = default;
    explicit KeypadTable(const TAccessSettings &a);
    AccessAction action(int qtKey) const { return m_keys.value(normalised(qtKey), AccessAction::None); }
    int keyOf(AccessAction a) const;           // 0 when none
    static int keyOfName(const QString &name); // 0 when unknown

private:
    static int normalised(int qtKey) { return qtKey == 0x01000005 /* Key_Enter */ ? 0x01000004 : qtKey; }
    QHash<int, AccessAction> m_keys;
};
