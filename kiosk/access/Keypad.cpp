/*
 * Builds the hash from normalised Qt key to action, in settings order. A name that gives no key is
 * logged and its action is left unbound. The lookups are a hash read by key and a linear scan by
 * action.
 */
#include "access/Keypad.h"

#include "core/runtime/Log.h"
#include "core/settings/AccessSettings.h"

int KeypadTable::keyOfName(const QString &name)
{
    return accessKeyOfName(name); // the settings screen checks names with the same rule
}

KeypadTable::KeypadTable(const TAccessSettings &a)
{
    for (int i = 0; i < TAccessSettings::kKeyCount; ++i) {
        const int key = normalised(keyOfName(a.Keys[i]));
        if (key == 0) {
            SetErrorLog(QStringLiteral("ACCESS %1: unknown key \"%2\"")
                            .arg(QString::fromLatin1(TAccessSettings::kKeyNames[i]), a.Keys[i].left(20)));
            continue;
        }
        // A key named twice keeps the earlier, lower-index action.
        if (!m_keys.contains(key))
            m_keys.insert(key, AccessAction(i));
    }
}

int KeypadTable::keyOf(AccessAction a) const
{
    // Each action is inserted at most once, so the first match is its only key.
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it)
        if (it.value() == a)
            return it.key();
    return 0;
}
