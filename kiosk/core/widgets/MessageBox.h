#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

// The one way to show a plain platform message box (database failure at start-up, the exit
// dialog's questions). Logs the text and returns the button touched.
QMessageBox::StandardButton plainMessageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                            QWidget *parent = nullptr);

// A notice with OK that closes itself after `closeAfterMs` when no one touches it: a box that
// ends the program must not hold it when no one is there to read it. With `over`, asked every
// `everyMs` while the box is up, it also closes as soon as that says what it told is over.
void selfClosingMessageBox(QMessageBox::Icon icon, const QString &title, const QString &text, int closeAfterMs,
                           const std::function<bool()> &over = {}, int everyMs = 0);

// Test hook: when KIOSK_TEST_MSGBOX is set ("OK", "Cancel", "Yes" or "No"), every message
// box logs its text and returns that answer at once without showing anything.
// False when the variable is not set (or holds another word).
bool testMessageBoxAnswer(QMessageBox::StandardButton *answer);
