#include "core/text/Message.h"

#include "core/runtime/Log.h"
#include "core/text/TfmMessage.h"

bool testMessageBoxAnswer(QMessageBox::StandardButton *answer)
{
    const QByteArray value = qgetenv("KIOSK_TEST_MSGBOX").trimmed().toLower();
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

namespace {
std::function<void(const QString &)> g_messageListener;
}

void setMessageListener(std::function<void(const QString &)> listener)
{
    g_messageListener = std::move(listener);
}

QString DunmoMsg(const QString &text, int style)
{
    SetErrorLog(text);
    if (g_messageListener)
        g_messageListener(text);
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    if (testMessageBoxAnswer(&answer)) {
        // Only the answers the dialog can give: a notice has nothing but OK.
        const bool ok = style != 1 || answer == QMessageBox::Ok || answer == QMessageBox::Yes;
        const QString result = ok ? QStringLiteral("mrOK") : QStringLiteral("mrCancel");
        SetErrorLog(QStringLiteral("DunmoMsg(test) style %1 -> %2").arg(style).arg(result));
        return result;
    }
    TfmMessage dialog;
    dialog.setTag(style);
    dialog.setMessage(text);
    switch (dialog.exec()) {
    case TfmMessage::mrOk: return QStringLiteral("mrOK");
    case TfmMessage::mrNo: return QStringLiteral("mrNO");
    default: return QStringLiteral("mrCancel");
    }
}

QMessageBox::StandardButton plainMessageBox(QMessageBox::Icon icon, const QString &title, const QString &text,
                                            QMessageBox::StandardButtons buttons, QWidget *parent)
{
    SetErrorLog(text);
    if (g_messageListener)
        g_messageListener(text);
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    if (testMessageBoxAnswer(&answer)) {
        if (!buttons.testFlag(answer)) {
            // The box could not have given that answer; take its first button instead.
            for (int bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
                if (buttons.testFlag(QMessageBox::StandardButton(bit))) {
                    answer = QMessageBox::StandardButton(bit);
                    break;
                }
            }
        }
        SetErrorLog(QStringLiteral("MessageBox(test) -> %1").arg(int(answer), 0, 16));
        return answer;
    }
    QMessageBox box(icon, title, text, buttons, parent);
    return QMessageBox::StandardButton(box.exec());
}
