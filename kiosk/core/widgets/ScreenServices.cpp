/*
 * Connects the screens to the layers below by handing them callables: a message dialog, a plain
 * notice and the front-window lookup that cash replies use. It also provides an optional filter
 * for the whole application that writes a start-up trace mark the first time each top-level window
 * paints.
 */
#include "core/widgets/ScreenServices.h"

#include "core/devices/CashReplyRegistry.h"
#include "core/runtime/StartupTrace.h"
#include "core/text/Message.h"
#include "core/widgets/TfmMessage.h"
#include "core/widgets/MessageBox.h"
#include "core/widgets/ScreenWidgets.h"

#include <QApplication>
#include <QEvent>
#include <QSet>
#include <QWidget>

void installScreenServices()
{
    MessageScreens screens;
    screens.dunmo = [](const QString &text, int style) {
        TfmMessage dialog;
        // in the language of the window it stands over: a staff screen's is the store's
        QWidget *over = QApplication::activeModalWidget();
        dialog.setLanguage(windowLanguage(over ? over : QApplication::activeWindow()));
        dialog.setTag(style);
        dialog.setMessage(text);
        // The dialog's result comes back as text. Every result except Ok and No, including a
        // close, becomes "mrCancel".
        switch (dialog.exec()) {
        case TfmMessage::mrOk: return QStringLiteral("mrOK");
        case TfmMessage::mrNo: return QStringLiteral("mrNO");
        default: return QStringLiteral("mrCancel");
        }
    };
    screens.notice = [](const QString &title, const QString &text) {
        plainMessageBox(QMessageBox::Information, title, text);
    };
    setMessageScreens(std::move(screens));
    CashReplyRegistry::setWindowLookup({[] { return QApplication::activeWindow(); },
                                        [](QWidget *window) {
                                            // The window is named by its object name, or by its
                                            // class name when that is empty.
                                            return window->objectName().isEmpty()
                                                       ? QString::fromLatin1(window->metaObject()->className())
                                                       : window->objectName();
                                        }});
}

namespace {

class FirstPaints : public QObject
{
public:
    using QObject::QObject;

protected:
    // The filter sees every event of every object and only watches Paint on top-level widgets. It
    // never consumes an event.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow()) {
            const QString name = watched->objectName();
            // Windows are told apart by object name, so windows that share a name, an empty name
            // among them, give one mark in all.
            if (!m_seen.contains(name)) {
                m_seen.insert(name);
                // The window's own paint comes first; its children and the flush to the screen
                // follow in the same event. The mark is written when that event is done.
                QMetaObject::invokeMethod(
                    this, [label = "painted " + name.toUtf8()] { startupMark(label.constData()); },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    QSet<QString> m_seen;
};

} // namespace

void startupMarkFirstPaints()
{
    if (!startupTraceOn() || !qApp)
        return;
    // qApp owns the filter, and it stays installed for the rest of the run. It is installed only
    // when the start-up trace is on.
    qApp->installEventFilter(new FirstPaints(qApp));
}
