#pragma once

#include <QByteArray>
#include <QList>
#include <functional>

// Helpers around one call into a network client.
namespace clientcall {

constexpr char FS = 0x1C;
constexpr char STX = 0x02;
constexpr char ETX = 0x03;

// Sleeps `msecs` in a local event loop, so pending window messages, timers and sockets run.
void letPendingMessagesRun(int msecs);

// Runs `call` on a worker thread and waits for it in a local event loop; returns its result.
int runOnWorker(const std::function<int()> &call);

// An answer buffer read up to its first zero byte, never beyond `size` bytes.
QByteArray readAnswer(const char *buffer, int size);

// Split at every FS: an empty text gives no items, an FS at the end a last, empty item.
QList<QByteArray> splitFs(const QByteArray &text);

} // namespace clientcall
