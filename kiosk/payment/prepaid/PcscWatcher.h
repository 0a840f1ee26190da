#pragma once

#include "payment/prepaid/PcscLibrary.h"

#include <QByteArray>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QWaitCondition>

// Card states of a reader, in this order.
enum TCardState { csUnknown, csExclusive, csShared, csAvailable, csBadCard, csNoCard };

// "exclusive", "shared", "available", "bad card", "no card", "unknown".
QString cardStateWord(TCardState state);

// One reader's state as a status wait reported it, carried to the user-interface thread by
// value (the ATR at most 33 bytes: a longer length from the library is cut).
struct PcscReaderState
{
    QByteArray readerName;
    quint32 currentState = 0;
    quint32 eventState = 0;
    QByteArray atr;

    static PcscReaderState fromRecord(const SCARD_READERSTATE &record);
};
Q_DECLARE_METATYPE(PcscReaderState)

// State from the event bits: present (0x20) with exclusive (0x80), in use (0x100) or mute
// (0x200), else available; not present: empty (0x10) or no ATR gives no card, else unknown.
TCardState cardStateFromEvent(quint32 eventState, int atrLength);

// Each ATR byte as two upper-case hexadecimal digits and a blank ("3B 8F 80 ").
QString atrText(const QByteArray &atr);

// The status-wait loop both watcher threads run on their own context: 250 ms waits until
// told to terminate; a cancelled wait ends the loop; a wait that fails at once (anything but
// a time-out) is followed by a 250 ms pause, so a missing library, a stopped service or a
// vanished reader never spins a core. The pause ends early on termination.
class PcscWaitThread : public QThread
{
    Q_OBJECT
public:
    static constexpr DWORD kWaitMs = 250;

    ~PcscWaitThread() override;

    // Asks the loop to end (seen within one wait or at once during a pause).
    void Terminate();
    bool terminated() const;

protected:
    PcscWaitThread(const PcscLibrary *library, QByteArray readerName);
    void run() override;
    virtual void reportState(const SCARD_READERSTATE &record) = 0;

    const PcscLibrary *FPCSCRaw;
    SCARDCONTEXT FPCSCDeviceContext = 0;
    bool m_hasContext = false;

private:
    QByteArray m_readerName; // the record's name pointer points here
    mutable QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_terminate = false;
};

// Waits on pcsc-lite's pseudo-reader "\\?PnP?\Notification" and reports that the reader list
// changed.
class TReaderListThread final : public PcscWaitThread
{
    Q_OBJECT
public:
    static constexpr const char *kNotificationReader = "\\\\?PnP?\\Notification";
    explicit TReaderListThread(const PcscLibrary *library);

signals:
    void OnReaderListChanged(); // emitted on this thread; connect queued

protected:
    void reportState(const SCARD_READERSTATE &record) override;
};

class TReaderObject;

// Waits on one reader and reports each new state to its reader object.
class TCardStateThread final : public PcscWaitThread
{
    Q_OBJECT
public:
    TCardStateThread(TReaderObject *parentReader, const PcscLibrary *library);

signals:
    void stateReported(const PcscReaderState &state); // emitted on this thread

protected:
    void reportState(const SCARD_READERSTATE &record) override;
};

// One attached reader on the user-interface thread: its card-state thread, the last state it
// reported and the card state.
class TReaderObject final : public QObject
{
    Q_OBJECT
public:
    TReaderObject(const QString &readerName, const PcscLibrary *library, QObject *parent = nullptr);
    ~TReaderObject() override; // terminates the card-state thread and waits for it

    QString ReaderName() const { return FReaderName; }
    TCardState CardState() const { return FCardState; }
    PcscReaderState lastReportedState() const { return FSCardReaderState; }
    TCardStateThread *cardStateThread() const { return FCardStateThread; }

    // A reported state: takes the ATR when the state carries one and signals a new card state.
    void CardStateChanged(const PcscReaderState &state);

signals:
    void OnCardStateChanged(TReaderObject *sender);

private:
    QString FReaderName;
    TCardState FCardState = csUnknown;
    PcscReaderState FSCardReaderState;
    TCardStateThread *FCardStateThread = nullptr;
};
