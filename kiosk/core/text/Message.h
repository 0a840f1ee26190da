#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// Shows `text` in the message dialog TfmMessage after logging it.
// style 1: confirmation (OK, Cancel); style 2 (and any other): notice (OK).
// Returns "mrOK", "mrNO" or "mrCancel"; callers compare with "mrOK".
QString DunmoMsg(const QString &text, int style);

// Shows `text` in a plain information box with an OK button after logging it (the platform's
// message box, for layers that have no screens of their own).
void plainNotice(const QString &title, const QString &text);

// Test hook: when KIOSK_TEST_MSGBOX is set ("OK", "Cancel", "Yes" or "No"), every message
// box logs its text and returns that answer at once without showing anything. The word in
// lower case; empty when the variable is not set (or holds another word).
QByteArray testMessageBoxWord();

// The dialogs themselves are screens: the screens hand them in once at start
// (installScreenServices, core/widgets/ScreenServices.h). Without them a message is logged
// and answered "mrCancel".
struct MessageScreens
{
    std::function<QString(const QString &text, int style)> dunmo;          // DunmoMsg's dialog
    std::function<void(const QString &title, const QString &text)> notice; // plainNotice's box
};
void setMessageScreens(MessageScreens screens);

// While an outlet is set, a notice (DunmoMsg in style 2, plainNotice) shows no box: after the log
// its text goes to the outlet, which says it where a pass that runs unattended (the start-up)
// puts its words, and DunmoMsg answers "mrOK". A question (style 1) is a box still. Empty: none.
// Returns the outlet it replaces, for a pass that sets one of its own to put back.
std::function<void(const QString &)> setNoticeOutlet(std::function<void(const QString &)> outlet);

// Runs `show` (a payment dialog shown modally) with the notices told meanwhile kept in place of
// any outlet set: the dialog says them on its own line, and they outlive it for the screen under
// it. Gives them back in order, each on one line (a box's line breaks read as spaces); the
// outlet set before is back once `show` returns.
QStringList noticesWhile(const std::function<void()> &show);

// Told the text of every message box (DunmoMsg, plainNotice, plainMessageBox) before it shows,
// the test hook's boxes included: the barrier-free mode speaks them. Empty: nobody listens.
void setMessageListener(std::function<void(const QString &)> listener);
// The listener's call, for the message boxes built on core's widgets.
void tellMessageListener(const QString &text);
