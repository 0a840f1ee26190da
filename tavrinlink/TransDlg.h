#pragma once
// One exchange with the daemon: request into the shared block, window messages, answer back.

#include "BridgeLog.h"
#include "Channel.h"
#include "Clock.h"
#include "ProcessList.h"
#include "Registry.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace tavrin {

enum : std::uint32_t {
    WM_EXCHANGE_STEP = 1125,
    WM_DLL_TO_DAEMON = 10601,
    WM_DAEMON_TO_DLL = 10602,
    WM_DAEMON_TO_DLL_2 = 10603,
    WM_DLL_TO_DAEMON_S = 10604,
    WM_DLL_ERROR = 10605,
    WM_DAEMON_BUSY = 10606,
};
constexpr std::int64_t kAcceptWaitMs = 3000;
constexpr std::int64_t kAnswerWaitMs = 35000;
constexpr const char *kDaemonKey = "Software\\Tavrin\\Wardtill";
constexpr const char *kDaemonProgram = "UlmarTavrinSecureDaemon.exe";
constexpr const char *kPatchProgram = "UlmarTavrinSecureDaemonPatch.exe";

const char *GetModuleVersion();

struct ExchangeParts
{
    Clock &clock;
    Channel &channel;
    Store &store;
    Launcher &launcher;
    BridgeLog &log;
    std::int64_t overallLimitMs = 300000; // "still working" cannot hold the caller longer
};

class CTransDlg
{
public:
    explicit CTransDlg(const ExchangeParts &parts);
    ~CTransDlg();
    CTransDlg(const CTransDlg &) = delete;
    CTransDlg &operator=(const CTransDlg &) = delete;

    // Copies 0..kAreaSize bytes into the request area.
    void SetRequest(const std::uint8_t *request, std::size_t length);
    // Runs the exchange to its end: kind 0 'A' (transaction), 1 'B' (function request).
    void Run(int kind);

    const std::uint8_t *answer() const { return m_answer.data(); }
    std::int32_t answerLength() const { return m_answerLength; }
    const std::uint8_t *request() const { return m_request.data(); }
    std::int32_t requestLength() const { return m_requestLength; }
    int state() const { return m_state; }

private:
    void OnInitDialog();
    void OnExchangeStep(std::int64_t wParam);
    void OnDaemonReply(std::int64_t wParam);
    void OnDaemonBusy();
    void OnTimeout();
    void ErrorAnswer(int code);
    int SetRegistryText(const std::string &keyPath, const std::string &name, const std::string &text);
    void StartTimer(std::int64_t ms);
    void StopTimer() { m_timerRunning = false; }
    void Post(std::uint32_t message, std::int64_t wParam);
    std::string BlockStamp() const;

    ExchangeParts m_parts;
    long m_daemonWindow = 0;
    std::uint8_t *m_block = nullptr;
    bool m_mutexOpen = false;
    bool m_mappingOpen = false;
    std::vector<std::uint8_t> m_request;
    std::vector<std::uint8_t> m_answer;
    std::int32_t m_requestLength = 0;
    std::int32_t m_answerLength = 0;
    int m_state = 0;
    int m_kind = 0;
    bool m_timerRunning = false;
    std::int64_t m_timerDeadline = 0;
    std::int64_t m_overallDeadline = 0;
    bool m_ended = false;
    std::deque<std::int64_t> m_pendingSteps; // 1125 posted to ourselves
    const std::string m_keyPath = kDaemonKey;
};

// The body of the exchange exports: logs, local refusals, the dialog, the copy to the caller.
// busy marks an exchange running in this process. Returns the answer length, 0 when none.
std::int32_t RunExchange(const ExchangeParts &parts, std::atomic<bool> &busy, const char *request, std::int32_t length,
                         char *answer, int kind);

} // namespace tavrin
