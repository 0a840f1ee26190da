#pragma once

#include <QMessageBox>
#include <QString>

// The one way to show a plain platform message box (database failure at start-up, the exit
// dialog's questions). Logs the text and returns the button touched.
QMessageBox::StandardButton plainMessageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                            QWidget *parent = nullptr);

// Test hook: when KIOSK_TEST_MSGBOX is set ("OK", "Cancel", "Yes" or "No"), every message
// box logs its text and returns that answer at once without showing anything.
// False when the variable is not set (or holds another word).
bool testMessageBoxAnswer(QMessageBox::StandardButton *answer);
