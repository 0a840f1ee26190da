#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

// Shows `text` in the message dialog TfmMessage after logging it.
// style 1: confirmation (OK, Cancel); style 2 (and any other): notice (OK).
// Returns "mrOK", "mrNO" or "mrCancel"; callers compare with "mrOK".
QString DunmoMsg(const QString &text, int style);

// The one way to show a plain platform message box (database failure at start-up, the exit
// dialog's questions). Logs the text and returns the button touched.
QMessageBox::StandardButton plainMessageBox(QMessageBox::Icon icon, const QString &title,
                                            const QString &text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                            QWidget *parent = nullptr);

// Test hook: when KIOSK_TEST_MSGBOX is set ("OK", "Cancel", "Yes" or "No"), every message
// box logs its text and returns that answer at once without showing anything.
// False when the variable is not set (or holds another word).
bool testMessageBoxAnswer(QMessageBox::StandardButton *answer);

// Told the text of every message box (DunmoMsg, plainMessageBox) before it shows, the test
// hook's boxes included: the barrier-free mode speaks them. Empty: nobody listens.
void setMessageListener(std::function<void(const QString &)> listener);
