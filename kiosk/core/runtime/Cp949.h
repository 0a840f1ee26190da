#pragma once

#include <QByteArray>
#include <QString>

// Korean ANSI code page used by every device, local server, card network and the bridge.
namespace cp949 {

QByteArray encode(const QString &text);
QString decode(const QByteArray &bytes);

// True when the bytes form valid UTF-8 (plain ASCII included).
bool isValidUtf8(const QByteArray &bytes);

} // namespace cp949
