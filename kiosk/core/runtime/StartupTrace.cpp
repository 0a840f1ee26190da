#include "core/runtime/StartupTrace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSet>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

std::FILE *traceFile()
{
    static std::FILE *const f = [] () -> std::FILE * {
        const QByteArray path = qgetenv("KIOSK_STARTUP_TRACE");
        return path.isEmpty() ? nullptr : std::fopen(path.constData(), "a");
    }();
    return f;
}

void writeMark(const QByteArray &label)
{
    std::FILE *f = traceFile();
    if (!f)
        return;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(f, "%.3f %s\n", double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6, label.constData());
    std::fflush(f);
}

class FirstPaints : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow()) {
            const QString name = watched->objectName();
            if (!m_seen.contains(name)) {
                m_seen.insert(name);
                // The window's own paint comes first; its children and the flush to the screen
                // follow in the same event. The mark is written when that event is done.
                QMetaObject::invokeMethod(
                    this, [label = "painted " + name.toUtf8()] { writeMark(label); }, Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    QSet<QString> m_seen;
};

} // namespace

void startupMark(const char *label)
{
    if (traceFile())
        writeMark(QByteArray(label));
}

void startupMarkFirstPaints()
{
    if (!traceFile() || !qApp)
        return;
    qApp->installEventFilter(new FirstPaints(qApp));
}
