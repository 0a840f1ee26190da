#pragma once

#include <QString>

// Appends "YYYY-MM-DD HH:NN:SS text" (CP949, CR LF) to log/K_ErrLogYYYYMMDD.txt under the
// program folder. Without the "log" folder nothing is written; the folder is never created.
// Safe to call from any thread; a file that cannot be opened is skipped silently.
// Texts from peers may hold line breaks and control bytes: they are written as escapes
// (visibleControls), so no text can forge a line or hide itself.
void SetErrorLog(const QString &text);

// CR and LF as "\r" and "\n", other control characters but tab as "\xNN".
QString visibleControls(const QString &text);

// One masking helper for card numbers, track data and identity numbers: every character
// but the last four becomes '*'. Texts of four characters or fewer are fully masked.
QString maskSensitive(const QString &value);
QByteArray maskSensitive(const QByteArray &value);
