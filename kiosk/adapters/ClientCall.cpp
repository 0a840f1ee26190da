/*
 * Helpers for one network-client call: the call runs on a worker thread while a local event loop
 * keeps the window responsive, and its answer is read up to the first zero byte and split at field
 * separators.
 */
#include "adapters/ClientCall.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <cstring>
#include <memory>

namespace clientcall {

void letPendingMessagesRun(int msecs)
{
    QEventLoop loop;
    QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
    loop.exec();
}

int runOnWorker(const std::function<int()> &call)
{
    int result = 0;
    std::unique_ptr<QThread> worker(QThread::create([&result, &call] { result = call(); }));
    QEventLoop loop;
    // Queued, so a thread that finishes before loop.exec() still quits the loop once the loop
    // runs.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    loop.exec();
    worker->wait(); // finished was emitted: only the thread's own exit remains
    return result;
}

QByteArray readAnswer(const char *buffer, int size)
{
    const void *nul = std::memchr(buffer, 0, size_t(size));
    const int n = nul ? int(static_cast<const char *>(nul) - buffer) : size;
    return QByteArray(buffer, n);
}

QList<QByteArray> splitFs(const QByteArray &text)
{
    // Without this check, QByteArray::split on an empty text would give one empty item.
    if (text.isEmpty())
        return {};
    return text.split(FS);
}

} // namespace clientcall
