/*
 * Runs one exchange between the caller and the daemon as a small state machine, driven by Run's
 * loop over queued steps, timers and window messages. OnInitDialog starts the daemon program,
 * reads its window number from the registry, probes the daemon's mutex, maps the shared block and
 * checks the request before queuing step 0. In state 3 the request goes into the block; state 4
 * waits for the daemon to accept, state 5 for its answer, and state 6 acknowledges it. Every
 * failure goes through ErrorAnswer, which builds an error frame and ends the loop. RunExchange
 * lets one exchange run at a time and copies the answer out with a NUL.
 */
#include "TransDlg.h"

#include "Frames.h"

#include <algorithm>
#include <cstring>

namespace tavrin {

namespace {

// DEL and control bytes are shown as '?' so that block bytes can be logged as text.
char Printable(std::uint8_t c)
{
    return c < 0x20 || c == 0x7F ? '?' : char(c);
}

bool IsDigit(std::uint8_t c)
{
    return c >= '0' && c <= '9';
}

} // namespace

const char *GetModuleVersion()
{
    return TAVRINLINK_VERSION;
}

// Both areas are kAreaSize bytes and are wiped at once, so unused bytes never hold an earlier
// exchange's data.
CTransDlg::CTransDlg(const ExchangeParts &parts)
    : m_parts(parts)
    , m_request(kAreaSize)
    , m_answer(kAreaSize)
{
    Wipe(m_request.data(), m_request.size());
    Wipe(m_answer.data(), m_answer.size());
}

CTransDlg::~CTransDlg()
{
    StopTimer();
    if (m_mappingOpen) {
        // The shared block is wiped before it is unmapped, so the daemon's copy of the frames is
        // cleared too.
        Wipe(m_block, kBlockSize);
        m_parts.channel.CloseBlock();
        m_block = nullptr;
    }
    Wipe(m_request.data(), m_request.size());
    Wipe(m_answer.data(), m_answer.size());
}

void CTransDlg::SetRequest(const std::uint8_t *request, std::size_t length)
{
    // A null request counts as empty, and a longer one is cut to kAreaSize.
    length = request ? std::min(length, kAreaSize) : 0;
    if (length)
        std::memcpy(m_request.data(), request, length);
    m_requestLength = std::int32_t(length);
}

// The overall deadline is set before OnInitDialog runs and covers the whole exchange, whether or
// not the step timer is running.
void CTransDlg::Run(int kind)
{
    m_kind = kind;
    m_overallDeadline = m_parts.clock.monotonicMs() + m_parts.overallLimitMs;
    OnInitDialog();
    // The message loop: our own steps first, then the daemon's messages until the timer.
    while (!m_ended) {
        if (!m_pendingSteps.empty()) {
            const std::int64_t wParam = m_pendingSteps.front();
            m_pendingSteps.pop_front();
            OnExchangeStep(wParam);
            continue;
        }
        const std::int64_t now = m_parts.clock.monotonicMs();
        // The step timer counts only while running, but the overall deadline always does.
        if (now >= m_overallDeadline || (m_timerRunning && now >= m_timerDeadline)) {
            OnTimeout();
            continue;
        }
        // The loop sleeps until the earlier of the two deadlines, so a timeout is noticed even
        // when no message comes.
        std::int64_t wait = m_overallDeadline - now;
        if (m_timerRunning)
            wait = std::min(wait, m_timerDeadline - now);
        const auto message = m_parts.channel.Receive(wait);
        // An empty receive just loops again, and the deadline checks above then decide whether to
        // time out.
        if (!message)
            continue;
        switch (message->message) {
        case WM_DAEMON_TO_DLL:
        case WM_DAEMON_TO_DLL_2: OnDaemonReply(message->wParam); break;
        case WM_DAEMON_BUSY: OnDaemonBusy(); break;
        default: break;
        }
    }
    StopTimer();
}

void CTransDlg::OnInitDialog()
{
    // The launch result is ignored; a daemon that did not start shows up as a missing key, value
    // or mutex below.
    m_parts.launcher.LaunchProgram(kDaemonProgram, "", 3000);

    if (!m_parts.store.KeyExists(m_keyPath))
        return ErrorAnswer(1);
    const auto handle = m_parts.store.ReadValue(m_keyPath, "hDaemon", 31);
    if (!handle)
        return ErrorAnswer(1);
    long window = 0;
    // Leading digits only: "12345x" gives 12345 and an empty value gives 0. Parsing stops before
    // the number could pass 0x7FFFFFFF.
    for (char c : *handle) {
        if (!IsDigit(std::uint8_t(c)) || window > 0x7FFFFFFF / 10)
            break;
        window = window * 10 + (c - '0');
    }
    m_daemonWindow = window;

    switch (m_parts.channel.ProbeMutex()) {
    case MutexState::Missing:
        m_state = 1;
        // Before the error answer, the daemon window is told about the failure: step 0 in state 1
        // posts WM_DLL_ERROR.
        OnExchangeStep(0);
        return ErrorAnswer(3);
    case MutexState::Denied: return ErrorAnswer(2);
    case MutexState::Live: m_mutexOpen = true; break;
    }

    m_block = m_parts.channel.OpenBlock();
    if (!m_block) {
        m_state = 2;
        OnExchangeStep(0);
        return ErrorAnswer(4);
    }
    m_mappingOpen = true;
    // Filling the block with spaces lets OnDaemonReply read a blank first answer byte as "the
    // daemon wrote nothing".
    std::memset(m_block, ' ', kBlockSize);

    // The check runs on a copy that is wiped at once, so the request is held in one more place
    // only briefly.
    std::vector<std::uint8_t> copy(m_request.begin(), m_request.begin() + m_requestLength);
    const int passed = CheckCashReceiptRequest(copy.data(), copy.size());
    Wipe(copy.data(), copy.size());
    if (!passed)
        return ErrorAnswer(8);

    m_state = 3;
    // Step 0 is queued rather than run here, so Run takes it first, before waiting for any
    // message.
    m_pendingSteps.push_back(0);
}

void CTransDlg::OnExchangeStep(std::int64_t wParam)
{
    switch (m_state) {
    case 1:
    case 2:
        m_parts.log.WriteLog("DLL->DAEMON](%d) ERROR_MUTEX OR ERROR_MAPVIEW", 254);
        m_state = 0;
        Post(WM_DLL_ERROR, 0);
        break;
    case 3: {
        // Block layout: byte 0 is 'Q' for a request, byte 1 the kind ('B' for kind 1, 'A'
        // otherwise), bytes 2..15 the 14-character time stamp, and the request starts at offset
        // 16.
        const char kindLetter = m_kind == 1 ? 'B' : 'A';
        const std::string stamp = Stamp14(m_parts.clock.localTime());
        m_block[0] = 'Q';
        m_block[1] = std::uint8_t(kindLetter);
        std::memcpy(m_block + 2, stamp.data(), 14);
        m_parts.log.WriteLog("DLL->DAEMON](%d)[%c][%c][%s]", 235, 'Q', kindLetter, stamp.c_str());
        m_state = 4;
        // The request is copied before the message is posted, so the daemon finds it complete when
        // it reacts.
        std::memcpy(m_block + kBlockRequestOffset, m_request.data(), std::size_t(m_requestLength));
        StartTimer(kAcceptWaitMs);
        Post(WM_DLL_TO_DAEMON, 12345);
        break;
    }
    case 6:
        m_parts.log.WriteLog("DLL->DAEMON](%d)DAEMON_TO_DLL_S [%d]", 246, int(wParam));
        m_state = 0;
        Post(WM_DLL_TO_DAEMON_S, wParam);
        // A wParam of 9999 leaves the loop running here. The caller follows it at once with
        // ErrorAnswer, which ends the loop.
        if (wParam != 9999)
            m_ended = true;
        break;
    default: break;
    }
}

void CTransDlg::OnDaemonReply(std::int64_t wParam)
{
    if (m_state == 4) {
        m_parts.log.WriteLog("DAEMON->DLL](%d)DLL_TO_DAEMON_S [%d]", 267, int(wParam));
        // In state 4 only 1111 (accepted) and 9999 (refused) act. Any other value is logged and
        // ignored while the accept timer keeps running.
        if (wParam == 1111) {
            StopTimer();
            m_state = 5;
            StartTimer(kAnswerWaitMs);
        } else if (wParam == 9999) {
            StopTimer();
            ErrorAnswer(6);
        }
        return;
    }
    // A reply in any state other than 4 or 5 only stops the step timer; the overall deadline still
    // ends the exchange.
    if (m_state != 5) {
        StopTimer();
        return;
    }

    StopTimer();
    m_state = 6;
    m_parts.log.WriteLog("DAEMON->DLL](%d)[%c][%c][%s]", 287, Printable(m_block[0]), Printable(m_block[1]),
                         BlockStamp().c_str());
    const std::uint8_t *frame = m_block + kBlockAnswerOffset;
    // The four length digits at bytes 1..4 are checked before use, so a blank or garbled frame
    // gives length 0 and is refused.
    const bool lengthIsNumber = IsDigit(frame[1]) && IsDigit(frame[2]) && IsDigit(frame[3]) && IsDigit(frame[4]);
    // The five bytes of STX and the length field are added: "0123" gives 128 bytes. The largest
    // length accepted is "2042", because 2047 bytes plus a NUL fill the caller's 2048-byte buffer.
    const std::size_t length =
        lengthIsNumber
            ? std::size_t((frame[1] - '0') * 1000 + (frame[2] - '0') * 100 + (frame[3] - '0') * 10 + (frame[4] - '0'))
                  + 5
            : 0;
    // The caller's buffer takes the frame and a terminating NUL; anything else is refused.
    if (m_block[0] != 'S' || frame[0] == ' ' || !lengthIsNumber || length + 1 > kCallerAnswerSize) {
        OnExchangeStep(9999);
        return ErrorAnswer(7);
    }
    std::memcpy(m_answer.data(), frame, length);
    m_answerLength = std::int32_t(length);
    // The registry write decides the result. If it fails, the copied answer is replaced by error
    // answer 9 and the daemon gets no acknowledgement.
    if (SetRegistryText(m_keyPath, "hDll", "10604"))
        OnExchangeStep(1111);
    else
        ErrorAnswer(9);
}

void CTransDlg::OnDaemonBusy()
{
    // A busy notice restarts the step timer with the answer wait, giving the daemon another full
    // period each time.
    StartTimer(kAnswerWaitMs);
}

void CTransDlg::OnTimeout()
{
    // State 5 is read before StopTimer, which ErrorAnswer also calls. It means the daemon had
    // accepted, so the outcome with the network is unknown.
    const bool accepted = m_state == 5;
    StopTimer();
    if (accepted) {
        // The daemon may have been approved by the network: staff must look it up and cancel.
        m_parts.log.WriteLog("DLL](%d) TIMEOUT AFTER ACCEPT - APPROVAL UNKNOWN, CHECK AND CANCEL [%s]", 296,
                             IdentifyingFields(m_request.data(), std::size_t(m_requestLength)).c_str());
    }
    ErrorAnswer(5);
}

void CTransDlg::ErrorAnswer(int code)
{
    m_state = 0;
    StopTimer();
    // The area is wiped first, so no part of a daemon answer copied earlier stays behind the
    // shorter error frame.
    Wipe(m_answer.data(), m_answer.size());
    m_answerLength = 0;
    m_answerLength =
        std::int32_t(BuildErrorAnswer(code, m_request.data(), std::size_t(m_requestLength), m_answer.data()));
    m_ended = true;
}

int CTransDlg::SetRegistryText(const std::string &keyPath, const std::string &name, const std::string &text)
{
    switch (m_parts.store.WriteValue(keyPath, name, text)) {
    case Store::WriteResult::KeyFailed:
        m_parts.log.WriteLog("DLL](%d) SetRegStr Exception - RegOpenKeyEx(%s\\%s)", 504, "HKEY_CURRENT_USER",
                             keyPath.c_str());
        return 0;
    case Store::WriteResult::ValueFailed:
        m_parts.log.WriteLog("DLL](%d) SetRegStr Exception - RegSetValueEx(%s\\%s\\%s)", 511, "HKEY_CURRENT_USER",
                             keyPath.c_str(), name.c_str());
        return 0;
    case Store::WriteResult::Written: break;
    }
    return 1;
}

void CTransDlg::StartTimer(std::int64_t ms)
{
    m_timerRunning = true;
    m_timerDeadline = m_parts.clock.monotonicMs() + ms;
}

void CTransDlg::Post(std::uint32_t message, std::int64_t wParam)
{
    // The message carries this side's own window, so the daemon knows where to send its replies.
    m_parts.channel.Post(m_daemonWindow, {message, wParam, m_parts.channel.OwnWindow()});
}

std::string CTransDlg::BlockStamp() const
{
    std::string stamp(14, ' ');
    for (std::size_t i = 0; i < 14; ++i)
        stamp[i] = Printable(m_block[2 + i]);
    return stamp;
}

std::int32_t RunExchange(const ExchangeParts &parts, std::atomic<bool> &busy, const char *request, std::int32_t length,
                         char *answer, int kind)
{
    parts.log.WriteLog("============ VER %s  ============", GetModuleVersion());
    if (!answer)
        return 0;
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(request);
    // exchange returns the previous value, so exactly one caller sees false and owns the flag.
    // Release clears the flag only for that owner, so a refused call never frees another
    // exchange's flag.
    const bool otherRunning = busy.exchange(true);
    struct Release
    {
        std::atomic<bool> *flag;
        ~Release()
        {
            if (flag)
                flag->store(false);
        }
    } release{otherRunning ? nullptr : &busy};

    // The answer is cut to 2047 bytes so that the NUL always fits in the caller's 2048-byte
    // buffer.
    auto handOver = [&](const std::uint8_t *frame, std::size_t n) {
        n = std::min(n, kCallerAnswerSize - 1);
        const std::string logged = MaskFrameForLog(frame, n, true);
        parts.log.WriteLog("DLL->APP](%d)[%.*s]\n", 26, int(logged.size()), logged.data());
        std::memcpy(answer, frame, n);
        answer[n] = '\0';
        return std::int32_t(n);
    };

    // Refused here: the daemon is never asked, and nothing is read past what we may read.
    auto refuse = [&](int code, std::size_t usable) {
        const std::string logged = MaskFrameForLog(bytes, usable, false);
        parts.log.WriteLog("APP->DLL](%d)[%.*s]\n", 18, int(logged.size()), logged.data());
        std::uint8_t frame[256];
        const std::size_t n = BuildErrorAnswer(code, bytes, usable, frame);
        const std::int32_t result = handOver(frame, n);
        Wipe(frame, sizeof frame);
        return result;
    };

    // A negative or too large length, or a null request with a nonzero length, is refused before
    // anything is copied.
    const bool lengthValid = length >= 0 && std::size_t(length) <= kAreaSize && (request || length == 0);
    // For a bad length, only the bytes known to be readable are used: a negative length gives 0,
    // and the error frame is built from a blank header.
    if (otherRunning || !lengthValid)
        return refuse(6, request && length > 0 ? std::min(std::size_t(length), kAreaSize) : 0);

    // No window of our own (the private folder is missing, foreign or open to others): refused
    // as a denied mutex is.
    if (parts.channel.OwnWindow() == 0)
        return refuse(2, std::size_t(length));
    // The dialog and its buffers live only for this call; the destructor wipes them and unmaps the
    // block after the answer has been copied out.
    CTransDlg dialog(parts);
    dialog.SetRequest(bytes, std::size_t(length));
    const std::string logged = MaskFrameForLog(dialog.request(), std::size_t(dialog.requestLength()), false);
    parts.log.WriteLog("APP->DLL](%d)[%.*s]\n", 18, int(logged.size()), logged.data());
    dialog.Run(kind);
    return handOver(dialog.answer(), std::size_t(dialog.answerLength()));
}

} // namespace tavrin
