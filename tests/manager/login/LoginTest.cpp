/*
 * Tests manager login against the HSTAFF table. checkLogin() is checked for its result kinds, its
 * password-age flag and its upgrade of old MD5 digests to salted $y$ hashes. The tests also cover
 * the maintenance login taken from settings, the TfmLOGIN dialog driven by touches on its keypad,
 * and the first-manager flow through staffAccountMissing(), createFirstManager(), TfmNewManager
 * and runManagerLogin(). Fixtures call resetSettings() before and after, so values one test sets
 * do not reach the next. All ages are measured against the fixed moment kNow, and dialog tests
 * also set Clock to kNow.
 */
#include "support/Finger.h"
#include "core/settings/KioskSettings.h"
#include "support/Visibility.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"
#include "support/WaitUntil.h"
#include "support/WordsSeen.h"

#include "core/runtime/Clock.h"
#include "core/store/Database.h"
#include "core/settings/Language.h"
#include "core/settings/Settings.h"
#include "payment/LoginCheck.h"
#include "manager/TfmLOGIN.h"
#include "core/widgets/ScreenWidgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QSqlError>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStringEncoder>
#include <QTest>

namespace {

// Returns lowercase hex. Tests call toUpper() on it to build the capitalised form that staff
// logins must refuse.
QString md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The digest is taken over the CP949 bytes of the text. The "korean" row stores this form, and
// checkLogin is expected to match the same password typed as a QString.
QString cp949Md5(const QString &text)
{
    QStringEncoder enc("CP949");
    return md5Hex(enc.encode(text));
}

// A fixed moment, so the ages built with daysAgo() give the same results on any day the tests run.
const QDateTime kNow(QDate(2024, 6, 30), QTime(10, 15));

// Gives the yyyyMMdd text stored in UPDT. For example, daysAgo(90) is kNow's date minus 90 days.
QString daysAgo(int days)
{
    return kNow.date().addDays(-days).toString(QStringLiteral("yyyyMMdd"));
}

// All fields are text. An empty updt or sigub is inserted as NULL rather than as an empty string.
struct StaffRow
{
    QString id, name, pass, canGb, updt, sigub;
};

class LoginFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The rows give one account per outcome. baddate has eight digits that form no calendar
        // date, oddupdt is not in yyyyMMdd form, and sigubA is marked A. off has CANGB 1, and
        // korean stores a CP949 digest.
        resetSettings();
        ASSERT_TRUE(db.ok()) << qPrintable(db.error());
        // clang-format off
        const QList<StaffRow> rows = {
            {"100", "김관리", md5Hex("1234"), "0", daysAgo(10), ""},
            {"upper", "대문자", md5Hex("1234").toUpper(), "0", "", ""},
            {"old89", "89일", md5Hex("1234"), "0", daysAgo(89), ""},
            {"old90", "90일", md5Hex("1234"), "0", daysAgo(90), ""},
            {"baddate", "날짜", md5Hex("1234"), "0", "20241340", ""},
            {"oddupdt", "날짜2", md5Hex("1234"), "0", "2024-1-1", ""},
            {"sigubA", "A행", md5Hex("1234"), "0", "", "A"},
            {"off", "정지", md5Hex("1234"), "1", "", ""},
            {"korean", "한글", cp949Md5(QStringLiteral("비번1")), "0", "", ""},
        };
        // clang-format on
        for (const StaffRow &r : rows)
            ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO HSTAFF (USERID, USERNAME, PASS, CANGB, UPDT, SIGUB) "
                                               "VALUES (?, ?, ?, ?, ?, ?)"),
                                {r.id, r.name, r.pass, r.canGb, r.updt.isEmpty() ? QVariant() : r.updt,
                                 r.sigub.isEmpty() ? QVariant() : r.sigub}))
                << qPrintable(db.error());
        // Empty columns: no name, no password, no flags.
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO HSTAFF (USERID) VALUES ('empty')")));
    }
    // Settings are cleared again, so a maintenance ID or hash set by a test does not leak into
    // later ones.
    void TearDown() override { resetSettings(); }

    // The folder is declared before the database, so it is built first and destroyed last.
    TestProgramFolder folder;
    TestDatabase db;
};

} // namespace

TEST_F(LoginFixture, CasesAgainstTheStaffTable)
{
    struct Case
    {
        const char *id;
        QString password;
        TLoginResult::Kind kind;
        bool old;
    };
    // clang-format off
    const QList<Case> cases = {
        {"100", "1234", TLoginResult::LoggedIn, false},
        {"100", "1235", TLoginResult::WrongPassword, false},
        {"upper", "1234", TLoginResult::WrongPassword, false},  // digest differs in case only
        {"old89", "1234", TLoginResult::LoggedIn, false},
        {"old90", "1234", TLoginResult::LoggedIn, true},
        {"baddate", "1234", TLoginResult::BadDate, false},
        {"oddupdt", "1234", TLoginResult::BadDate, false},
        {"sigubA", "1234", TLoginResult::UnknownUser, false},
        {"off", "1234", TLoginResult::Disabled, false},
        {"off", "9999", TLoginResult::WrongPassword, false},    // the password is checked first
        {"korean", QStringLiteral("비번1"), TLoginResult::LoggedIn, false}, // CP949 bytes
        {"empty", "", TLoginResult::WrongPassword, false},
        {"empty", "1234", TLoginResult::WrongPassword, false},
        {"nobody", "1234", TLoginResult::UnknownUser, false},
        {"100' OR '1'='1", "1234", TLoginResult::UnknownUser, false},
        {"", "", TLoginResult::UnknownUser, false},
    };
    // clang-format on
    for (const Case &c : cases) {
        // The cases pin down several rules. The 90-day age makes old90 old but not old89. A
        // capitalised digest is refused. A disabled account is reported only after its password
        // matches. An id containing quotes and OR is treated as a plain id and finds nobody.
        const TLoginResult r = checkLogin(db.db(), QString::fromUtf8(c.id), c.password, kNow);
        EXPECT_EQ(r.kind, c.kind) << c.id << " / " << qPrintable(c.password);
        EXPECT_EQ(r.passwordOld, c.old) << c.id;
    }
    const TLoginResult ok = checkLogin(db.db(), QStringLiteral("100"), QStringLiteral("1234"), kNow);
    EXPECT_EQ(ok.userId, QStringLiteral("100"));
    EXPECT_EQ(ok.userName, QStringLiteral("김관리"));
    // One inserted row plus nine listed rows make 10. Logins, including refused ones, add no rows.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM HSTAFF")).toInt(), 10);
}

TEST_F(LoginFixture, NinetyDaysCountFromMidnightWithTheTimeOfDay)
{
    const QDateTime midnight(kNow.date(), QTime(0, 0));
    EXPECT_FALSE(checkLogin(db.db(), QStringLiteral("old90"), QStringLiteral("1234"), midnight).passwordOld);
    // The age counts from midnight with the time of day. At midnight, 90 days is not yet old, and
    // one second later it is.
    EXPECT_TRUE(checkLogin(db.db(), QStringLiteral("old90"), QStringLiteral("1234"), midnight.addSecs(1)).passwordOld);
}

// A table with a PWD column instead of PASS is compared in plain text. Its MD5 digest typed as a
// password is refused.
TEST(LoginTableWithoutPass, PlainPwdColumnIsCompared)
{
    TestProgramFolder folder;
    resetSettings();
    TestDatabase db;
    ASSERT_TRUE(db.ok()) << qPrintable(db.error());
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE HSTAFF")));
    ASSERT_TRUE(
        db.exec(QStringLiteral("CREATE TABLE HSTAFF (USERID VARCHAR(20), USERNAME VARCHAR(40), PWD VARCHAR(10), "
                               "CANGB VARCHAR(1), UPDT VARCHAR(8), SIGUB VARCHAR(1))")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO HSTAFF (USERID, USERNAME, PWD) VALUES ('7', '평문', '4321')")));
    EXPECT_EQ(checkLogin(db.db(), "7", "4321", kNow).kind, TLoginResult::LoggedIn);
    EXPECT_EQ(checkLogin(db.db(), "7", md5Hex("4321"), kNow).kind, TLoginResult::WrongPassword);
    EXPECT_EQ(checkLogin(db.db(), "7", "4322", kNow).kind, TLoginResult::WrongPassword);
}

TEST_F(LoginFixture, MaintenanceLoginOnlyWhenConfiguredAndLogged)
{
    // Off: nothing configured, the same input goes to the staff table.
    EXPECT_EQ(checkLogin(db.db(), "9876", "5432", kNow).kind, TLoginResult::UnknownUser);
    // With an ID but no hash, the maintenance login stays off and the input goes to the staff
    // table.
    settings().MaintUserID = QStringLiteral("9876");
    EXPECT_EQ(checkLogin(db.db(), "9876", "5432", kNow).kind, TLoginResult::UnknownUser); // no hash set

    // Unlike staff digests, the maintenance hash is accepted in capitals.
    settings().MaintPasswordMD5 = md5Hex("5432").toUpper(); // a hash written in capitals still counts
    EXPECT_EQ(checkLogin(db.db(), "9876", "5432", kNow).kind, TLoginResult::Maintenance);
    EXPECT_EQ(checkLogin(db.db(), "9876", "5433", kNow).kind, TLoginResult::UnknownUser);
    EXPECT_EQ(checkLogin(db.db(), "9875", "5432", kNow).kind, TLoginResult::UnknownUser);
    const QString log = folder.todaysLog();
    // Only the one successful maintenance login is logged, and the typed password never appears in
    // the log.
    EXPECT_EQ(log.count(QStringLiteral("maintenance login used")), 1);
    EXPECT_FALSE(log.contains(QStringLiteral("5432")));
}

TEST(LoginSettings, MaintenanceHashIsReadFromServersIni)
{
    TestProgramFolder folder;
    resetSettings();
    folder.write(QStringLiteral("Servers.ini"), "[KIOSK]\r\nMaintUserID=1111\r\nMaintPassword=2222\r\nMaintPasswordMD5="
                                                    + md5Hex("2222").toLatin1() + "\r\n");
    // GetiniInfo() loads the [KIOSK] section of Servers.ini. The maintenance login matches only
    // through MaintPasswordMD5, so the second file, which has only the clear MaintPassword, gives
    // no match.
    GetiniInfo();
    EXPECT_EQ(settings().MaintUserID, QStringLiteral("1111"));
    EXPECT_TRUE(maintenanceLoginMatches(QStringLiteral("1111"), QStringLiteral("2222")));
    resetSettings();
    folder.write(QStringLiteral("Servers.ini"), "[KIOSK]\r\nMaintUserID=1111\r\nMaintPassword=2222\r\n");
    GetiniInfo();
    EXPECT_FALSE(maintenanceLoginMatches(QStringLiteral("1111"), QStringLiteral("2222"))); // a clear code is not used
    resetSettings();
}

// ---- the dialog

class LoginDialog : public LoginFixture
{
protected:
    void SetUp() override
    {
        // Common messages 1 to 5 are replaced by numbered placeholders, so a test can tell from
        // the log which message the dialog showed. UserID and UserNM get sentinel values so that
        // any change to them is visible.
        LoginFixture::SetUp();
        for (int n = 1; n <= 5; ++n)
            lang().sMSG_ARRAY_COMMON[n] = QStringLiteral("공통메시지%1").arg(n);
        UserID = QStringLiteral("before");
        UserNM = QStringLiteral("이전");
        Clock::setTestNow(kNow);
        dlg = std::make_unique<TfmLOGIN>(nullptr, db.db());
        dlg->show();
        ASSERT_TRUE(waitExposed(dlg.get()));
    }
    // The dialog is destroyed before the language and clock are reset.
    void TearDown() override
    {
        dlg.reset();
        resetLanguage();
        Clock::setTestNow({});
        LoginFixture::TearDown();
    }
    // touches only where a person can make them: the key is seen, whole and on top
    void press(int n)
    {
        ASSERT_TRUE(customerCanTouch(dlg->SpeedButton[n]));
        fingerTouch(dlg->SpeedButton[n]);
    }
    void typeDigits(const QString &digits)
    {
        for (QChar c : digits)
            press(c == QLatin1Char('0') ? 11 : c.digitValue());
    }
    void login(const QString &id, const QString &pwd)
    {
        // The texts are set directly and only the login key BitBtn2 is touched, so these tests
        // check the outcome rather than the typing.
        dlg->edID->setText(id);
        dlg->edPWD->setText(pwd);
        ASSERT_TRUE(customerCanTouch(dlg->BitBtn2));
        fingerTouch(dlg->BitBtn2);
    }
    std::unique_ptr<TfmLOGIN> dlg;
};

TEST_F(LoginDialog, KeypadTypesIntoTheFocusedBoxWithinItsLimits)
{
    EXPECT_EQ(dlg->FocusControl, dlg->edID);
    // Twenty-five digits keep 20 in the ID box, and twelve digits keep 10 in the password box. The
    // keys take no focus, so typing stays in the box the user chose.
    typeDigits(QStringLiteral("1234567890123456789012345"));
    EXPECT_EQ(dlg->edID->text(), QStringLiteral("12345678901234567890"));
    press(10);
    EXPECT_EQ(dlg->edID->text(), QStringLiteral("1234567890123456789"));
    for (int n = 1; n <= 12; ++n)
        EXPECT_EQ(dlg->SpeedButton[n]->focusPolicy(), Qt::NoFocus);

    dlg->edPWD->setFocus();
    // A zero wait lets the focus change be processed, so FocusControl follows it.
    QTest::qWait(0);
    EXPECT_EQ(dlg->FocusControl, dlg->edPWD);
    typeDigits(QStringLiteral("987654321098"));
    EXPECT_EQ(dlg->edPWD->text(), QStringLiteral("9876543210"));
    EXPECT_EQ(dlg->edPWD->echoMode(), QLineEdit::Password);
    press(12); // CLEAR empties the box entered last
    EXPECT_TRUE(dlg->edPWD->text().isEmpty());
    EXPECT_EQ(dlg->edID->text(), QStringLiteral("1234567890123456789"));
}

// The keys' words are of the language on view: the clear key and the login key.
TEST_F(LoginDialog, TheKeysSpeakTheLanguageOnView)
{
    // A new dialog is built for each language, because the words on view are read at construction.
    // The default is set back to 0 afterwards.
    for (const int language : {0, 1}) {
        SCOPED_TRACE(language);
        kioskSettings().DEFAULT_LANGUAGE = language;
        TfmLOGIN d(nullptr, db.db());
        d.show();
        ASSERT_TRUE(waitExposed(&d));
        const QStringList seen = wordsSeen(&d);
        EXPECT_TRUE(inLanguageOnView(seen, language == 1)) << seen.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(seen.contains(d.BitBtn2->text()));
        EXPECT_TRUE(seen.contains(d.SpeedButton[12]->text()));
    }
    kioskSettings().DEFAULT_LANGUAGE = 0;
}

TEST_F(LoginDialog, RefusalsKeepTheDialogAndTheTypedTexts)
{
    struct Case
    {
        QString id, pwd, message;
    };
    // clang-format off
    const QList<Case> cases = {
        {"nobody", "1234", "공통메시지2"},
        {"100", "7391", "공통메시지3"},
        {"off", "1234", "공통메시지4"},
        {"baddate", "1234", "20241340"},
    };
    // clang-format on
    for (const Case &c : cases) {
        // By the placeholders set in SetUp, message 2 is expected for an unknown user, 3 for a
        // wrong password and 4 for a disabled account. A bad date is logged as the stored UPDT
        // text itself.
        login(c.id, c.pwd);
        EXPECT_TRUE(dlg->isVisible()) << qPrintable(c.id);
        EXPECT_EQ(dlg->edID->text(), c.id);
        EXPECT_EQ(dlg->edPWD->text(), c.pwd);
        EXPECT_TRUE(folder.todaysLog().contains(c.message)) << qPrintable(c.id);
    }
    EXPECT_EQ(UserID, QStringLiteral("before"));
    EXPECT_FALSE(folder.todaysLog().contains(QStringLiteral("7391"))); // typed passwords never logged
}

TEST_F(LoginDialog, SuccessSetsTheUserAndWarnsOfAnOldPassword)
{
    // A correct password on a 90-day-old account closes the dialog with mrOk, sets UserID and
    // UserNM, and logs message 5.
    login(QStringLiteral("old90"), QStringLiteral("1234"));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), TfmLOGIN::mrOk);
    EXPECT_EQ(UserID, QStringLiteral("old90"));
    EXPECT_EQ(UserNM, QStringLiteral("90일"));
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("공통메시지5")));
}

TEST_F(LoginDialog, MaintenanceLoginLeavesTheUser)
{
    settings().MaintUserID = QStringLiteral("9876");
    settings().MaintPasswordMD5 = md5Hex("5432");
    // The maintenance login closes with mrOk and logs message 1, but leaves the user as it was.
    login(QStringLiteral("9876"), QStringLiteral("5432"));
    EXPECT_EQ(dlg->result(), TfmLOGIN::mrOk);
    EXPECT_EQ(UserID, QStringLiteral("before"));
    EXPECT_EQ(UserNM, QStringLiteral("이전"));
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("공통메시지1")));
}

TEST_F(LoginDialog, CloseButtonGivesAnotherResult)
{
    // the captions of the two boxes are read at the screen
    EXPECT_TRUE(customerSees(dlg->Panel3, 14));
    EXPECT_TRUE(customerSees(dlg->Panel1, 14));
    ASSERT_TRUE(customerCanTouch(dlg->Image2));
    // Image2 closes the dialog with a result other than mrOk.
    fingerTouch(dlg->Image2);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_NE(dlg->result(), TfmLOGIN::mrOk);
}

// ---- the passwords' hashes

TEST(StaffPassword, ASaltedHashOfItsOwnEachTimeAndTheOldDigestStillRecognised)
{
    // Each call hashes with a new salt, so equal passwords give different strings. Both must still
    // verify.
    const QString first = staffPasswordHash(QStringLiteral("246810"));
    const QString second = staffPasswordHash(QStringLiteral("246810"));
    ASSERT_TRUE(first.startsWith(QStringLiteral("$y$"))) << qPrintable(first); // yescrypt
    EXPECT_NE(first, second);                                                  // salted
    EXPECT_FALSE(first.contains(QStringLiteral("246810")));
    struct Case
    {
        QString stored, typed;
        StaffPasswordMatch match;
    };
    // clang-format off
    const QList<Case> cases = {
        {first, "246810", StaffPasswordMatch::Hash},
        {second, "246810", StaffPasswordMatch::Hash},
        {first, "246811", StaffPasswordMatch::No},
        {first, "", StaffPasswordMatch::No},
        {first.left(first.size() - 1), "246810", StaffPasswordMatch::No}, // a cut hash
        {"$y$nonsense", "246810", StaffPasswordMatch::No},
        {md5Hex("1234"), "1234", StaffPasswordMatch::OldDigest},
        {md5Hex("1234"), "1235", StaffPasswordMatch::No},
        {md5Hex("1234").toUpper(), "1234", StaffPasswordMatch::No},
        {md5Hex("1234"), md5Hex("1234"), StaffPasswordMatch::No}, // the digest itself is no password
        {"", "", StaffPasswordMatch::No},
    };
    // clang-format on
    for (const Case &c : cases)
        EXPECT_EQ(staffPasswordMatches(c.stored, c.typed), c.match)
            << qPrintable(c.stored) << " / " << qPrintable(c.typed);
}

TEST_F(LoginFixture, AnOldDigestIsAcceptedOnceAndReplacedByAHashAtTheNextSuccessfulLogin)
{
    // Reads the stored PASS value of one account, to see when it changes.
    const auto pass = [&](const char *id) {
        return db.scalar(QStringLiteral("SELECT PASS FROM HSTAFF WHERE USERID = ?"), {QString::fromUtf8(id)})
            .toString();
    };
    // refused logins leave the digest
    EXPECT_EQ(checkLogin(db.db(), "100", "9999", kNow).kind, TLoginResult::WrongPassword);
    EXPECT_EQ(checkLogin(db.db(), "off", "1234", kNow).kind, TLoginResult::Disabled);
    EXPECT_EQ(pass("100"), md5Hex("1234"));
    EXPECT_EQ(pass("off"), md5Hex("1234"));

    // Only a successful login replaces the digest with a $y$ hash. The refused and disabled logins
    // above leave their rows unchanged.
    EXPECT_EQ(checkLogin(db.db(), "100", "1234", kNow).kind, TLoginResult::LoggedIn);
    const QString hash = pass("100");
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$y$"))) << qPrintable(hash);
    EXPECT_EQ(staffPasswordMatches(hash, QStringLiteral("1234")), StaffPasswordMatch::Hash);
    // from now on the hash is what counts, and it stays as it is
    EXPECT_EQ(checkLogin(db.db(), "100", "1234", kNow).kind, TLoginResult::LoggedIn);
    EXPECT_EQ(checkLogin(db.db(), "100", "1235", kNow).kind, TLoginResult::WrongPassword);
    EXPECT_EQ(checkLogin(db.db(), "100", md5Hex("1234"), kNow).kind, TLoginResult::WrongPassword);
    // Further logins verify against the hash and do not rewrite it.
    EXPECT_EQ(pass("100"), hash);
    // a Korean password too
    EXPECT_EQ(checkLogin(db.db(), "korean", QStringLiteral("비번1"), kNow).kind, TLoginResult::LoggedIn);
    // The second login succeeds against the hash written by the first, which was checked against
    // the CP949 digest.
    EXPECT_EQ(checkLogin(db.db(), "korean", QStringLiteral("비번1"), kNow).kind, TLoginResult::LoggedIn);
    EXPECT_TRUE(pass("korean").startsWith(QStringLiteral("$y$")));
    EXPECT_FALSE(folder.todaysLog().contains(QStringLiteral("1234")));
}

// A store made before the hashes: its PASS column is too short for one and is widened.
TEST(LoginOldSchema, ThePassColumnOfAnEarlierStoreIsWidenedForTheHash)
{
    TestProgramFolder folder;
    resetSettings();
    TestDatabase db;
    ASSERT_TRUE(db.ok()) << qPrintable(db.error());
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE HSTAFF")));
    // PASS VARCHAR(32) holds an MD5 hex digest but not a $y$ hash. The successful login must widen
    // the column, log "PASS widened", and then store the hash.
    ASSERT_TRUE(
        db.exec(QStringLiteral("CREATE TABLE HSTAFF (USERID VARCHAR(20) NOT NULL PRIMARY KEY, USERNAME VARCHAR(40), "
                               "PASS VARCHAR(32), CANGB VARCHAR(1) DEFAULT '0', UPDT VARCHAR(8), SIGUB VARCHAR(1))")));
    ASSERT_TRUE(
        db.exec(QStringLiteral("INSERT INTO HSTAFF (USERID, USERNAME, PASS, SIGUB) VALUES ('1', '점장', ?, 'M')"),
                {md5Hex("1234")}));
    EXPECT_EQ(checkLogin(db.db(), "1", "1234", kNow).kind, TLoginResult::LoggedIn);
    const QString hash = db.scalar(QStringLiteral("SELECT PASS FROM HSTAFF WHERE USERID = '1'")).toString();
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$y$"))) << qPrintable(hash);
    EXPECT_EQ(checkLogin(db.db(), "1", "1234", kNow).kind, TLoginResult::LoggedIn);
    EXPECT_TRUE(folder.todaysLog().contains(QStringLiteral("PASS widened")));
}

// ---- the first manager of a store without staff

class FirstManager : public ::testing::Test
{
protected:
    // The empty test table is the starting state, and UserID and UserNM are cleared so a stored
    // manager shows up in them.
    void SetUp() override
    {
        resetSettings();
        ASSERT_TRUE(db.ok()) << qPrintable(db.error());
        Clock::setTestNow(kNow);
        UserID.clear();
        UserNM.clear();
    }
    void TearDown() override
    {
        dlg.reset();
        Clock::setTestNow({});
        resetSettings();
    }
    void open()
    {
        dlg = std::make_unique<TfmNewManager>(nullptr, db.db());
        dlg->show();
        ASSERT_TRUE(waitExposed(dlg.get()));
    }
    // typed on the screen's keypad into `box`, as staff would
    void type(QLineEdit *box, const QString &digits)
    {
        box->setFocus();
        QTest::qWait(0);
        ASSERT_TRUE(customerCanTouch(dlg->SpeedButton[12]));
        fingerTouch(dlg->SpeedButton[12]); // CLEAR
        for (QChar c : digits) {
            QPushButton *key = dlg->SpeedButton[c == QLatin1Char('0') ? 11 : c.digitValue()];
            ASSERT_TRUE(customerCanTouch(key));
            fingerTouch(key);
        }
    }
    void store(const QString &id, const QString &password, const QString &again)
    {
        type(dlg->edID, id);
        type(dlg->edPWD, password);
        type(dlg->edPWD2, again);
        ASSERT_TRUE(customerCanTouch(dlg->btnStore));
        fingerTouch(dlg->btnStore);
    }
    // Counts every staff row, including ones marked A or disabled.
    int staffRows() { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM HSTAFF")).toInt(); }

    TestProgramFolder folder;
    TestDatabase db;
    std::unique_ptr<TfmNewManager> dlg;
};

TEST_F(FirstManager, OnlyAStoreThatNeverHadStaffAsksForOne)
{
    // Any row at all, even one marked A or disabled, counts as staff having existed.
    // createFirstManager() is then refused and adds no row. An unreadable table also reports no
    // missing account, so a database error never opens registration.
    EXPECT_TRUE(staffAccountMissing(db.db()));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO HSTAFF (USERID, PASS, SIGUB) VALUES ('gone', 'x', 'A')")));
    // a store whose every account is marked 'A' had staff: no registration for anyone who comes
    EXPECT_FALSE(staffAccountMissing(db.db()));
    QString error;
    EXPECT_FALSE(createFirstManager(db.db(), QStringLiteral("9"), QStringLiteral("13579111"), kNow, &error));
    EXPECT_EQ(db.rows(QStringLiteral("SELECT USERID FROM HSTAFF")), QStringList{QStringLiteral("gone")});
    EXPECT_EQ(checkLogin(db.db(), "gone", "x", kNow).kind, TLoginResult::UnknownUser);
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO HSTAFF (USERID, PASS, CANGB) VALUES ('off', 'x', '1')")));
    EXPECT_FALSE(staffAccountMissing(db.db()));
    // unreadable: never taken for "no account"
    ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE HSTAFF")));
    EXPECT_FALSE(staffAccountMissing(db.db()));
}

TEST_F(FirstManager, RefusedEntriesKeepTheScreenAndStoreNothing)
{
    open();
    EXPECT_TRUE(customerSees(dlg->lbExplain, 14));
    for (QLabel *caption : {dlg->lbID, dlg->lbPWD, dlg->lbPWD2})
        EXPECT_TRUE(customerSees(caption, 14));
    // The warning stays hidden because the test has no server and uses no well-known password.
    EXPECT_FALSE(dlg->lbWarning->isVisible()); // no server, no well-known password
    struct Case
    {
        QString id, password, again, message;
    };
    // clang-format off
    const QList<Case> cases = {
        {"", "246810", "246810", "관리자 번호를 입력하십시오."},
        {"7", "24681", "24681", "비밀번호는 6자리 이상이어야 합니다."},
        {"7", "246810", "246811", "두 비밀번호가 다릅니다. 다시 입력하십시오."},
        {"7", "246810", "", "두 비밀번호가 다릅니다. 다시 입력하십시오."},
    };
    // clang-format on
    for (const Case &c : cases) {
        store(c.id, c.password, c.again);
        EXPECT_TRUE(dlg->isVisible()) << qPrintable(c.message);
        EXPECT_TRUE(folder.todaysLog().contains(c.message)) << qPrintable(c.message);
    }
    // after two different passwords both boxes are empty again
    EXPECT_TRUE(dlg->edPWD->text().isEmpty());
    EXPECT_TRUE(dlg->edPWD2->text().isEmpty());
    EXPECT_EQ(staffRows(), 0);
    EXPECT_TRUE(UserID.isEmpty());
}

TEST_F(FirstManager, TheNewManagerIsStoredWithAHashAndLogsInFromThenOn)
{
    open();
    // A valid entry stores one row with CANGB 0, UPDT set to kNow's date, SIGUB M and a $y$ hash.
    // It also sets UserID and closes the dialog with mrOk.
    store(QStringLiteral("77"), QStringLiteral("2468101214"), QStringLiteral("2468101214"));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), TfmNewManager::mrOk);
    EXPECT_EQ(UserID, QStringLiteral("77"));
    const QStringList rows = db.rows(QStringLiteral("SELECT USERID, CANGB, UPDT, SIGUB FROM HSTAFF"));
    EXPECT_EQ(rows, QStringList{QStringLiteral("77|0|20240630|M")});
    const QString hash = db.scalar(QStringLiteral("SELECT PASS FROM HSTAFF")).toString();
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$y$"))) << qPrintable(hash);
    EXPECT_FALSE(staffAccountMissing(db.db()));
    EXPECT_EQ(checkLogin(db.db(), "77", "2468101214", kNow).kind, TLoginResult::LoggedIn);
    EXPECT_EQ(checkLogin(db.db(), "77", "246810121", kNow).kind, TLoginResult::WrongPassword);
    EXPECT_FALSE(folder.todaysLog().contains(QStringLiteral("2468101214")));

    // Another kiosk that still shows the screen stores no second manager.
    QString error;
    // Once one manager exists, a second createFirstManager() is refused, and the row count stays
    // at 1.
    EXPECT_FALSE(createFirstManager(db.db(), QStringLiteral("88"), QStringLiteral("13579111"), kNow, &error));
    EXPECT_EQ(staffRows(), 1);
}

// The manager entry opens the first manager's screen while there is no account, the login after.
TEST_F(FirstManager, TheManagerEntryAsksForTheFirstManagerBeforeAnythingElse)
{
    const QString name = QString::fromLatin1(QSqlDatabase::defaultConnection);
    {
        // The default connection is opened on the test database so that runManagerLogin() finds
        // it. The block ends before removeDatabase() below, so no copy of the handle is still
        // alive then.
        QSqlDatabase entry = StoreDatabase::addConnection(name, db.path(), QStringLiteral("masterkey"));
        ASSERT_TRUE(entry.open()) << qPrintable(entry.lastError().text());
    }
    QStringList shown;
    // Arms a 300 ms timer before each call, because the dialog runs while runManagerLogin() is
    // still in progress. The timer records the class of the active modal dialog, or "none", and
    // rejects it, so each call returns false.
    const auto closeWhatIsShown = [&] {
        QTimer::singleShot(300, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            shown << (modal ? QString::fromLatin1(modal->metaObject()->className()) : QStringLiteral("none"));
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        });
    };
    closeWhatIsShown();
    EXPECT_FALSE(runManagerLogin(nullptr));
    // every account marked 'A': the login, never the registration again
    ASSERT_TRUE(
        db.exec(QStringLiteral("INSERT INTO HSTAFF (USERID, PASS, SIGUB) VALUES ('1', ?, 'A')"), {md5Hex("1234")}));
    closeWhatIsShown();
    EXPECT_FALSE(runManagerLogin(nullptr));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO HSTAFF (USERID, PASS) VALUES ('2', ?)"), {md5Hex("1234")}));
    closeWhatIsShown();
    EXPECT_FALSE(runManagerLogin(nullptr));
    // An empty table opens TfmNewManager. After that, whether the only row is marked A or there
    // are ordinary rows, the login dialog opens.
    EXPECT_EQ(shown,
              (QStringList{QStringLiteral("TfmNewManager"), QStringLiteral("TfmLOGIN"), QStringLiteral("TfmLOGIN")}));
    // The default connection is closed and removed, so later tests do not find it open.
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}
