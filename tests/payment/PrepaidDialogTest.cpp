// The prepaid dialog and its reader watcher on the scripted PC/SC library (readers plugged and
// pulled, card states a virtual reader cannot show, failing calls) with the server stand-in.
#include "PrepaidFixture.h"
#include "support/TestCustomer.h"
#include "payment/HeldApprovals.h"
#include "payment/PaymentOutcome.h"
#include "support/Finger.h"
#include "support/WaitUntil.h"

#include "support/CaseName.h"
#include "support/Visibility.h"

#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/settings/KioskSettings.h"

#include <dlfcn.h>

#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include "support/TestPaths.h"

using namespace prepaid_test;

namespace {

const QString kStandin = (kioskBinaryDir() + QStringLiteral("/bin/libpcsc-standin.so"));
const QString kWaiting = QStringLiteral("카드를 리더기에 대주세요");
const char kReader[] = "Scripted Reader 00 00";
const QByteArray kApprovedReply =
    replyBytes(QStringLiteral("20260314123500"), QStringLiteral("회사"), QStringLiteral("0000"), QString());

// The scripted library's control exports, through a handle of our own so that its state
// outlives the dialog's load and unload.
struct Standin
{
    void *handle = nullptr;
    void (*reset)() = nullptr;
    void (*setEstablishResult)(long) = nullptr;
    void (*setStatusResult)(long) = nullptr;
    void (*plugReader)(const char *) = nullptr;
    void (*pullReader)(const char *) = nullptr;
    void (*setCard)(const char *, unsigned long, const unsigned char *, unsigned long) = nullptr;
    void (*reportAgain)(const char *) = nullptr;
    long (*waitCount)() = nullptr;
    int (*openContexts)() = nullptr;
    int (*activeWaits)() = nullptr;
    unsigned long (*longestWait)() = nullptr;

    template <typename F> void bind(F &f, const char *name) { f = reinterpret_cast<F>(dlsym(handle, name)); }
    bool open()
    {
        handle = dlopen(kStandin.toLocal8Bit().constData(), RTLD_NOW);
        if (!handle)
            return false;
        bind(reset, "pcscStandin_reset");
        bind(setEstablishResult, "pcscStandin_setEstablishResult");
        bind(setStatusResult, "pcscStandin_setStatusResult");
        bind(plugReader, "pcscStandin_plugReader");
        bind(pullReader, "pcscStandin_pullReader");
        bind(setCard, "pcscStandin_setCard");
        bind(reportAgain, "pcscStandin_reportAgain");
        bind(waitCount, "pcscStandin_waitCount");
        bind(openContexts, "pcscStandin_openContexts");
        bind(activeWaits, "pcscStandin_activeWaits");
        bind(longestWait, "pcscStandin_longestWait");
        return reset && activeWaits && longestWait;
    }
    void lay(const char *reader, const QByteArray &atr, unsigned long extra = 0)
    {
        setCard(reader, SCARD_STATE_PRESENT | extra, reinterpret_cast<const unsigned char *>(atr.constData()),
                static_cast<unsigned long>(atr.size()));
    }
    void takeAway(const char *reader) { setCard(reader, SCARD_STATE_EMPTY, nullptr, 0); }
};

class PrepaidDialogTest : public PrepaidFixture
{
protected:
    void SetUp() override
    {
        PrepaidFixture::SetUp();
        ASSERT_TRUE(standin.open()) << dlerror();
        standin.reset();
        qputenv("KIOSK_PCSC_LIBRARY", kStandin.toLocal8Bit());
    }
    void TearDown() override
    {
        PrepaidFixture::TearDown();
        qunsetenv("KIOSK_PCSC_LIBRARY");
        if (standin.handle) {
            standin.reset();
            dlclose(standin.handle);
        }
    }

    // Opens with one reader attached and waits until its thread reported the empty reader.
    void openWithReader(int meals = 3)
    {
        standin.plugReader(kReader);
        open(meals);
        ASSERT_TRUE(waitLog(QStringLiteral("Card State changed in %1 to no card").arg(QLatin1String(kReader))))
            << qPrintable(folder.todaysLog());
    }

    int logCount(const QString &text) const { return folder.todaysLog().count(text); }

    // The server approves; the card laid on closes the dialog with mrOk.
    void approveCard(const QByteArray &atr, int meals = 3)
    {
        server.setScript({{kApprovedReply}});
        openWithReader(meals);
        standin.lay(kReader, atr);
        ASSERT_TRUE(waitFinished());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    }

    // Takes the card away, waits until the watcher saw the reader empty, lays the next one.
    void nextCard(const QByteArray &atr)
    {
        const QString noCard = QStringLiteral("Card State changed in %1 to no card").arg(QLatin1String(kReader));
        const int before = logCount(noCard);
        standin.takeAway(kReader);
        ASSERT_TRUE(waitUntil([&] { return logCount(noCard) == before + 1; }));
        standin.lay(kReader, atr);
    }

    // Timer2 runs with its 3000 ms; it is then let go at once.
    void expectResetTimerAndFire()
    {
        ASSERT_TRUE(dialog->Timer2->isActive());
        EXPECT_EQ(dialog->Timer2->interval(), 3000);
        dialog->Timer2->setInterval(1);
        ASSERT_TRUE(waitStatus(kWaiting)) << qPrintable(status());
    }

    Standin standin;
};

TEST_F(PrepaidDialogTest, NoReaderThenPluggedAndPulled)
{
    open();
    EXPECT_EQ(status(), QStringLiteral("리더기접근오류:8010002E"));
    const QString log = folder.todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("SCardEstablishContext succeeded.")));
    EXPECT_TRUE(log.contains(QStringLiteral("SCardListReaders failed with error code 8010002E \r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("(E_NO_READERS_AVAILABLE).")));
    expectResetTimerAndFire();

    standin.plugReader(kReader);
    ASSERT_TRUE(waitLog(QStringLiteral("New reader found: ") + QLatin1String(kReader)));
    ASSERT_EQ(dialog->ReaderListBox->count(), 1);
    EXPECT_EQ(dialog->ReaderListBox->currentRow(), 0);
    TReaderObject *reader = dialog->itemReader(0);
    ASSERT_NE(reader, nullptr);
    QPointer<TCardStateThread> thread = reader->cardStateThread();

    standin.pullReader(kReader);
    ASSERT_TRUE(waitLog(QStringLiteral("Reader removed: ") + QLatin1String(kReader)));
    EXPECT_EQ(dialog->ReaderListBox->count(), 0);
    EXPECT_TRUE(thread.isNull()); // stopped and freed with its reader object
    // The dialog's context and the list thread's remain.
    EXPECT_EQ(standin.openContexts(), 2);
}

TEST_F(PrepaidDialogTest, CardStatesAndTheirWords)
{
    server.setScript({{}, {4096}, 10, false, true}); // records, never answers
    openWithReader();
    const QString line = QStringLiteral("Card State changed in %1 to ").arg(QLatin1String(kReader));
    struct Step
    {
        unsigned long bits;
        const char *word;
    };
    // clang-format off
    const Step steps[] = {
        {SCARD_STATE_PRESENT | SCARD_STATE_MUTE, "bad card"},
        {SCARD_STATE_PRESENT | SCARD_STATE_EXCLUSIVE, "exclusive"},
        {SCARD_STATE_PRESENT | SCARD_STATE_INUSE, "shared"},
        {SCARD_STATE_PRESENT, "available"},
        {SCARD_STATE_EMPTY, "no card"},
        {SCARD_STATE_UNAVAILABLE, "unknown"},
    };
    // clang-format on
    for (const Step &s : steps) {
        const QString logged = line + QLatin1String(s.word);
        const int before = logCount(logged);
        if (s.bits & SCARD_STATE_PRESENT)
            standin.lay(kReader, QByteArray::fromHex("3B0214"), s.bits & ~SCARD_STATE_PRESENT);
        else
            standin.setCard(kReader, s.bits, reinterpret_cast<const unsigned char *>("\x3B\x02\x14"), 3);
        EXPECT_TRUE(waitUntil([&] { return logCount(logged) == before + 1; })) << s.word;
    }
    // A mute or exclusive card was not taken; the shared one was, the available one came during
    // its request.
    EXPECT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    EXPECT_EQ(server.requests().value(0).mid(20, 6), QByteArray("3B0214"));

    // The same state reported again is one change only.
    standin.takeAway(kReader);
    ASSERT_TRUE(waitUntil([&] { return logCount(line + QStringLiteral("no card")) == 3; }));
    const long waits = standin.waitCount();
    standin.reportAgain(kReader);
    ASSERT_TRUE(waitUntil([&] { return standin.waitCount() > waits + 1; }));
    QTest::qWait(100);
    EXPECT_EQ(logCount(line + QStringLiteral("no card")), 3);
}

TEST_F(PrepaidDialogTest, SecondCardDuringRequestShowsBusyAndSendsNothing)
{
    server.setScript({{}, {4096}, 10, false, true});
    openWithReader();
    standin.lay(kReader, QByteArray::fromHex("3B8F8001"));
    ASSERT_TRUE(waitStatus(QStringLiteral("카드번호:** ** 80 01 ")));
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    EXPECT_TRUE(dialog->Shape1->isVisible());
    nextCard(QByteArray::fromHex("3B99"));
    ASSERT_TRUE(waitStatus(QStringLiteral("처리중")));
    QTest::qWait(700);
    EXPECT_EQ(server.requests().size(), 1);
    EXPECT_EQ(dialog->cardId(), QStringLiteral("3B8F8001"));
    EXPECT_EQ(server.requests().value(0).mid(20, 8), QByteArray("3B8F8001"));
    // A server that never answers: the cancel waits its limit for the answer, then closes.
    rec.ADVSEQ = 77;
    dialog->answerWaitMs = 300;
    fingerTouch(dialog->Image3);
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(rec.ADVSEQ, 77);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(orderAdvSeq(), 0);
}

TEST_F(PrepaidDialogTest, RefusalShowsMessageThenWaitsForNextCard)
{
    server.setScript({{replyBytes(QStringLiteral("20260314123500"), QString(), QStringLiteral("0012"),
                                  QStringLiteral("잔여식수가 부족합니다")),
                       replyBytes(QStringLiteral("20260314123600"), QStringLiteral("한빛식권"), QStringLiteral("0000"),
                                  QString())}});
    settings().PrePhisID = QStringLiteral("한빛점");
    openWithReader();
    standin.lay(kReader, QByteArray::fromHex("3B0101"));
    ASSERT_TRUE(waitStatus(QStringLiteral("잔여식수가 부족합니다")));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("**0101") + QString(34, QLatin1Char(' '))
                                            + QStringLiteral("한빛점    ")));
    expectResetTimerAndFire();
    EXPECT_TRUE(dialog->cardId().isEmpty());
    EXPECT_FALSE(dialog->Shape1->isVisible());

    // The next card goes over the same connection.
    nextCard(QByteArray::fromHex("3B0202"));
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(rows(), QStringList{expectedRow(1, QStringLiteral("3B0202"))});
    EXPECT_EQ(orderAdvSeq(), 1);
    EXPECT_EQ(rec.ADV_DATE, QStringLiteral("20260314123600"));
}

// The dialog says what the card pays before it is laid on and what it paid once approved, in
// the language on view. The paid end stays, with no key, until the dialog closes by itself (the
// next customer's screen does not follow the card within a second), and nothing then makes it a
// cancel: the meals are paid.
struct EndCase
{
    const char *name;
    int language;
    const char *before, *after, *take;
    bool escape; // the Escape key during the end, else the dialog closes by itself
};
void PrintTo(const EndCase &c, std::ostream *os)
{
    *os << c.name;
}

class PrepaidEndTest
    : public PrepaidDialogTest
    , public ::testing::WithParamInterface<EndCase>
{
};

TEST_P(PrepaidEndTest, MealsAndAmountBeforeAndAfterTheCardAndThePaidEndStays)
{
    const EndCase &c = GetParam();
    testCustomer().choose(c.language);
    {
        const TfmPAYMENT_PREPHIS_01 shipped(order, nullptr, db.db());
        EXPECT_GE(shipped.endShownMs, 1000);
    }
    server.setScript({{kApprovedReply}});
    openWithReader(3);
    dialog->endShownMs = kFarLimitMs; // stays while the test looks
    EXPECT_EQ(dialog->lOrder->text().toStdString(), c.before);
    EXPECT_TRUE(customerSees(dialog->lOrder));
    EXPECT_TRUE(captionFits(dialog->lOrder));
    EXPECT_TRUE(customerCanTouch(dialog->Image3));

    standin.lay(kReader, QByteArray::fromHex("3B0A0B"));
    ASSERT_TRUE(waitUntil([&] { return dialog->lOrder->text() == QString::fromUtf8(c.after); }))
        << dialog->lOrder->text().toStdString();
    EXPECT_EQ(status().toStdString(), c.take);
    EXPECT_EQ(orderAdvSeq(), 1); // stored before the end is shown
    for (QWidget *shown : {static_cast<QWidget *>(dialog->lOrder), static_cast<QWidget *>(dialog->lMsg)})
        EXPECT_TRUE(customerSees(shown));
    EXPECT_TRUE(captionFits(dialog->lOrder));
    EXPECT_FALSE(dialog->Image3->isVisible()); // nothing to cancel
    EXPECT_EQ(finished->count(), 0);
    ASSERT_TRUE(dialog->EndTimer->isActive());

    if (c.escape)
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
    else
        dialog->EndTimer->setInterval(1);
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(rows(), QStringList{expectedRow(1, QStringLiteral("3B0A0B"))});
}

INSTANTIATE_TEST_SUITE_P(
    Languages, PrepaidEndTest,
    ::testing::Values(EndCase{"Korean", 0, "식권 3매 · 결제금액 19,500원", "식권 3매 · 19,500원 결제 완료",
                              "결제가 완료되었습니다. 식권을 받아 가세요.", false},
                      EndCase{"English, escape at the end", 1, "3 meals · to pay 19,500 won",
                              "3 meals · 19,500 won paid", "Payment complete. Please take your meal tickets.", true}),
    [](const auto &info) { return caseName(info.param.name); });

enum class Outcome {
    Approved, // stored with the order's key, closed as paid
    Refused,  // the server's message, ready for the next card (or closed after a cancel)
    Unknown,  // cut before its result code: no refusal, the card stays taken, staff told
    NoAnswer, // cancelled while under way and nothing came within the limit
};

struct ReplyShape
{
    const char *name;
    QByteArray reply;
    QList<int> chunks;
    int pauseMs; // before the reply and between its pieces
    bool close;  // the server closes after what it sent
    bool cancel; // the customer touches cancel once the request is under way
    Outcome outcome;
};

void PrintTo(const ReplyShape &c, std::ostream *os)
{
    *os << c.name;
}

class PrepaidReplyShapeTest
    : public PrepaidDialogTest
    , public ::testing::WithParamInterface<ReplyShape>
{
};

// However the reply arrives (in pieces, slowly, cut, garbled, after a cancel) it is parsed at
// most once, and the meals the server approved are always on record: an approval is stored
// with the open order's key, nothing else stores anything.
TEST_P(PrepaidReplyShapeTest, ParsedOnceAndNeverLost)
{
    const ReplyShape &c = GetParam();
    server.setScript({{c.reply}, c.chunks, c.pauseMs, c.close, false});
    // the checkout's staff call, as the dialog reaches it
    int staffCalls = 0;
    paymentoutcome::setStaffCall([&](const QString &what, qint64) {
        EXPECT_EQ(what, QStringLiteral("선불카드"));
        ++staffCalls;
        return true;
    });
    struct Uninstall
    {
        ~Uninstall() { paymentoutcome::setStaffCall({}); }
    } uninstall;
    openWithReader();
    if (c.outcome != Outcome::Approved)
        dialog->Timer2->setInterval(kFarLimitMs); // the return to waiting stays out of the looks below
    // the cancel's wait ends on the answer; only where none will ever come does its limit
    dialog->answerWaitMs = c.outcome == Outcome::NoAnswer ? 600 : 30000;
    standin.lay(kReader, QByteArray::fromHex("3B0303"));
    if (c.cancel) {
        ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
        fingerTouch(dialog->Image3);
        EXPECT_FALSE(dialog->Image3->isEnabled());
    }
    switch (c.outcome) {
    case Outcome::Approved:
        ASSERT_TRUE(waitFinished());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(rows(), QStringList{expectedRow(1, QStringLiteral("3B0303"))});
        EXPECT_EQ(orderAdvSeq(), 1);
        EXPECT_EQ(rec.ADVSEQ, 1);
        break;
    case Outcome::Refused:
        if (c.cancel) {
            ASSERT_TRUE(waitFinished());
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
        } else {
            ASSERT_TRUE(waitUntil([&] { return dialog->Timer2->isActive(); }));
            EXPECT_EQ(finished->count(), 0);
        }
        break;
    case Outcome::Unknown:
        ASSERT_TRUE(waitLog(QStringLiteral("Recv (")));
        EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("카드 **0303 의 결제 여부를 확인하세요")));
        if (c.cancel) {
            ASSERT_TRUE(waitFinished());
            EXPECT_EQ(dialog->result(), QDialog::Rejected);
        } else {
            EXPECT_EQ(finished->count(), 0);
            EXPECT_FALSE(dialog->Timer2->isActive());
            EXPECT_EQ(dialog->cardId(), QStringLiteral("3B0303")); // presenting it again sends nothing
            // the customer reads what happened while the dialog stays, whole on its line
            EXPECT_TRUE(customerSees(dialog->lMsg));
            EXPECT_TRUE(captionFits(dialog->lMsg));
            EXPECT_EQ(dialog->lMsg->text(), QStringLiteral("선불카드 승인 응답을 끝까지 받지 못했습니다. 결제 확인이 "
                                                           "필요합니다. 직원을 호출했습니다."));
        }
        break;
    case Outcome::NoAnswer:
        ASSERT_TRUE(waitFinished());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_TRUE(
            folder.todaysLog().contains(QStringLiteral("no answer within 600 ms after the cancel, card **0303")));
        break;
    }
    if (c.outcome != Outcome::Approved) {
        EXPECT_TRUE(rows().isEmpty());
        EXPECT_EQ(orderAdvSeq(), 0);
        EXPECT_EQ(rec.ADVSEQ, 0);
    }
    EXPECT_LE(logCount(QStringLiteral("Recv")), 1);
    EXPECT_FALSE(folder.todaysLog().contains(QStringLiteral("3B0303"))); // the card id only masked
    // no box waits for a touch (the message hook logs every box it answers)
    EXPECT_FALSE(folder.todaysLog().contains(QStringLiteral("DunmoMsg"))) << qPrintable(folder.todaysLog());
    // staff are called by the kiosk itself once where the meals may have been debited, never else
    if (finished->count() == 0)
        static_cast<QDialog *>(dialog.get())->done(QDialog::Rejected); // the customer leaves: no second call
    EXPECT_EQ(staffCalls, c.outcome == Outcome::Unknown || c.outcome == Outcome::NoAnswer ? 1 : 0);
}

const QByteArray kApproved = kApprovedReply;
const QByteArray kRefused = kApprovedReply.left(100) + "9999";

INSTANTIATE_TEST_SUITE_P(
    Shapes, PrepaidReplyShapeTest,
    ::testing::Values(
        ReplyShape{"WholeInThreePieces", kApproved, {60, 60, 34}, 30, false, false, Outcome::Approved},
        ReplyShape{"PiecesFurtherApartThanAnyPause", kApproved, {60, 60, 34}, 450, false, false, Outcome::Approved},
        ReplyShape{"ShortThenServerCloses", kApproved.left(104), {104}, 30, true, false, Outcome::Approved},
        ReplyShape{"CodeCutShortThenClosed", kApproved.left(102), {102}, 30, true, false, Outcome::Unknown},
        ReplyShape{"ClosedWithoutAWord", QByteArray(), {1}, 30, true, false, Outcome::Unknown},
        // a result code that is no code says no more than a cut reply
        ReplyShape{"Garbled", QByteArray(154, '\x9f'), {154}, 30, false, false, Outcome::Unknown},
        ReplyShape{"RefusalWithoutMessage", kRefused, {104}, 30, true, false, Outcome::Refused},
        ReplyShape{"ApprovedAfterTheCancelTouch", kApproved, {154}, 300, false, true, Outcome::Approved},
        ReplyShape{"ApprovedInPiecesAroundTheCancelTouch", kApproved, {20, 134}, 250, false, true, Outcome::Approved},
        ReplyShape{
            "RefusedAfterTheCancelTouch", kRefused + QByteArray(50, ' '), {154}, 300, false, true, Outcome::Refused},
        ReplyShape{"CutAfterTheCancelTouch", kApproved.left(90), {90}, 300, true, true, Outcome::Unknown},
        ReplyShape{
            "PartThenSilenceAfterTheCancelTouch", kApproved.left(104), {104}, 30, false, true, Outcome::NoAnswer}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(PrepaidDialogTest, RefusedConnectionShowsSocketErrorAndStaysCancellable)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    settings().PrePhisPort = closed.serverPort();
    closed.close();
    openWithReader();
    standin.lay(kReader, QByteArray::fromHex("3B0404"));
    ASSERT_TRUE(waitStatus(QStringLiteral("통신오류:0")));
    nextCard(QByteArray::fromHex("3B0505"));
    ASSERT_TRUE(waitStatus(QStringLiteral("처리중")));
    fingerTouch(dialog->Image3);
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

// A 33-byte ATR is a 66-character id: sent whole and stored whole.
TEST_F(PrepaidDialogTest, LongestAtrIsSentAndStoredWhole)
{
    const QByteArray atr = QByteArray::fromHex("3BFF1800FF8131FE45656311086602800011"
                                               "0020F0F0F0F0F0F0F0F0F0F0F0F0F0");
    ASSERT_EQ(atr.size(), 33);
    approveCard(atr, 2);
    const QString id = QString::fromLatin1(atr.toHex().toUpper());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().left(4), QByteArray("0092"));
    EXPECT_EQ(server.requests().first().mid(20, 66), id.toLatin1());
    EXPECT_EQ(rows(), QStringList{expectedRow(1, id, 2)});
}

// An ATR of no bytes is no card id: nothing is asked, the next card is awaited.
TEST_F(PrepaidDialogTest, EmptyAtrAsksNothing)
{
    openWithReader();
    standin.lay(kReader, QByteArray());
    ASSERT_TRUE(waitStatus(QStringLiteral("카드번호읽는중")));
    expectResetTimerAndFire();
    EXPECT_TRUE(server.requests().isEmpty());
}

// The row cannot be stored: the meals stay paid (mrOk), no key goes out, and the approval is kept
// on the kiosk's disk with its record open for the store to take later; no box, the card masked.
TEST_F(PrepaidDialogTest, UnstoredApprovalStillClosesWithoutKeyAndIsKeptOnDisk)
{
    ASSERT_TRUE(db.exec(QStringLiteral("DROP SEQUENCE GEN_HPTAPPR_REGNO")));
    rec.ORDER_TIME = QStringLiteral("20261214122900"); // the stored order's stamp
    QStringList boxes;
    setMessageListener([&](const QString &text) { boxes << text; });
    approveCard(QByteArray::fromHex("3B0606060606"));
    setMessageListener({});
    EXPECT_EQ(rec.ADVSEQ, 0);
    EXPECT_EQ(rec.ADV_NAME, QStringLiteral("회사"));
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(orderAdvSeq(), 0);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('|').toStdString();
    const QList<HeldApprovals::Entry> held = HeldApprovals().pending();
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held[0].kind, HeldApprovals::Entry::Kind::Prepaid);
    EXPECT_EQ(held[0].prepaid.amount, rec.PAY_AMT);
    EXPECT_EQ(held[0].column, PaymentKeyColumn::AdvSeq);
    EXPECT_EQ(db.rows(QStringLiteral("SELECT TRIM(STATE) FROM PAY_INTENT WHERE ID = %1").arg(held[0].intent)),
              QStringList{QStringLiteral("OPEN")});
    const QString log = folder.todaysLog();
    EXPECT_TRUE(
        log.contains(QStringLiteral("Prepaid approval kept on disk until the store takes it: card ********0606")))
        << qPrintable(log);
    EXPECT_FALSE(log.contains(QStringLiteral("3B0606060606")));
}

// Without an open order to carry the key the approval row is still kept.
TEST_F(PrepaidDialogTest, RowKeptWhenOrderHasNoHeader)
{
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM HTABLE_SUB")));
    approveCard(QByteArray::fromHex("3B0707"));
    EXPECT_EQ(rows(), QStringList{expectedRow(1, QStringLiteral("3B0707"))});
    EXPECT_EQ(rec.ADVSEQ, 1);
}

struct LibraryCase
{
    const char *name;
    QString library;
};

void PrintTo(const LibraryCase &c, std::ostream *os)
{
    *os << c.name;
}

class PrepaidLibraryTest
    : public PrepaidDialogTest
    , public ::testing::WithParamInterface<LibraryCase>
{
};

// Without a usable library every call fails with 80100001 and the dialog says so.
TEST_P(PrepaidLibraryTest, EveryCallFailsInternally)
{
    qputenv("KIOSK_PCSC_LIBRARY", GetParam().library.toLocal8Bit());
    open();
    EXPECT_EQ(status(), QStringLiteral("리더기접근오류:80100001"));
    const QString log = folder.todaysLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot access ") + GetParam().library + QLatin1Char('.')));
    EXPECT_TRUE(log.contains(QStringLiteral("SCardEstablishContext failed with error code 80100001 \r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("(F_INTERNAL_ERROR).")));
    expectResetTimerAndFire();
    fingerTouch(dialog->Image3);
    ASSERT_TRUE(waitFinished());
}

INSTANTIATE_TEST_SUITE_P(Libraries, PrepaidLibraryTest,
                         ::testing::Values(LibraryCase{"Missing", QStringLiteral("/nonexistent/libpcsclite.so.1")},
                                           LibraryCase{"WithoutCancel",
                                                       (kioskBinaryDir()
                                                        + QStringLiteral("/bin/libpcsc-standin-nocancel.so"))}),
                         [](const auto &info) { return std::string(info.param.name); });

// No pcscd: the status names the missing service, not the missing context.
TEST_F(PrepaidDialogTest, ServiceNotRunning)
{
    standin.setEstablishResult(static_cast<long>(SCARD_E_NO_SERVICE));
    standin.plugReader(kReader);
    open();
    EXPECT_EQ(status(), QStringLiteral("리더기접근오류:8010001D"));
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("(E_NO_SERVICE).")));
    EXPECT_EQ(dialog->ReaderListBox->count(), 0);
    expectResetTimerAndFire();
    fingerTouch(dialog->Image3);
    ASSERT_TRUE(waitFinished());
}

// A failing service: each thread waits a handful of times a second, not in a tight loop.
TEST_F(PrepaidDialogTest, FailingWaitsPause)
{
    openWithReader();
    standin.setStatusResult(static_cast<long>(SCARD_E_NO_SERVICE));
    const long before = standin.waitCount();
    QElapsedTimer clock;
    clock.start();
    // Both threads keep trying: eight more waits come. One thread made four of them, with
    // three pauses of a quarter second between; a tight loop would make them at once.
    ASSERT_TRUE(waitUntil([&] { return standin.waitCount() >= before + 8; }));
    EXPECT_GE(clock.elapsed(), 3 * 250 - 10);
}

TEST_F(PrepaidDialogTest, ClosingEndsEveryThreadSoon)
{
    standin.plugReader("Scripted Reader 00 01");
    openWithReader();
    ASSERT_EQ(dialog->ReaderListBox->count(), 2);
    ASSERT_TRUE(waitUntil([&] { return standin.activeWaits() == 3; }));
    fingerTouch(dialog->Image3);
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // The close ends each thread once its wait is over: no wait is longer than a quarter second.
    EXPECT_GT(standin.longestWait(), 0UL);
    EXPECT_LE(standin.longestWait(), 250UL);
    EXPECT_EQ(standin.activeWaits(), 0);
    EXPECT_EQ(standin.openContexts(), 0);
}

} // namespace

namespace {

// What the customer sees while the card is awaited and while it is handled.
TEST_F(PrepaidDialogTest, ScreenShowsStatusAndCancel)
{
    server.setScript({{}, {4096}, 10, false, true});
    openWithReader();
    ASSERT_TRUE(waitExposed(dialog.get()));
    EXPECT_EQ(dialog->size(), QSize(744, 610));
    for (int n = 1; n <= 4; ++n)
        EXPECT_FALSE(dialog->SpeedButton[n]->isEnabled());
    EXPECT_FALSE(dialog->Shape1->isVisible());
    EXPECT_EQ(dialog->lMsg->font().pixelSize(), 32);
    EXPECT_TRUE(customerSees(dialog->lMsg));
    EXPECT_TRUE(customerCanTouch(dialog->Image3));
    EXPECT_TRUE(captionFits(dialog->Image3));
    dialog->grab().save((kioskBinaryDir() + QStringLiteral("/prepaid-waiting.png")));

    // The longest card number still fits the status line.
    const QByteArray atr(33, '\xAB');
    standin.lay(kReader, atr);
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    dialog->lMsg->setText(QStringLiteral("카드번호:") + atrText(atr)); // as long as it gets
    EXPECT_TRUE(dialog->Shape1->isVisible());
    EXPECT_TRUE(customerSees(dialog->lMsg));
    EXPECT_LE(dialog->lMsg->heightForWidth(dialog->lMsg->width()), dialog->lMsg->height());
    EXPECT_TRUE(customerCanTouch(dialog->Image3));
    dialog->grab().save((kioskBinaryDir() + QStringLiteral("/prepaid-card.png")));
}

} // namespace
