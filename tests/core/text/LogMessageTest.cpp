/*
 * Tests the error log and the kiosk's message dialogs. SetErrorLog stamps each line with the test
 * clock and writes it to a file named by the day under the program folder's log folder, in CP949
 * as the expected bytes show. It writes nothing, and makes no folder, when that log folder is
 * absent. DunmoMsg and plainMessageBox answer at once from KIOSK_TEST_MSGBOX when that variable is
 * set. Otherwise a Clicker armed before the call finds the modal TfmMessage and touches a key.
 * HookGuard restores the variable after each test, and the TfmMessage tests check layout, pictures
 * and key words by style and language.
 */
#include "core/runtime/Clock.h"
#include "support/TestCustomer.h"
#include "core/runtime/Cp949.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/widgets/MessageBox.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Settings.h"
#include "core/widgets/TfmMessage.h"
#include "support/Finger.h"
#include "support/TempDir.h"
#include "support/Visibility.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QLabel>

#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Restores the message-box test hook that CTest sets for every test.
class HookGuard
{
public:
    // Takes the variable as it is now. qgetenv gives a null array when the variable is unset,
    // which lets the destructor tell unset apart from set to empty.
    HookGuard()
        : m_value(qgetenv("KIOSK_TEST_MSGBOX"))
    {
    }
    ~HookGuard()
    {
        // A null copy means the variable was unset when the guard was built, so it is removed
        // rather than set to an empty value.
        if (m_value.isNull())
            qunsetenv("KIOSK_TEST_MSGBOX");
        else
            qputenv("KIOSK_TEST_MSGBOX", m_value);
    }

private:
    QByteArray m_value;
};

// Clicks `button` of the dialog as soon as it is shown; records what the dialog looked like.
struct Clicker
{
    // Object name of the key to touch. When that key is missing, disabled or hidden, poll touches
    // the style's default key instead.
    QString button;
    bool shown = false;
    bool buttonEnabled = false;
    QString text;
    QString caption;
    // Must be called before the blocking dialog call. The zero-delay timer then fires inside the
    // dialog's own event loop, so polling starts once the dialog runs.
    void arm()
    {
        QTimer::singleShot(0, [this] { poll(); });
    }
    void poll()
    {
        // While the dialog is still opening, the active modal widget may be absent or another
        // widget. The cast then gives null and polling retries every 5 ms.
        auto *dialog = qobject_cast<TfmMessage *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            QTimer::singleShot(5, [this] { poll(); });
            return;
        }
        shown = true;
        text = dialog->lMsg->text();
        auto *b = dialog->findChild<QPushButton *>(button);
        // A key counts as usable only if it exists, is enabled and is visible. A missing key gives
        // false and an empty caption.
        buttonEnabled = b && b->isEnabled() && b->isVisible();
        caption = b ? b->text() : QString();
        // Keys never close the dialog.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTest::keyClick(dialog, Qt::Key_Return);
        // The dialog still has to be closed when the named key is unusable, so the default key is
        // touched: SpeedButton1 for tag 1, SpeedButton3 otherwise. In the cases below both give
        // mrOK.
        if (buttonEnabled) {
            fingerTouch(b);
        } else {
            fingerTouch(dialog->findChild<QPushButton *>(dialog->tag() == 1 ? QStringLiteral("SpeedButton1")
                                                                            : QStringLiteral("SpeedButton3")));
        }
    }
};

} // namespace

TEST(SetErrorLog, LinesAreStampedAppendedAndSplitByDay)
{
    TestProgramFolder pg;
    // With the clock fixed two seconds before midnight, both lines stamp 23:59:58 in January's
    // file. Moving the clock past midnight sends the third line to February's file.
    Clock::setTestNow(QDateTime(QDate(2024, 1, 31), QTime(23, 59, 58)));
    SetErrorLog(QStringLiteral("첫 줄"));
    // A peer's text cannot start a line of its own: its line breaks show as escapes.
    SetErrorLog(QStringLiteral("두 줄\r\n2024-01-31 23:59:59 forged\rend\n"));
    Clock::setTestNow(QDateTime(QDate(2024, 2, 1), QTime(0, 0, 1)));
    SetErrorLog(QStringLiteral("next day"));
    // Each line is 'yyyy-MM-dd hh:mm:ss text' ended by CRLF. The forged timestamp stays inside the
    // second line because its CR and LF are written as two-character escapes.
    EXPECT_EQ(pg.read("log/K_ErrLog20240131.txt"),
              cp949::encode(QStringLiteral("2024-01-31 23:59:58 첫 줄\r\n"
                                           "2024-01-31 23:59:58 두 줄\\r\\n2024-01-31 23:59:59 forged\\rend\\n\r\n")));
    EXPECT_EQ(pg.read("log/K_ErrLog20240201.txt"), QByteArray("2024-02-01 00:00:01 next day\r\n"));
}

TEST(SetErrorLog, WithoutTheLogFolderNothingIsWrittenAndNoFolderIsMade)
{
    TestProgramFolder pg(false);
    SetErrorLog(QStringLiteral("lost"));
    EXPECT_FALSE(QFileInfo::exists(pg.file("log")));
}

TEST(SetErrorLog, LinesFromSeveralThreadsStayWhole)
{
    TestProgramFolder pg;
    std::vector<std::thread> threads;
    // Six threads write 150 lines each. Each line carries 40 Hangul characters, so interleaved
    // writes would show up as broken or merged lines.
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 150; ++i)
                SetErrorLog(QStringLiteral("thread %1 line %2 %3").arg(t).arg(i).arg(QString(40, QChar(u'가'))));
        });
    for (auto &th : threads)
        th.join();
    const QStringList lines = pg.todaysLog().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // 900 lines in all: none lost and none merged, since each one on its own must match the full
    // pattern below.
    EXPECT_EQ(lines.size(), 6 * 150);
    static const QRegularExpression whole(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d thread \\d line \\d+ 가{40}$"));
    for (const QString &line : lines)
        ASSERT_TRUE(whole.match(line).hasMatch()) << line.toStdString();
}

TEST(MaskSensitive, KeepsOnlyTheLastFourCharacters)
{
    struct Case
    {
        const char *in;
        const char *out;
    };
    // clang-format off
    const Case cases[] = {
        {"9410123456781234", "************1234"}, {"8001011234567", "*********4567"}, {"1234", "****"},
        {"12", "**"}, {"", ""}, {";9410123456781234=2512?", "*******************512?"},
    };
    // clang-format on
    for (const Case &c : cases) {
        EXPECT_EQ(maskSensitive(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
        // The QByteArray overload must mask byte for byte the same way.
        EXPECT_EQ(maskSensitive(QByteArray(c.in)), QByteArray(c.out)) << c.in;
    }
}

TEST(DunmoMsg, TestHookAnswersAtOnceAndLogs)
{
    HookGuard guard;
    TestProgramFolder pg;
    // Style 1 maps Yes and OK to mrOK and No and Cancel to mrCancel. Style 2 answers mrOK to
    // anything, since its only key is OK.
    struct Case
    {
        const char *answer;
        int style;
        const char *result;
    };
    // clang-format off
    const Case cases[] = {
        {"OK", 1, "mrOK"}, {"Cancel", 1, "mrCancel"}, {"Yes", 1, "mrOK"}, {"No", 1, "mrCancel"},
        {"OK", 2, "mrOK"}, {"Cancel", 2, "mrOK"},
    };
    // clang-format on
    for (const Case &c : cases) {
        // The variable is read at each call, so setting it before each case changes the reply.
        qputenv("KIOSK_TEST_MSGBOX", c.answer);
        const QString text = QStringLiteral("질문 %1 %2").arg(QLatin1String(c.answer)).arg(c.style);
        EXPECT_EQ(DunmoMsg(text, c.style), QLatin1String(c.result)) << c.answer << c.style;
        // A question answered by the hook is still written to today's log.
        EXPECT_TRUE(pg.todaysLog().contains(text));
    }
}

TEST(PlainMessageBox, TestHookAnswersWithAButtonOfTheBox)
{
    HookGuard guard;
    TestProgramFolder pg;
    // The hook's answer is used only when the box offers that button. For example, 'Cancel' on an
    // Ok-only box falls back to Ok.
    struct Case
    {
        const char *answer;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton result;
    };
    // clang-format off
    const Case cases[] = {
        {"Yes", QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes},
        {"No", QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
        {"OK", QMessageBox::Ok, QMessageBox::Ok},
        {"Cancel", QMessageBox::Ok, QMessageBox::Ok},
        {"Cancel", QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel},
    };
    // clang-format on
    for (const Case &c : cases) {
        qputenv("KIOSK_TEST_MSGBOX", c.answer);
        EXPECT_EQ(plainMessageBox(QMessageBox::Question, QStringLiteral("BRIOLA_K"), QStringLiteral("실행중입니다."),
                                  c.buttons),
                  c.result)
            << c.answer;
    }
    EXPECT_TRUE(pg.todaysLog().contains(QStringLiteral("실행중입니다.")));
}

TEST(DunmoMsg, RealClicksGiveTheButtonsResult)
{
    HookGuard guard;
    // With the variable removed the dialog really shows and blocks until the Clicker touches a
    // key.
    qunsetenv("KIOSK_TEST_MSGBOX");
    TestProgramFolder pg; // no pictures: the dialog shows without them
    struct Case
    {
        int style;
        const char *button;
        bool enabled;
        const char *result;
    };
    // clang-format off
    const Case cases[] = {
        {1, "SpeedButton1", true, "mrOK"}, {1, "SpeedButton2", true, "mrCancel"},
        {2, "SpeedButton3", true, "mrOK"}, {2, "SpeedButton2", false, "mrOK"}, {1, "SpeedButton4", false, "mrOK"},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.button) + " style " + std::to_string(c.style));
        Clicker clicker;
        clicker.button = QLatin1String(c.button);
        // Armed before the call, because DunmoMsg does not return until a key is touched.
        clicker.arm();
        EXPECT_EQ(DunmoMsg(QStringLiteral("첫째 줄\n둘째 줄"), c.style), QLatin1String(c.result));
        EXPECT_TRUE(clicker.shown);
        EXPECT_EQ(clicker.buttonEnabled, c.enabled);
        // The label gets the message text with its LF line break unchanged.
        EXPECT_EQ(clicker.text, QStringLiteral("첫째 줄\n둘째 줄"));
        if (c.enabled) // without the picture the touch areas draw their own captions
            EXPECT_FALSE(clicker.caption.isEmpty());
    }
}

TEST(DunmoMsg, ShowsWithTheLogFolderRemovedAndWritesNothing)
{
    HookGuard guard;
    qunsetenv("KIOSK_TEST_MSGBOX");
    // Without a log folder the dialog must still show and return its result, and nothing is
    // logged.
    TestProgramFolder pg(false);
    Clicker clicker;
    clicker.button = QStringLiteral("SpeedButton3");
    clicker.arm();
    EXPECT_EQ(DunmoMsg(QStringLiteral("알림"), 2), QStringLiteral("mrOK"));
    EXPECT_TRUE(clicker.shown);
    // Showing a message must not create the log folder as a side effect.
    EXPECT_FALSE(QFileInfo::exists(pg.file("log")));
}

TEST(TfmMessage, LayoutAndPictureOfEachStyle)
{
    TestProgramFolder pg;
    // Only style 1's picture is written, at 720×495, which is also the dialog's size. Style 2's
    // picture file is absent, so that style shows none.
    QImage picture(720, 495, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    QDir().mkpath(pg.file("image"));
    ASSERT_TRUE(picture.save(pg.file("image/K_MS02B.JPG"), "JPG"));
    resetSettings();
    for (int style : {1, 2}) {
        TfmMessage dialog;
        dialog.setTag(style);
        dialog.setMessage(QStringLiteral("확인하세요"));
        dialog.show();
        EXPECT_EQ(dialog.size(), QSize(720, 495));
        // The message label has a fixed place, whatever the style.
        EXPECT_EQ(dialog.lMsg->geometry(), QRect(213, 150, 476, 259));
        EXPECT_TRUE(dialog.lMsg->wordWrap());
        EXPECT_EQ(dialog.lMsg->font().family(), QStringLiteral("나눔바른고딕"));
        EXPECT_EQ(dialog.lMsg->font().pixelSize(), 32);
        // every key a finger hits (at least 60 px high, 120 wide), inside the dialog, below the message
        for (QPushButton *key : {dialog.SpeedButton1, dialog.SpeedButton2, dialog.SpeedButton3}) {
            EXPECT_GE(key->height(), 60) << key->objectName().toStdString();
            EXPECT_GE(key->width(), 120) << key->objectName().toStdString();
            EXPECT_TRUE(dialog.rect().contains(key->geometry())) << key->objectName().toStdString();
            EXPECT_GE(key->y(), dialog.lMsg->geometry().bottom()) << key->objectName().toStdString();
        }
        EXPECT_FALSE(dialog.SpeedButton1->geometry().intersects(dialog.SpeedButton2->geometry()));
        EXPECT_FALSE(dialog.SpeedButton4->isEnabled());
        // Style 1 has its picture here, style 2 does not.
        EXPECT_EQ(dialog.Image1->pixmap().isNull(), style == 2);
        // Style 1 has its picture, so its key draws no caption. Style 2 has no picture, so its key
        // draws its own words.
        EXPECT_EQ(dialog.SpeedButton1->text().isEmpty(), style == 1);
        dialog.close();
    }
    // pictureFor gives a relative path with a backslash separator: K_MS02B for style 1 and K_MS03B
    // for style 7.
    EXPECT_EQ(TfmMessage::pictureFor(1), QStringLiteral("image\\K_MS02B.JPG"));
    EXPECT_EQ(TfmMessage::pictureFor(7), QStringLiteral("image\\K_MS03B.JPG"));
}

// A question of several lines (a sale's cancellation: the question, the bill, the amount, the
// payment, parted by '\r' as every message is) shows each on a line of its own, all in the box.
TEST(TfmMessage, AQuestionOfSeveralLinesShowsThemInLines)
{
    TestProgramFolder pg;
    resetSettings();
    // One message is parted by lone CR and one by CRLF. Both must become four label lines split on
    // LF, with no CR left.
    for (const char *text : {"이 매출을 취소하시겠습니까?\r영수증번호 240630-01-0007\r금액 12,000원\r결제 현금",
                             "Cancel this sale?\r\nReceipt 240630-01-0007\r\nAmount 12,000 won\r\nPaid by cash"}) {
        TfmMessage dialog;
        dialog.setTag(1);
        dialog.setMessage(QString::fromUtf8(text));
        dialog.show();
        ASSERT_TRUE(waitExposed(&dialog));
        const QStringList shown = dialog.lMsg->text().split(QLatin1Char('\n'));
        ASSERT_EQ(shown.size(), 4) << text;
        EXPECT_TRUE(shown.first().endsWith(QLatin1Char('?'))) << text;
        EXPECT_FALSE(dialog.lMsg->text().contains(QLatin1Char('\r')));
        // the four lines, each unwrapped at this width, fit the message's place
        const QFontMetrics fm(dialog.lMsg->font());
        for (const QString &line : shown)
            EXPECT_LE(fm.horizontalAdvance(line), dialog.lMsg->width()) << line.toStdString();
        EXPECT_LE(4 * fm.lineSpacing(), dialog.lMsg->height());
        EXPECT_TRUE(customerSees(dialog.lMsg));
    }
}

// A customer reads the keys of the message box in the language on view: the store's picture
// of that language draws their words where it has one ("image\en_K_MS02B.JPG"); over the
// Korean picture an English customer gets keys with faces and words of their own.
TEST(TfmMessage, TheKeysSayTheirWordsInTheLanguageOnView)
{
    struct Case
    {
        const char *name;
        int language;
        bool englishPictures;
        const char *ok, *cancel; // the keys' words, as a screen reader and the voice read them
        bool keysDrawWords;      // the keys show their words themselves (else the picture does)
        QRgb picture;            // the picture shown
    };
    // The two colours tell which picture is shown. At the sampled point, the green and blue
    // channels must each be within 8 of the expected picture's values, which allows for JPG loss.
    const QRgb korean = qRgb(0, 0, 128), english = qRgb(0, 128, 0);
    // clang-format off
    const Case cases[] = {
        {"Korean", 0, true, "확인", "취소", false, korean},
        {"English, the store has the English pictures", 1, true, "OK", "Cancel", false, english},
        {"English, the store has the Korean pictures only", 1, false, "OK", "Cancel", true, korean},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestProgramFolder pg;
        QDir().mkpath(pg.file("image"));
        // The Korean pictures of both styles always exist. The en_ copies exist only in the cases
        // that say the store has them.
        for (const char *file : {"K_MS02B.JPG", "K_MS03B.JPG"}) {
            QImage picture(720, 495, QImage::Format_RGB32);
            picture.fill(korean);
            ASSERT_TRUE(picture.save(pg.file(QStringLiteral("image/") + QLatin1String(file)), "JPG"));
            if (c.englishPictures) {
                picture.fill(english);
                ASSERT_TRUE(picture.save(pg.file(QStringLiteral("image/en_") + QLatin1String(file)), "JPG"));
            }
        }
        resetSettings();
        testCustomer().choose(c.language);
        for (int style : {1, 2}) {
            TfmMessage dialog;
            dialog.setTag(style);
            dialog.setMessage(QStringLiteral("Are you sure?"));
            dialog.show();
            QApplication::processEvents();
            const QColor shown = dialog.Image1->pixmap().toImage().pixelColor(360, 300);
            EXPECT_NEAR(shown.green(), qGreen(c.picture), 8);
            EXPECT_NEAR(shown.blue(), qBlue(c.picture), 8);
            QList<std::pair<QPushButton *, const char *>> keys;
            // Style 1 offers two keys, OK and Cancel. Style 2 offers only SpeedButton3 as OK.
            if (style == 1)
                keys = {{dialog.SpeedButton1, c.ok}, {dialog.SpeedButton2, c.cancel}};
            else
                keys = {{dialog.SpeedButton3, c.ok}};
            for (const auto &[key, words] : keys) {
                SCOPED_TRACE(key->objectName().toStdString());
                EXPECT_EQ(key->accessibleName(), QString::fromUtf8(words));
                EXPECT_EQ(key->text(), c.keysDrawWords ? QString::fromUtf8(words) : QString());
                EXPECT_TRUE(customerCanTouch(key));
                EXPECT_TRUE(captionFits(key));
                // a key that draws its words hides the picture's face under it: no Korean
                // word shows through
                if (c.keysDrawWords) {
                    // The key is rendered alone onto a transparent image. A fully opaque pixel
                    // near its left edge shows that the key paints its own face over the picture.
                    QImage seen(key->size(), QImage::Format_ARGB32);
                    seen.fill(Qt::transparent);
                    key->render(&seen);
                    EXPECT_EQ(qAlpha(seen.pixel(8, key->height() / 2)), 255);
                }
            }
            dialog.close();
        }
    }
    // Reset again after the cases, which changed the customer's language.
    resetSettings();
}
