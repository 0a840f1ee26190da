/*
 * Watches PC/SC readers from worker threads and carries what they see to the user-interface
 * thread. PcscWaitThread opens one context and loops on GetStatusChange for a single named reader;
 * each success feeds the new state back as the next current state and hands the record to
 * reportState. TReaderListThread waits on the plug-and-play pseudo-reader and only signals;
 * TCardStateThread copies the record into a PcscReaderState and emits it. TReaderObject owns one
 * such thread, receives its reports queued, stores them and maps the event bits to a TCardState,
 * signalling only when that state changes.
 */
#include "payment/prepaid/PcscWatcher.h"

#include <algorithm>

QString cardStateWord(TCardState state)
{
    // csUnknown falls through to the final return, as does any value outside the enumeration.
    switch (state) {
    case csExclusive: return QStringLiteral("exclusive");
    case csShared: return QStringLiteral("shared");
    case csAvailable: return QStringLiteral("available");
    case csBadCard: return QStringLiteral("bad card");
    case csNoCard: return QStringLiteral("no card");
    case csUnknown: break;
    }
    return QStringLiteral("unknown");
}

PcscReaderState PcscReaderState::fromRecord(const SCARD_READERSTATE &record)
{
    PcscReaderState s;
    // A record without a reader name gives an empty name instead of a read through null.
    s.readerName = record.szReader ? QByteArray(record.szReader) : QByteArray();
    s.currentState = static_cast<quint32>(record.dwCurrentState);
    s.eventState = static_cast<quint32>(record.dwEventState);
    // cbAtr is clamped to MAX_ATR_SIZE, so the copy never reads past rgbAtr; a reported length of
    // 40 copies 33 bytes.
    const auto length = std::min<DWORD>(record.cbAtr, MAX_ATR_SIZE);
    s.atr = QByteArray(reinterpret_cast<const char *>(record.rgbAtr), static_cast<int>(length));
    return s;
}

// The order of tests decides overlapping bits: present with both in-use and mute (0x320) gives
// csShared, present with mute alone (0x220) gives csBadCard; not present with an ATR but no empty
// bit gives csUnknown.
TCardState cardStateFromEvent(quint32 eventState, int atrLength)
{
    if (eventState & SCARD_STATE_PRESENT) {
        if (eventState & SCARD_STATE_EXCLUSIVE)
            return csExclusive;
        if (eventState & SCARD_STATE_INUSE)
            return csShared;
        if (eventState & SCARD_STATE_MUTE)
            return csBadCard;
        return csAvailable;
    }
    if ((eventState & SCARD_STATE_EMPTY) || atrLength == 0)
        return csNoCard;
    return csUnknown;
}

QString atrText(const QByteArray &atr)
{
    QString text;
    // The cast to quint8 stops bytes from 0x80 upwards from sign-extending, so byte 0x80 prints as
    // "80 "; the last byte is also followed by a blank.
    for (char b : atr)
        text += QStringLiteral("%1 ").arg(static_cast<quint8>(b), 2, 16, QLatin1Char('0')).toUpper();
    return text;
}

PcscWaitThread::PcscWaitThread(const PcscLibrary *library, QByteArray readerName)
    : FPCSCRaw(library)
    , m_readerName(std::move(readerName))
{
    // The context is opened as the thread object is built; when that fails, run still loops, each
    // wait fails and is followed by the pause.
    m_hasContext = FPCSCRaw->EstablishContext(SCARD_SCOPE_SYSTEM, &FPCSCDeviceContext) == SCARD_S_SUCCESS;
}

PcscWaitThread::~PcscWaitThread()
{
    // Terminate before wait, so the destructor blocks for at most one wait of kWaitMs.
    Terminate();
    wait();
}

void PcscWaitThread::Terminate()
{
    QMutexLocker lock(&m_mutex);
    m_terminate = true;
    // The flag is set and the wake sent under the mutex that run holds while it checks and pauses,
    // so a pause cannot miss a terminate.
    m_wake.wakeAll();
}

bool PcscWaitThread::terminated() const
{
    QMutexLocker lock(&m_mutex);
    return m_terminate;
}

void PcscWaitThread::run()
{
    SCARD_READERSTATE record{};
    record.szReader = m_readerName.constData();
    record.pvUserData = nullptr;
    // SCARD_STATE_UNAWARE makes the first wait return at once with the reader's present state, so
    // an initial state is always reported.
    record.dwCurrentState = SCARD_STATE_UNAWARE;
    record.dwEventState = 0;
    record.cbAtr = 0;
    while (!terminated()) {
        // Terminate does not interrupt this wait; the flag is seen when it returns, after at most
        // kWaitMs. A Cancel on this context ends it with SCARD_E_CANCELLED.
        const LONG rv = FPCSCRaw->GetStatusChange(FPCSCDeviceContext, kWaitMs, &record, 1);
        if (rv == SCARD_E_CANCELLED)
            break;
        if (rv == SCARD_E_TIMEOUT)
            continue;
        if (rv != SCARD_S_SUCCESS) {
            QMutexLocker lock(&m_mutex);
            if (!m_terminate)
                m_wake.wait(&m_mutex, kWaitMs);
            continue;
        }
        // The reported state becomes the known state, so the next wait blocks until something
        // differs; without it every wait would return at once.
        record.dwCurrentState = record.dwEventState;
        reportState(record);
    }
    if (m_hasContext) {
        FPCSCRaw->ReleaseContext(FPCSCDeviceContext);
        m_hasContext = false;
    }
}

TReaderListThread::TReaderListThread(const PcscLibrary *library)
    : PcscWaitThread(library, QByteArray(kNotificationReader))
{
}

void TReaderListThread::reportState(const SCARD_READERSTATE &)
{
    // The record's contents are not used; receivers read the reader list again themselves.
    emit OnReaderListChanged();
}

TCardStateThread::TCardStateThread(TReaderObject *parentReader, const PcscLibrary *library)
    : PcscWaitThread(library, parentReader->ReaderName().toLocal8Bit())
{
}

void TCardStateThread::reportState(const SCARD_READERSTATE &record)
{
    // The record is copied by value before the loop reuses it for the next wait.
    emit stateReported(PcscReaderState::fromRecord(record));
}

TReaderObject::TReaderObject(const QString &readerName, const PcscLibrary *library, QObject *parent)
    : QObject(parent)
    , FReaderName(readerName)
{
    // Registration lets the queued connection below carry PcscReaderState between threads.
    qRegisterMetaType<PcscReaderState>();
    FCardStateThread = new TCardStateThread(this, library);
    // Queued, so the stored state and CardStateChanged run on this object's thread; with `this` as
    // context the connection goes when the reader object is destroyed.
    connect(
        FCardStateThread, &TCardStateThread::stateReported, this,
        [this](const PcscReaderState &state) {
            FSCardReaderState = state;
            CardStateChanged(state);
        },
        Qt::QueuedConnection);
    // Started after the connection exists, so the first report, sent at once by the UNAWARE wait,
    // is not lost.
    FCardStateThread->start();
}

TReaderObject::~TReaderObject()
{
    // The thread is terminated and joined before deletion, because deleting a QThread that is
    // still running is not allowed.
    FCardStateThread->Terminate();
    FCardStateThread->wait();
    delete FCardStateThread;
}

void TReaderObject::CardStateChanged(const PcscReaderState &state)
{
    // Only a change of mapped state is signalled: two reports that both map to csShared emit once.
    const TCardState next = cardStateFromEvent(state.eventState, state.atr.size());
    if (next == FCardState)
        return;
    FCardState = next;
    emit OnCardStateChanged(this);
}
