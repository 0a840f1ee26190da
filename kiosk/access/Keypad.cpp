#include "access/Keypad.h"

#include "core/runtime/Log.h"
#include "core/settings/AccessSettings.h"

#include <QKeySequence>

int KeypadTable::keyOfName(const QString &name)
{
    if (name.trimmed().isEmpty())
        return 0;
    const QKeySequence seq = QKeySequence::fromString(name.trimmed(), QKeySequence::PortableText);
    if (seq.count() != 1 || seq[0].keyboardModifiers() != Qt::NoModifier)
        return 0;
    const int key = int(seq[0].key());
    return key == Qt::Key_unknown ? 0 : key;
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
        if (!m_keys.contains(key))
            m_keys.insert(key, AccessAction(i));
    }
}

int KeypadTable::keyOf(AccessAction a) const
{
    for (auto it = m_keys.cbegin(); it != m_keys.cend(); ++it)
        if (it.value() == a)
            return it.key();
    return 0;
}
