/*
 * Loads the Vorla library once per absolute path, reads its answer values, and carries the answers
 * the library calls back from its own threads to Qt objects. A receiver is registered under a
 * numeric context that is handed to the library. vorlaAnswer looks that context up under one lock
 * and posts a VorlaAnswerEvent to the receiver. After unregisterReceiver, answers go to the late
 * handler left behind until code 1000, or are logged and dropped.
 */
#include "payment/vorla/VorlaLibrary.h"

#include "core/runtime/Cp949.h"
#include "core/runtime/Log.h"
#include "core/settings/VorlaEnv.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <cstring>

#include <dlfcn.h>

namespace {
constexpr size_t kMaxAnswerBytes = 4096;

QMutex g_receiversLock;
QHash<quintptr, QObject *> g_receivers;
QHash<quintptr, std::function<void(int)>> g_late;
QSet<quintptr> g_endAsked; // receivers that asked the library to end their run
// Contexts are numbers, not pointers, so an answer for a retired context finds nothing; counting
// from 1 keeps every context non-null.
quintptr g_nextContext = 1;
} // namespace

VorlaLibrary *VorlaLibrary::load(QString *error)
{
    // Never emptied: a second load of the same path returns the same object, and the handle is
    // never closed.
    static QHash<QString, VorlaLibrary *> loaded;
    const QString path = QFileInfo(vorlaLibraryPath()).absoluteFilePath();
    if (VorlaLibrary *lib = loaded.value(path))
        return lib;
    // RTLD_NOW makes an unresolved symbol fail here, with dlerror's text, rather than at a later
    // call.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        *error = QString::fromLocal8Bit(dlerror());
        return nullptr;
    }
    auto *lib = new VorlaLibrary(handle);
    loaded.insert(path, lib);
    return lib;
}

void *VorlaLibrary::symbol(const char *name) const
{
    return dlsym(m_handle, name);
}

bool VorlaLibrary::value(const char *key, QString *value) const
{
    auto get = reinterpret_cast<GetVorlaDataFn>(symbol("GetVorlaData"));
    if (!get)
        return false;
    const char *answer = get(key);
    if (!answer)
        return false;
    // The text is the library's; it is copied before anything else calls in.
    *value = cp949::decode(QByteArray(answer, int(strnlen(answer, kMaxAnswerBytes))));
    return true;
}

QEvent::Type VorlaAnswerEvent::kind()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

namespace vorlabridge {

void *registerReceiver(QObject *receiver)
{
    QMutexLocker lock(&g_receiversLock);
    const quintptr context = g_nextContext++;
    g_receivers.insert(context, receiver);
    return reinterpret_cast<void *>(context);
}

void endAsked(void *context)
{
    QMutexLocker lock(&g_receiversLock);
    g_endAsked.insert(reinterpret_cast<quintptr>(context));
}

void unregisterReceiver(void *context, std::function<void(int code)> late)
{
    QMutexLocker lock(&g_receiversLock);
    g_receivers.remove(reinterpret_cast<quintptr>(context));
    g_endAsked.remove(reinterpret_cast<quintptr>(context));
    if (late)
        g_late.insert(reinterpret_cast<quintptr>(context), std::move(late));
}

extern "C" void vorlaAnswer(void *context, int code)
{
    QMutexLocker lock(&g_receiversLock);
    QObject *receiver = g_receivers.value(reinterpret_cast<quintptr>(context));
    if (!receiver) {
        const auto late = g_late.constFind(reinterpret_cast<quintptr>(context));
        if (late == g_late.constEnd() || !QCoreApplication::instance()) {
            SetErrorLog(QStringLiteral("VORLA: answer %1 after the dialog closed, dropped").arg(code));
            return;
        }
        SetErrorLog(QStringLiteral("VORLA: answer %1 after the dialog closed, noted for staff").arg(code));
        // Queued on the application object, so the handler runs on that object's thread; the entry
        // stays for further answers until code 1000.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [note = *late, code] { note(code); }, Qt::QueuedConnection);
        if (code == 1000) // the run's end: nothing of it comes after
            g_late.remove(reinterpret_cast<quintptr>(context));
        return;
    }
    // Posting under the lock means unregisterReceiver cannot remove the receiver between the
    // lookup and the post.
    QCoreApplication::postEvent(receiver,
                                new VorlaAnswerEvent(code, g_endAsked.contains(reinterpret_cast<quintptr>(context))));
}

} // namespace vorlabridge
