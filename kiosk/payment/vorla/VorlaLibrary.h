#pragma once

#include "payment/vorla/VorlaNfcApi.h"

#include <QEvent>
#include <QString>
#include <functional>

class QObject;

// The Vorla library of the program folder (vorlaLibraryPath(), by absolute path only, never
// from the current folder). Once loaded it stays loaded for the program's life.
class VorlaLibrary
{
public:
    // Loads the library of the current program folder; false when it cannot be loaded.
    static VorlaLibrary *load(QString *error);

    // An export by name, null when the library lacks it.
    void *symbol(const char *name) const;
    // GetVorlaData's answer copied at once (at most 4,096 bytes, CP949); false when the export
    // is missing or it answered nothing.
    bool value(const char *key, QString *value) const;

private:
    explicit VorlaLibrary(void *handle)
        : m_handle(handle)
    {
    }
    void *m_handle;
};

// An answer of the library's run, delivered on the user-interface thread.
class VorlaAnswerEvent : public QEvent
{
public:
    static QEvent::Type kind();
    VorlaAnswerEvent(int code, bool afterEnd)
        : QEvent(kind())
        , code(code)
        , afterEnd(afterEnd)
    {
    }
    const int code;
    // Called back after the receiver asked the library to end the run (endAsked): the answer
    // to that end, whenever a busy machine gets round to it.
    const bool afterEnd;
};

// Where a run's answers go: the library calls vorlaAnswer(context, code) from any thread;
// the answer is posted to the registered receiver. Once it is gone the answer goes to the `late`
// it left (run on the user-interface thread), or is logged and dropped.
namespace vorlabridge {
void *registerReceiver(QObject *receiver);
void unregisterReceiver(void *context, std::function<void(int code)> late = {});
// The receiver is about to ask the library to end the run: answers called back from now on
// are marked as the end's.
void endAsked(void *context);
extern "C" void vorlaAnswer(void *context, int code);
} // namespace vorlabridge
