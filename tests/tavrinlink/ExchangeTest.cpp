// The exchange against the stand-in daemon, each case in its own home and runtime folder.

#include "BridgeLog.h"
#include "Frames.h"
#include "Registry.h"
#include "TavrinTestSupport.h"
#include "TransDlg.h"
#include "WindowSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tavrin;
using namespace tavrin::test;

namespace {

// Frames a body as STX, then its length in four zero-padded digits, then the body itself; for
// example, a 42-byte body gets "0042".
std::string Frame(const std::string &body)
{
    char length[8];
    std::snprintf(length, sizeof length, "%04zu", body.size());
    return std::string(1, char(STX)) + length + body;
}

// An answer of exactly total bytes: STX, length, header, FS, "0000", filler, ETX.
std::string AnswerOfSize(std::size_t total)
{
    // The body starts with 68 bytes: "0110A01000" (10 bytes), 52 spaces, FS, the code "0000" and
    // FS. Once framed, this puts the code at offset 1 + 4 + 10 + 52 + 1 = 68.
    std::string body = "0110A01000" + std::string(52, ' ') + char(FS) + "0000" + char(FS);
    // Filler makes up the rest. For a total of 2047 that is 2047 − 5 − 68 − 1 = 1973 bytes before
    // the ETX, giving a 2042-byte body and a 2047-byte frame.
    body += std::string(total - 5 - body.size() - 1, 'x') + char(ETX);
    return Frame(body);
}

// Each recorded line ends with the lParam the daemon received, which must be the bridge's own
// window. That tail is checked and then cut off, so the expected lines do not depend on the window
// id a run gets; for example, "10604 1111 <window>" becomes "10604 1111".
std::vector<std::string> WithoutLParam(const std::vector<std::string> &lines, long expectedLParam)
{
    std::vector<std::string> out;
    for (const std::string &line : lines) {
        const auto cut = line.rfind(' ');
        EXPECT_EQ(line.substr(cut + 1), std::to_string(expectedLParam)) << line;
        out.push_back(line.substr(0, cut));
    }
    return out;
}

// One row of the scenario table. An empty code skips the checks on the code, and an empty record
// means the daemon must have received nothing.
struct ScenarioCase
{
    const char *name;
    std::vector<std::string> daemonArgs;
    std::string request;
    // 1 sends the request as a function request, which is logged and recorded with B instead of A.
    int kind;
    std::int64_t realCapMs;          // longest real wait before the test clock jumps to the limit
    std::int64_t stepMs;             // test time each daemon message takes
    std::string code;                // "0000": the daemon's answer came back
    std::vector<std::string> record; // what the daemon received
    std::vector<std::string> logHas;
    std::vector<std::string> logHasNot;
    // When set, it is written to a file, handed to the daemon with --answer, and compared with
    // what comes back whenever the exchange succeeds.
    std::optional<std::string> answerFile;
    bool daemonAnswersLate = false; // it writes into the block after the bridge gave up
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const ScenarioCase &c, std::ostream *os)
{
    *os << c.name;
}

class ScenarioTest
    : public DaemonTest
    , public ::testing::WithParamInterface<ScenarioCase>
{
};

// The messages the stand-in daemon posts for these arguments, by its scenarios: an answer is
// the acceptance, each "still working" and the answer's notice.
int DaemonMessages(const std::vector<std::string> &args)
{
    // The defaults match a daemon started without arguments: the answer scenario and no
    // still-working messages.
    std::string scenario = "answer";
    int busy = 0;
    // Flags are read in pairs, a later flag overrides an earlier one, and a flag in the last place
    // with no value after it is ignored.
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--scenario")
            scenario = args[i + 1];
        else if (args[i] == "--busy")
            busy = std::stoi(args[i + 1]);
    }
    if (scenario == "silent")
        return 0;
    if (scenario == "refuse" || scenario == "odd-accept" || scenario == "accept-silent" || scenario == "die")
        return 1;
    if (scenario == "garbled-length" || scenario == "wrong-status")
        return 2;
    // Example: {"--busy", "5"} gives 5 + 2 = 7 messages, {"--scenario", "refuse"} gives 1, and no
    // arguments give 2.
    return busy + 2;
}

TEST_P(ScenarioTest, AnswerRecordLogAndBlock)
{
    const ScenarioCase &c = GetParam();
    // The answer file is appended to the daemon's arguments, but the message count below is taken
    // from the table's own arguments.
    std::vector<std::string> args = c.daemonArgs;
    if (c.answerFile) {
        WriteFile(tree.path() + "/answer", *c.answerFile);
        args.insert(args.end(), {"--answer", tree.path() + "/answer"});
    }
    StartDaemon(args);
    const ExchangeResult r = Exchange(c.request, c.kind, c.realCapMs, c.stepMs, nullptr, DaemonMessages(c.daemonArgs));

    // These checks apply in every scenario, whatever the code: the length agrees with the bytes
    // handed back, and both the terminated and the untouchedBeyond flags hold.
    ASSERT_GT(r.length, 0);
    EXPECT_EQ(r.answer.size(), std::size_t(r.length));
    EXPECT_TRUE(r.terminated);
    EXPECT_TRUE(r.untouchedBeyond);
    // The code sits at offset 1 + 4 + 4 + 59 = 68: STX, four length digits, four type digits, then
    // the 59 header bytes copied from the request.
    if (!c.code.empty())
        EXPECT_EQ(r.answer.substr(68, 4), c.code);
    // A cancellation (type 0420) is answered as 0430 and any other request as 0110, whether or not
    // the daemon answered.
    EXPECT_EQ(r.answer.substr(5, 4), c.request.substr(5, 4) == "0420" ? "0430" : "0110");
    // An answer whose code starts with R must have this layout: a length field equal to the total
    // less five, the request's header copied, and FS then ETX at the end.
    if (!c.code.empty() && c.code[0] == 'R') {
        char length[8];
        std::snprintf(length, sizeof length, "%04d", r.length - 5);
        EXPECT_EQ(r.answer.substr(1, 4), length);
        EXPECT_EQ(r.answer.substr(9, 59), c.request.substr(9, 59));
        EXPECT_EQ(r.answer.substr(r.answer.size() - 2), (std::string{char(FS), char(ETX)}));
    }
    // A daemon answer that gets through is handed back byte for byte, including the short answer
    // and the one that fills the buffer.
    if (c.answerFile && (c.code.empty() || c.code == "0000")) {
        EXPECT_EQ(r.answer, *c.answerFile);
    }

    // The daemon's record must match exactly, including when the daemon received nothing at all.
    EXPECT_EQ(WithoutLParam(DaemonRecord(), r.ownWindow), c.record);
    if (!c.record.empty()) {
        // Kind 1 is sent with the letter B and any other kind with A; the stamp comes from the
        // test clock.
        const char kindLetter = c.kind == 1 ? 'B' : 'A';
        EXPECT_EQ(DaemonRequestRecord(), std::string("Q") + kindLetter + "20240305102030" + c.request + "\n");
    }
    // After success the hDll value holds "10604"; after any other code there must be no value file
    // at all.
    if (c.code.empty() || c.code == "0000")
        EXPECT_EQ(ReadFile(RegistryFile("hDll")), "10604");
    else
        EXPECT_EQ(access(RegistryFile("hDll").c_str(), F_OK), -1);
    // In the late case the daemon writes into the block after the bridge has stopped, so the block
    // cannot be expected to be wiped.
    if (!c.daemonAnswersLate)
        EXPECT_TRUE(BlockWiped());

    // Every exchange logs the version banner, the request received and the answer returned,
    // whatever the result.
    const std::string log = TodaysLog();
    EXPECT_NE(log.find("[============ VER 1.0.1.0  ============]"), std::string::npos);
    EXPECT_NE(log.find("[APP->DLL](18)["), std::string::npos);
    EXPECT_NE(log.find("[DLL->APP](26)["), std::string::npos);
    for (const std::string &line : c.logHas)
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
    for (const std::string &line : c.logHasNot)
        EXPECT_EQ(log.find(line), std::string::npos) << line;
    // The launcher is asked exactly once, with the daemon's program name, an empty second argument
    // and 3000.
    ASSERT_EQ(launcher.calls.size(), 1u);
    EXPECT_EQ(launcher.calls[0], std::make_tuple(std::string("UlmarTavrinSecureDaemon.exe"), std::string(), 3000));
}

// Log lines checked across the scenarios: the request sent, the daemon's acceptance, the answer
// taken or rejected, and the approval-unknown notice written when an accepted request never gets
// its answer.
const std::string kSent = "[DLL->DAEMON](235)[Q][A][20240305102030]]";
const std::string kAccepted = "[DAEMON->DLL](267)DLL_TO_DAEMON_S [1111]]";
const std::string kTaken = "[DLL->DAEMON](246)DAEMON_TO_DLL_S [1111]]";
const std::string kRejected = "[DLL->DAEMON](246)DAEMON_TO_DLL_S [9999]]";
const std::string kUnknown =
    "[DLL](296) TIMEOUT AFTER ACCEPT - APPROVAL UNKNOWN, CHECK AND CANCEL [TYPE=0100 JOB=A01000 TRACK=102030 "
    "AMOUNT=000010000 ACCEPTDATE= ACCEPTNO=]]";
// Daemon records once the lParam is cut off: the request and the answer notice, the request and a
// rejection notice, or the request alone.
const std::vector<std::string> kAnswered = {"10601 12345", "10604 1111"};
const std::vector<std::string> kAnswerRejected = {"10601 12345", "10604 9999"};
const std::vector<std::string> kOnlyRequest = {"10601 12345"};

// Test names come from each case's name. Worked sizes: Answer0042Returns47Bytes carries 1 + 4 + 10
// + 31 + 1 = 47 bytes, and its length field of 42 counts everything after the first five.
// AnswerFillsTheCallersBuffer's 2047 bytes come back whole, while 2048 bytes are refused with
// R007. StillWorkingForeverEndsAtTheOverallLimit's 40 still-working messages at 30000 ms of test
// time each add up to 1,200,000 ms. Cash requests pass with 13 digits and "0" or 15 digits and
// "1"; they fail with R008 for 14 digits and "0", for 15 digits and "0", and for a request built
// from only two fields.
INSTANTIATE_TEST_SUITE_P(
    Daemon, ScenarioTest,
    ::testing::Values(
        ScenarioCase{"Approval",
                     {},
                     CardRequest(),
                     0,
                     5000,
                     0,
                     "0000",
                     kAnswered,
                     {kSent, kAccepted, "[DAEMON->DLL](287)[S][A][20240305102030]]", kTaken, "************5678"},
                     {"9410123412345678"}},
        ScenarioCase{"Answer0042Returns47Bytes",
                     {},
                     CardRequest(),
                     0,
                     5000,
                     0,
                     "",
                     kAnswered,
                     {kTaken},
                     {},
                     "\x02"
                     "0042"
                     "0110A01000"
                         + std::string(31, 'x') + char(ETX)},
        ScenarioCase{"FunctionRequestWritesB",
                     {},
                     CardRequest(),
                     1,
                     5000,
                     0,
                     "0000",
                     kAnswered,
                     {"[DLL->DAEMON](235)[Q][B][20240305102030]]"},
                     {}},
        ScenarioCase{"CancellationApproved", {}, CardRequest("0420"), 0, 5000, 0, "0000", kAnswered, {kTaken}, {}},
        ScenarioCase{"StillWorkingForTwoMinutesThenAnswer",
                     {"--busy", "5"},
                     CardRequest(),
                     0,
                     5000,
                     30000,
                     "0000",
                     kAnswered,
                     {kTaken},
                     {"TIMEOUT"}},
        ScenarioCase{"Refused",
                     {"--scenario", "refuse"},
                     CardRequest(),
                     0,
                     5000,
                     0,
                     "R006",
                     kOnlyRequest,
                     {"[DAEMON->DLL](267)DLL_TO_DAEMON_S [9999]]"},
                     {"(246)"}},
        ScenarioCase{"RefusedCancellationAnswers0430",
                     {"--scenario", "refuse"},
                     CardRequest("0420"),
                     0,
                     5000,
                     0,
                     "R006",
                     kOnlyRequest,
                     {},
                     {}},
        ScenarioCase{"SilentDaemon",
                     {"--scenario", "silent"},
                     CardRequest(),
                     0,
                     300,
                     0,
                     "R005",
                     kOnlyRequest,
                     {kSent},
                     {"(267)", "TIMEOUT"}},
        ScenarioCase{"AcceptedThenSilentLeavesApprovalUnknown",
                     {"--scenario", "accept-silent"},
                     CardRequest(),
                     0,
                     2000,
                     0,
                     "R005",
                     kOnlyRequest,
                     {kAccepted, kUnknown},
                     {"(246)"}},
        ScenarioCase{"StillWorkingForeverEndsAtTheOverallLimit",
                     {"--busy", "40", "--busy-gap-ms", "1"},
                     CardRequest(),
                     0,
                     5000,
                     30000,
                     "R005",
                     kOnlyRequest,
                     {kAccepted, kUnknown},
                     {"(246)"},
                     std::nullopt,
                     true},
        ScenarioCase{"GarbledLength",
                     {"--scenario", "garbled-length"},
                     CardRequest(),
                     0,
                     5000,
                     0,
                     "R007",
                     kAnswerRejected,
                     {kRejected},
                     {}},
        ScenarioCase{"WrongStatus",
                     {"--scenario", "wrong-status"},
                     CardRequest(),
                     0,
                     5000,
                     0,
                     "R007",
                     kAnswerRejected,
                     {"[DAEMON->DLL](287)[Q][A][20240305102030]]", kRejected},
                     {}},
        ScenarioCase{
            "BlankAnswer", {}, CardRequest(), 0, 5000, 0, "R007", kAnswerRejected, {kRejected}, {}, std::string()},
        ScenarioCase{"AnswerFillsTheCallersBuffer",
                     {},
                     CardRequest(),
                     0,
                     5000,
                     0,
                     "0000",
                     kAnswered,
                     {kTaken},
                     {},
                     AnswerOfSize(2047)},
        ScenarioCase{"AnswerTooLongForTheCaller",
                     {},
                     CardRequest(),
                     0,
                     5000,
                     0,
                     "R007",
                     kAnswerRejected,
                     {kRejected},
                     {},
                     AnswerOfSize(2048)},
        ScenarioCase{"CashIdentity13Passes",
                     {},
                     CashRequest("8001011234567", "0"),
                     0,
                     5000,
                     0,
                     "0000",
                     kAnswered,
                     {"*********4567"},
                     {"8001011234567"}},
        ScenarioCase{"CashBusiness15With30Passes",
                     {},
                     CashRequest("301234567890123", "1"),
                     0,
                     5000,
                     0,
                     "0000",
                     kAnswered,
                     {},
                     {}},
        ScenarioCase{
            "CashIdentity14Fails", {}, CashRequest("80010112345678", "0"), 0, 5000, 0, "R008", {}, {}, {"(235)"}},
        ScenarioCase{"CashPersonal15Fails", {}, CashRequest("301234567890123", "0"), 0, 5000, 0, "R008", {}, {}, {}},
        ScenarioCase{"CashWithOnlyTwoFsFails",
                     {},
                     MakeRequest("0100", "C01000", {"10", "01012345678"}),
                     0,
                     5000,
                     0,
                     "R008",
                     {},
                     {},
                     {}}),
    [](const auto &info) { return std::string(info.param.name); });

// The lower bound of 3000 ms is the wait named in the test; the upper bound of 4500 ms leaves room
// for the waits before it but rules out a second wait of the same length.
TEST_F(DaemonTest, AcceptedWaitAfterWrongAcceptanceCodeRunsOutAfter3000ms)
{
    StartDaemon({"--scenario", "odd-accept"});
    // the test clock moves by each wait that ends without a message, so the bridge's own
    // waits are what is measured, however slow the machine
    const std::int64_t started = clock.now;
    // 1 is what DaemonMessages gives for the odd-accept scenario.
    const ExchangeResult r = Exchange(CardRequest(), 0, 5000, 0, nullptr, 1);
    const std::int64_t elapsed = clock.now - started;
    EXPECT_EQ(r.answer.substr(68, 4), "R005");
    EXPECT_GE(elapsed, 3000);
    EXPECT_LT(elapsed, 4500);
    EXPECT_EQ(WithoutLParam(DaemonRecord(), r.ownWindow), kOnlyRequest);
}

TEST_F(DaemonTest, NoDaemonValueAnswersR001WithoutTouchingMutexOrWindows)
{
    // The daemon runs, so only the missing value can cause the R001.
    StartDaemon({});
    // Without the hDaemon value file the bridge has no daemon window to address. It must answer
    // R001 before probing the mutex or posting anything.
    ASSERT_EQ(unlink(RegistryFile("hDaemon").c_str()), 0);
    const ExchangeResult r = Exchange(CardRequest());
    EXPECT_EQ(r.answer.substr(68, 4), "R001");
    EXPECT_EQ(r.mutexProbes, 0);
    EXPECT_EQ(r.posts, 0);
}

TEST_F(DaemonTest, OverlongDaemonValueAnswersR001)
{
    FileRegistry registry(session.configDir);
    ASSERT_TRUE(registry.CreateKey(kDaemonKey));
    // A 32-character value, one character repeated, must be refused just as a missing value is.
    WriteFile(RegistryFile("hDaemon"), std::string(32, '1'));
    EXPECT_EQ(Exchange(CardRequest()).answer.substr(68, 4), "R001");
}

// No daemon runs; a window of ours stands where "hDaemon" points.
class WithoutDaemonTest : public DaemonTest
{
protected:
    // A window socket in the runtime folder receives whatever the bridge posts to the daemon. Its
    // id, followed by a newline, is written as hDaemon so that the bridge finds it.
    WithoutDaemonTest()
        : window(session.runtimeDir)
    {
        FileRegistry registry(session.configDir);
        EXPECT_TRUE(registry.CreateKey(kDaemonKey));
        EXPECT_EQ(registry.WriteValue(kDaemonKey, "hDaemon", std::to_string(window.window()) + "\n"),
                  Store::WriteResult::Written);
    }
    void ExpectNoticeOfMissingObjects(const ExchangeResult &r)
    {
        // Exactly one notice must arrive within 2000 ms: 10605, with wParam 0 and the bridge's own
        // window as lParam. The zero-wait receive then proves that no second message followed.
        const auto notice = window.Receive(2000);
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->message, 10605u);
        EXPECT_EQ(notice->wParam, 0);
        EXPECT_EQ(notice->lParam, r.ownWindow);
        EXPECT_FALSE(window.Receive(0));
        EXPECT_NE(TodaysLog().find("[DLL->DAEMON](254) ERROR_MUTEX OR ERROR_MAPVIEW]"), std::string::npos);
    }
    WindowSocket window;
};

// Nothing holds the mutex or the block, so the bridge composes its own R003 answer and notifies
// the window standing where hDaemon points.
TEST_F(WithoutDaemonTest, MissingMutexAnswersR003Of107Bytes)
{
    const std::string request = CardRequest();
    const ExchangeResult r = Exchange(request);
    // With CP949's two bytes per Hangul syllable, the body is 4 + 59 + 4 + 1 + 11 + 1 + 5 + 1 + 14
    // + 1 + 1 = 102 bytes, which is the "0102" in the length field; adding STX and the length
    // gives 107.
    const std::string body = "0110" + request.substr(9, 59) + "R003" + char(FS) + ToCp949("내부오류(3)") + char(FS)
                             + "Mutex" + char(FS) + ToCp949("Daemon점검요망") + char(FS) + char(ETX);
    EXPECT_EQ(r.answer, "\x02"
                        "0102"
                            + body);
    EXPECT_EQ(r.length, 107);
    ExpectNoticeOfMissingObjects(r);
}

// The dying daemon accepts and then exits, which leaves the approval unknown and its semaphore
// behind. The next exchange must not take that stale semaphore for a live daemon's, and it answers
// R003.
TEST_F(DaemonTest, CrashedDaemonsSemaphoreIsNotTakenForALiveDaemon)
{
    StartDaemon({"--scenario", "die"});
    EXPECT_EQ(Exchange(CardRequest(), 0, 2000, 0, nullptr, 1).answer.substr(68, 4), "R005");
    EXPECT_NE(TodaysLog().find(kUnknown), std::string::npos);
    int status = 0;
    // Reaping the child here proves it is gone before the stale semaphore is looked at.
    ASSERT_EQ(waitpid(daemon, &status, 0), daemon);
    daemon = 0;
    sem_t *stale = sem_open(session.mutexName().c_str(), 0);
    ASSERT_NE(stale, SEM_FAILED) << "the crashed daemon should have left its semaphore";
    sem_close(stale);
    EXPECT_EQ(Exchange(CardRequest()).answer.substr(68, 4), "R003");
}

// How the shared block is prepared before the exchange: whether it exists, its size, its mode, and
// whether another user owns it.
struct BlockCase
{
    const char *name;
    bool create;
    std::size_t size;
    mode_t mode;
    bool foreignOwner;
};

void PrintTo(const BlockCase &c, std::ostream *os)
{
    *os << c.name;
}

class BadBlockTest
    : public WithoutDaemonTest
    , public ::testing::WithParamInterface<BlockCase>
{
};

TEST_P(BadBlockTest, AnswersR004)
{
    const BlockCase c = GetParam();
    // Handing the block to another user with fchown needs root, so that case is skipped otherwise.
    if (c.foreignOwner && getuid() != 0)
        GTEST_SKIP() << "only root can hand the block to another user";
    ASSERT_TRUE(EnsurePrivateDir(session.runtimeDir));
    // The lock is held and the semaphore created here so that only the block is wrong; both are
    // released after the exchange.
    const int lock = open(session.lockPath().c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    sem_t *mutex = sem_open(session.mutexName().c_str(), O_CREAT, 0600, 1);
    ASSERT_NE(mutex, SEM_FAILED);
    if (c.create) {
        const int fd = shm_open(session.mappingName().c_str(), O_RDWR | O_CREAT, c.mode);
        ASSERT_GE(fd, 0);
        // The mode given to shm_open is masked by the process umask, so fchmod sets it exactly;
        // 0644 must really let others read.
        ASSERT_EQ(fchmod(fd, c.mode), 0);
        ASSERT_EQ(ftruncate(fd, off_t(c.size)), 0);
        // 65534 serves as both uid and gid only to give the block an owner other than the test's
        // own user.
        if (c.foreignOwner)
            ASSERT_EQ(fchown(fd, 65534, 65534), 0);
        close(fd);
    }
    const ExchangeResult r = Exchange(CardRequest());
    EXPECT_EQ(r.answer.substr(68, 4), "R004");
    ExpectNoticeOfMissingObjects(r);
    sem_close(mutex);
    close(lock);
}

// The four cases: no block, a block of 100 bytes instead of kBlockSize, a block readable by
// others, and a block owned by another user.
INSTANTIATE_TEST_SUITE_P(Blocks, BadBlockTest,
                         ::testing::Values(BlockCase{"Missing", false, 0, 0600, false},
                                           BlockCase{"TooSmall", true, 100, 0600, false},
                                           BlockCase{"OthersMayRead", true, kBlockSize, 0644, false},
                                           BlockCase{"ForeignOwner", true, kBlockSize, 0600, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// A request the bridge refuses before asking the daemon: which bytes are sent, the length claimed,
// and whether an exchange is already marked as running.
struct RefusalCase
{
    const char *name;
    const char *request;
    std::int32_t length;
    bool otherExchangeRuns;
};

void PrintTo(const RefusalCase &c, std::ostream *os)
{
    *os << c.name;
}

class LocalRefusalTest
    : public DaemonTest
    , public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(LocalRefusalTest, AnswersR006WithoutAskingTheDaemon)
{
    const RefusalCase c = GetParam();
    StartDaemon({});
    const std::string request = CardRequest();
    // One byte longer than the request area; it begins with a real card request and is padded with
    // spaces.
    std::vector<char> big(kAreaSize + 1, ' ');
    std::memcpy(big.data(), request.data(), request.size());
    // "big" picks the oversized buffer, any other text picks the card request, and nullptr sends
    // no bytes.
    const char *bytes = c.request ? (std::string(c.request) == "big" ? big.data() : request.data()) : nullptr;

    FileRegistry store(session.configDir);
    PosixChannel posix(session);
    ClockedChannel channel(posix, clock, 1000, 0);
    BridgeLog log(home + "/", clock);
    // The flag stands for an exchange already running in the process; when it is preset, it must
    // still be set afterwards.
    std::atomic<bool> busy{c.otherExchangeRuns};
    // Filled with 0xEE so that the zero written after the answer stands out.
    std::vector<char> answer(kCallerAnswerSize, char(0xEE));
    const std::int32_t n =
        RunExchange({clock, channel, store, launcher, log, 300000}, busy, bytes, c.length, answer.data(), 0);
    // At least 73 bytes, so the four-byte code at offset 68 lies within the answer.
    ASSERT_GT(n, 72);
    EXPECT_EQ(std::string(answer.data() + 68, 4), "R006");
    // The answer is terminated right after its n bytes.
    EXPECT_EQ(answer[std::size_t(n)], '\0');
    EXPECT_EQ(answer[0], char(STX));
    EXPECT_EQ(busy.load(), c.otherExchangeRuns) << "the running exchange keeps its mark";
    // Nothing may reach the daemon: no launch, no post, no mutex probe and no record. Only the
    // answer to the caller is logged.
    EXPECT_TRUE(launcher.calls.empty());
    EXPECT_EQ(channel.posts, 0);
    EXPECT_EQ(channel.mutexProbes, 0);
    EXPECT_TRUE(DaemonRecord().empty());
    EXPECT_NE(TodaysLog().find("[DLL->APP](26)["), std::string::npos);
}

// Each case's name becomes its test name. The second-exchange case is the only one with the busy
// flag set beforehand.
INSTANTIATE_TEST_SUITE_P(Requests, LocalRefusalTest,
                         ::testing::Values(RefusalCase{"NegativeLength", "card", -1, false},
                                           RefusalCase{"LongerThanTheRequestArea", "big", std::int32_t(kAreaSize + 1),
                                                       false},
                                           RefusalCase{"NullRequest", nullptr, 5, false},
                                           RefusalCase{"SecondExchangeInTheProcess", "card", 90, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DaemonTest, NullAnswerBufferRunsNoExchange)
{
    FileRegistry store(session.configDir);
    PosixChannel posix(session);
    BridgeLog log(home + "/", clock);
    std::atomic<bool> busy{false};
    const std::string request = CardRequest();
    // Without an answer buffer the exchange returns 0, and the launcher is never called.
    EXPECT_EQ(RunExchange({clock, posix, store, launcher, log, 300000}, busy, request.data(),
                          std::int32_t(request.size()), nullptr, 0),
              0);
    EXPECT_TRUE(launcher.calls.empty());
}

TEST_F(DaemonTest, FailedHdllWriteAnswersR009AndPostsNoAcknowledgement)
{
    StartDaemon({});
    // A folder where the value file should be: the rename over it fails.
    ASSERT_EQ(mkdir(RegistryFile("hDll").c_str(), 0700), 0);
    WriteFile(RegistryFile("hDll") + "/keep", "x");
    // Two daemon messages are expected, as in the plain answer scenario. The daemon answers, but
    // hDll cannot be written, so the bridge answers R009, records no 10604 notice, logs the failed
    // write in registry terms, and still wipes the block.
    const ExchangeResult r = Exchange(CardRequest(), 0, 5000, 0, nullptr, 2);
    EXPECT_EQ(r.answer.substr(68, 4), "R009");
    EXPECT_EQ(WithoutLParam(DaemonRecord(), r.ownWindow), kOnlyRequest);
    EXPECT_NE(
        TodaysLog().find(
            "[DLL](511) SetRegStr Exception - RegSetValueEx(HKEY_CURRENT_USER\\Software\\Tavrin\\Wardtill\\hDll)]"),
        std::string::npos);
    EXPECT_TRUE(BlockWiped());
}

} // namespace
