/*
 * Shows the platform message boxes, or answers them at once when the test hook supplies a word.
 * Both entry points log the text and pass it to the message listener before anything else, so
 * tests see the text even though no box appears.
 */
#include "core/widgets/MessageBox.h"

#include "core/runtime/Log.h"
#include "core/text/Message.h"

#include <QTimer>

#include <algorithm>

bool testMessageBoxAnswer(QMessageBox::StandardButton *answer)
{
    // The word is compared in lower case only. Any other word, or none, means a real box is shown.
    const QByteArray value = testMessageBoxWord();
    if (value == "ok")
        *answer = QMessageBox::Ok;
    else if (value == "cancel")
        *answer = QMessageBox::Cancel;
    else if (value == "yes")
        *answer = QMessageBox::Yes;
    else if (value == "no")
        *answer = QMessageBox::No;
    else
        return false;
    return true;
}

QMessageBox::StandardButton plainMessageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons, QWidget *parent)
{
    SetErrorLog(text);
    tellMessageListener(text);
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    if (testMessageBoxAnswer(&answer)) {
        // This walks the button bits from lowest to highest and takes the first one the box
        // offers. For example, "ok" against Yes|No gives Yes. With no buttons at all, the test
        // word's answer is returned as it is.
        if (!buttons.testFlag(answer)) {
            // The box could not have given that answer; take its first button instead.
            for (int bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
                if (buttons.testFlag(QMessageBox::StandardButton(bit))) {
                    answer = QMessageBox::StandardButton(bit);
                    break;
                }
            }
        }
        // The answer is logged in hex, so Ok logs as "400".
        SetErrorLog(QStringLiteral("MessageBox(test) -> %1").arg(int(answer), 0, 16));
        return answer;
    }
    QMessageBox box(icon, title, text, buttons, parent);
    return QMessageBox::StandardButton(box.exec());
}

void selfClosingMessageBox(QMessageBox::Icon icon, const QString &title, const QString &text, int closeAfterMs,
                           const std::function<bool()> &over, int everyMs)
{
    SetErrorLog(text);
    tellMessageListener(text);
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    // In test mode the box closes at once and logs Ok, whatever the word was.
    if (testMessageBoxAnswer(&answer)) {
        SetErrorLog(QStringLiteral("MessageBox(test) -> %1").arg(int(QMessageBox::Ok), 0, 16));
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    bool closedByItself = false;
    // The timer has the box as its context, so it is cancelled when the box goes out of scope. A
    // negative delay closes the box on the next event loop pass.
    QTimer::singleShot(std::max(0, closeAfterMs), &box, [&box, &closedByItself] {
        closedByItself = true;
        box.done(QMessageBox::Ok);
    });
    QTimer ask;
    if (over) {
        // With the default everyMs of 0, `over` is asked every millisecond.
        ask.setInterval(std::max(1, everyMs));
        QObject::connect(&ask, &QTimer::timeout, &box, [&] {
            if (over()) {
                // The timer is stopped first so `over` is not asked again while the box finishes
                // closing.
                ask.stop();
                box.done(QMessageBox::Ok);
            }
        });
        ask.start();
    }
    box.exec();
    // Only the time limit logs here. A close by `over` or by a touch does not.
    if (closedByItself)
        SetErrorLog(QStringLiteral("message box closed by itself after %1 ms").arg(closeAfterMs));
}
