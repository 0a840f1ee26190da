/*
 * Routes every user-facing message. Each text is logged and passed to the optional listener. It is
 * then sent to the notice outlet, answered by the test hook, or shown in the installed dialog, in
 * that order of preference. The screens, listener and outlet are process-wide. noticesWhile swaps
 * in its own collecting outlet and puts the previous one back through a scope guard when show
 * returns or throws.
 */
#include "core/text/Message.h"

#include "core/runtime/Log.h"

#include <QScopeGuard>
#include <utility>

namespace {
// A function-local static is created on first use, so setMessageScreens works whatever the order
// of static initialisation.
MessageScreens &messageScreens()
{
    static MessageScreens screens;
    return screens;
}
} // namespace

void setMessageScreens(MessageScreens screens)
{
    messageScreens() = std::move(screens);
}

QByteArray testMessageBoxWord()
{
    const QByteArray value = qgetenv("KIOSK_TEST_MSGBOX").trimmed().toLower();
    if (value == "ok" || value == "cancel" || value == "yes" || value == "no")
        return value;
    return {};
}

namespace {
std::function<void(const QString &)> g_messageListener;
std::function<void(const QString &)> g_noticeOutlet;
} // namespace

std::function<void(const QString &)> setNoticeOutlet(std::function<void(const QString &)> outlet)
{
    // std::exchange hands back the previous outlet, so a pass can restore it and nested passes
    // stack correctly.
    return std::exchange(g_noticeOutlet, std::move(outlet));
}

QStringList noticesWhile(const std::function<void()> &show)
{
    QStringList told;
    // Box texts use '\r' between lines. Each text becomes one line of single spaces, and texts
    // that end up blank are not kept.
    const std::function<void(const QString &)> before = setNoticeOutlet([&told](const QString &text) {
        if (const QString words = QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')).simplified();
            !words.isEmpty())
            told << words;
    });
    const auto putBack = qScopeGuard([&] { setNoticeOutlet(before); });
    show();
    return told;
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
    // A question (style 1) never takes the outlet path, because it needs a real OK or Cancel
    // answer.
    if (style != 1 && g_noticeOutlet) {
        g_noticeOutlet(text);
        return QStringLiteral("mrOK");
    }
    const QByteArray answer = testMessageBoxWord();
    if (!answer.isEmpty()) {
        // Only the answers the dialog can give: a notice has nothing but OK.
        const bool ok = style != 1 || answer == "ok" || answer == "yes";
        const QString result = ok ? QStringLiteral("mrOK") : QStringLiteral("mrCancel");
        SetErrorLog(QStringLiteral("DunmoMsg(test) style %1 -> %2").arg(style).arg(result));
        return result;
    }
    // Without an installed dialog the answer is mrCancel, so a confirmation counts as declined.
    if (!messageScreens().dunmo) {
        SetErrorLog(QStringLiteral("DunmoMsg: no message dialog in this program"));
        return QStringLiteral("mrCancel");
    }
    return messageScreens().dunmo(text, style);
}

void plainNotice(const QString &title, const QString &text)
{
    // Only one branch runs, so a text is never logged twice. In the middle branch the notice
    // screen does its own logging and telling.
    if (g_noticeOutlet) {
        SetErrorLog(text);
        tellMessageListener(text);
        g_noticeOutlet(text);
    } else if (messageScreens().notice) {
        messageScreens().notice(title, text); // logs the text itself and tells the listener
    } else {
        SetErrorLog(text);
        tellMessageListener(text);
    }
}

void tellMessageListener(const QString &text)
{
    if (g_messageListener)
        g_messageListener(text);
}
