#include "ordering/MainWatchdogScreens.h"

#include "core/runtime/Log.h"
#include "core/store/OrderRecord.h"
#include "ordering/TfmMain.h"
#include "ordering/cart/TfmNumbering.h"
#include "ordering/setmenu/SetMenuFrame.h"

#include <QApplication>
#include <QLabel>

namespace {

const char *classOf(WatchdogScreen screen)
{
    switch (screen) {
    case WatchdogScreen::Main: return "TfmMain";
    case WatchdogScreen::SetMenuSelect: return "TfmSETMENU_SELECT";
    case WatchdogScreen::SetMenu321: return "TfmSETMENU3_2_1";
    case WatchdogScreen::None: break;
    }
    return nullptr;
}

QWidget *visibleWindowOf(WatchdogScreen screen)
{
    const char *name = classOf(screen);
    if (!name)
        return nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && qstrcmp(top->metaObject()->className(), name) == 0)
            return top;
    return nullptr;
}

} // namespace

WatchdogScreen MainWatchdogScreens::screenOfClass(const char *className)
{
    for (WatchdogScreen s : {WatchdogScreen::Main, WatchdogScreen::SetMenuSelect, WatchdogScreen::SetMenu321})
        if (qstrcmp(className, classOf(s)) == 0)
            return s;
    return WatchdogScreen::None;
}

WatchdogScreen MainWatchdogScreens::activeScreen() const
{
    // A modal dialog is the active form while it runs; otherwise the active window.
    QWidget *active = QApplication::activeModalWidget();
    if (!active)
        active = QApplication::activeWindow();
    if (!active) {
        // Without a window manager nothing may be marked active: the main window counts
        // when it is the only visible top-level window.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != fmMain())
                return WatchdogScreen::None;
        return fmMain() && fmMain()->isVisible() ? WatchdogScreen::Main : WatchdogScreen::None;
    }
    // the count pad of a cart line is part of the order screen: the idle reset counts on under it
    // (and closes it)
    if (auto *pad = qobject_cast<TfmNumbering *>(active->window()))
        for (const QObject *o = pad->parent(); o; o = o->parent())
            if (o == fmMain())
                return WatchdogScreen::Main;
    return screenOfClass(active->window()->metaObject()->className());
}

bool MainWatchdogScreens::mainWindowExists() const
{
    return fmMain() != nullptr;
}

qint64 MainWatchdogScreens::mainOrderTotal() const
{
    const TfmMain *main = fmMain();
    return main ? main->order().record().PAY_AMT : 0;
}

void MainWatchdogScreens::setCountdown(WatchdogScreen screen, bool visible, int seconds)
{
    QWidget *window = visibleWindowOf(screen);
    QLabel *label = nullptr;
    if (auto *main = qobject_cast<TfmMain *>(window))
        label = main->lTimeOut;
    else if (auto *dialog = qobject_cast<SetMenuFrame *>(window))
        label = dialog->lTimeOut;
    if (!label)
        return;
    label->setText(QString::number(seconds));
    label->setVisible(visible);
}

bool MainWatchdogScreens::postMainScreenCommand(WatchdogScreen target, int command)
{
    QWidget *window = visibleWindowOf(target);
    if (!window && target == WatchdogScreen::Main)
        window = fmMain();
    if (!window)
        return false;
    QCoreApplication::postEvent(window, new MainScreenCommandEvent(command));
    return true;
}

void MainWatchdogScreens::showPlainMessage(const QString &text)
{
    // The time-out found no set dialog to reset: a program's word for staff, in the log. A box
    // here would stand over the next customer's screen until someone touched it.
    SetErrorLog(QStringLiteral("inactivity reset: ") + text);
}
