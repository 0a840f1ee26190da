/*
 * Builds the two keypad screens that let staff into the manager menu, and the function that
 * chooses between them. runManagerLogin asks the store database whether any staff account exists.
 * With none, it runs TfmNewManager to store the first manager; otherwise it runs TfmLOGIN, which
 * hands the typed ID and password to checkLogin and reacts to each result kind. Both forms share
 * the on-screen keypad, the masterkey warning line and one focus rule: an event filter records in
 * FocusControl the last edit box that took focus, and keypad keys type into the focused box or,
 * failing that, into FocusControl. On success both forms set UserID and UserNM and close with
 * mrOk.
 */
#include "manager/TfmLOGIN.h"

#include "core/runtime/Clock.h"
#include "core/store/DataModule.h"
#include "core/store/WellKnownPassword.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "payment/LoginCheck.h"

#include <QEvent>
#include <functional>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
QString commonMessage(int n)
{
    // n must be a valid index into the store language's common message table.
    return storeLang().sMSG_ARRAY_COMMON[n];
}

// The red line of the manager's screens while the store's server answers to masterkey; hidden
// otherwise.
QLabel *wellKnownPasswordWarning(QWidget *form, int y)
{
    auto *l = new QLabel(form);
    l->setObjectName(QStringLiteral("lbWarning"));
    l->setGeometry(60, y, 960, 170);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    QFont f = form->font();
    f.setPointSize(18);
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: white; background: #b00020; padding: 12px;"));
    l->setText(Words::store().word(
        "경고: 매장 데이터베이스 서버가 누구나 아는 비밀번호(masterkey)로 열립니다. 같은 네트워크의 "
        "누구나 매출과 가격을 읽고 바꿀 수 있습니다. 서버 컴퓨터와 모든 키오스크의 Servers.ini "
        "[KIOSK] DBPassword를 매장 고유의 비밀번호로 바꾸십시오.",
        "Warning: the store database server opens with the password everyone knows (masterkey). "
        "Anyone on the network can read and change sales and prices. Set a password of the "
        "store's own as Servers.ini [KIOSK] DBPassword on the server machine and every kiosk."));
    // Visibility is read once, when the form is built. A later change of wellKnownPasswordInUse
    // does not show or hide the line on a form that is already open.
    l->setVisible(StoreDatabase::wellKnownPasswordInUse);
    return l;
}

// The 3 x 4 keypad of the login screens: digits 1-9, then "<", 0, "CLEAR". The buttons take no
// focus, so the edit box keeps it while they are touched.
void addLoginKeypad(QWidget *form, int y0, std::array<QPushButton *, 13> &keys,
                    const std::function<void(QPushButton *)> &clicked)
{
    QFont big = form->font();
    big.setPointSize(28);
    // Key n sits in cell n-1 of a 3-wide grid. Example: key 5 (cell 4) is column 1, row 1, at x =
    // 240 + 210 = 450 and y = y0 + 160. Key 12 (cell 11) is column 2, row 3.
    const int x0 = 240, w = 200, h = 150, gap = 10;
    for (int n = 1; n <= 12; ++n) {
        auto *b = new QPushButton(form);
        b->setObjectName(QStringLiteral("SpeedButton%1").arg(n));
        b->setFocusPolicy(Qt::NoFocus);
        b->setFont(big);
        const int cell = n - 1;
        b->setGeometry(x0 + (cell % 3) * (w + gap), y0 + (cell / 3) * (h + gap), w, h);
        if (n <= 9) {
            b->setText(QString::number(n));
            // Tag carries the digit to type. Keys 10 and 12 have no Tag; typeLoginKey and
            // BitBtn3Click tell them apart by tooltip.
            b->setProperty("Tag", n);
        } else if (n == 10) {
            b->setText(QStringLiteral("←"));
            b->setToolTip(QStringLiteral("<"));
        } else if (n == 11) {
            b->setText(QStringLiteral("0"));
            b->setProperty("Tag", 0);
        } else {
            b->setText(Words::store().keypadCaption(QStringLiteral("CLEAR")));
            b->setToolTip(QStringLiteral("CLEAR"));
        }
        // b is captured so the handler receives the touched key itself. Index 0 of keys is never
        // filled.
        QObject::connect(b, &QPushButton::clicked, form, [clicked, b] { clicked(b); });
        keys[n] = b;
    }
}

// A key of the keypad on `target` (the box typed in last): CLEAR empties it, "<" takes the
// last character, a digit goes in within the box's length limit.
void typeLoginKey(QPushButton *button, QLineEdit *target)
{
    if (!target)
        return;
    // Testing the tooltip rather than the caption keeps this working whatever text keypadCaption
    // gives CLEAR in the current language.
    if (button->toolTip() == QLatin1String("CLEAR"))
        target->clear();
    else if (button->toolTip() == QLatin1String("<"))
        target->backspace();
    else
        target->insert(QString::number(button->property("Tag").toInt()));
}
} // namespace

// db may be left invalid. BitBtn2Click then falls back to storeDb() at the moment of each login
// attempt.
TfmLOGIN::TfmLOGIN(QWidget *parent, QSqlDatabase db)
    : TfmMNG_STD(parent)
    , m_db(db)
{
    setObjectName(QStringLiteral("fmLOGIN"));
    QFont big = font();
    big.setPointSize(28);

    Panel3 = new QLabel(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setGeometry(140, 400, 260, 90);
    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(140, 510, 260, 90);
    // the field captions as large as what is typed beside them
    for (QLabel *l : {Panel3, Panel1}) {
        l->setFont(big);
        l->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
        l->setStyleSheet(QStringLiteral("color: white; padding-right: 16px;"));
    }

    edID = new QLineEdit(this);
    edID->setObjectName(QStringLiteral("edID"));
    edID->setGeometry(420, 400, 520, 90);
    edID->setMaxLength(20);
    edID->setFont(big);
    edPWD = new QLineEdit(this);
    edPWD->setObjectName(QStringLiteral("edPWD"));
    edPWD->setGeometry(420, 510, 520, 90);
    edPWD->setMaxLength(10);
    edPWD->setEchoMode(QLineEdit::Password);
    edPWD->setFont(big);
    // The filters record which of the two boxes took focus last, giving keypad typing a target.
    edID->installEventFilter(this);
    edPWD->installEventFilter(this);

    addLoginKeypad(this, 660, SpeedButton, [this](QPushButton *b) { BitBtn3Click(b); });
    // These repeat the keypad's layout numbers so the login button spans its three columns: width
    // 3*200 + 2*10 = 620, placed at y 660 + 4*160 = 1300, one row below the keypad's four rows.
    const int x0 = 240, y0 = 660, w = 200, h = 150, gap = 10;

    BitBtn2 = new QPushButton(Words::store().word("로그인", "Log in"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setFocusPolicy(Qt::NoFocus);
    BitBtn2->setFont(big);
    BitBtn2->setGeometry(x0, y0 + 4 * (h + gap), 3 * w + 2 * gap, h);
    connect(BitBtn2, &QPushButton::clicked, this, &TfmLOGIN::BitBtn2Click);
    BitBtn1 = new QPushButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->hide();
    connect(BitBtn1, &QPushButton::clicked, this, &TfmLOGIN::BitBtn2Click);
    // The warning sits one row further down, at y = 660 + 5*160 + 20 = 1480.
    lbWarning = wellKnownPasswordWarning(this, y0 + 5 * (h + gap) + 20);
}

void TfmLOGIN::showEvent(QShowEvent *event)
{
    TfmMNG_STD::showEvent(event);
    FormShow();
}

// Runs on every show, so captions follow the current language and typing restarts in the ID box.
// The boxes are not cleared, so earlier text stays.
void TfmLOGIN::FormShow()
{
    const TLanguage &l = storeLang();
    Label3->setText(l.sDSP_ARRAY_LABEL[DSP_LABEL_LOGIN_TITLE]);
    Panel3->setText(l.sDSP_ARRAY_LABEL[DSP_LABEL_LOGIN_ID]);
    Panel1->setText(l.sDSP_ARRAY_LABEL[DSP_LABEL_LOGIN_PASSWORD]);
    edID->setFocus();
    // Set here as well, so the keypad has a target even before any FocusIn has reached
    // eventFilter.
    FocusControl = edID;
}

bool TfmLOGIN::eventFilter(QObject *watched, QEvent *event)
{
    // Only FocusIn on the two boxes is recorded. All events still pass on to the base filter
    // below.
    if (event->type() == QEvent::FocusIn && (watched == edID || watched == edPWD))
        FocusControl = static_cast<QLineEdit *>(watched);
    return TfmMNG_STD::eventFilter(watched, event);
}

void TfmLOGIN::BitBtn3Click(QPushButton *button)
{
    // CLEAR empties FocusControl alone, not focusWidget(). If the QPointer has gone null, it
    // returns without touching any box.
    if (button->toolTip() == QLatin1String("CLEAR")) {
        if (FocusControl)
            FocusControl->clear();
        return;
    }
    // Digits and backspace go to the box with the focus (the one entered last, since the
    // keypad takes none); edited directly, the box's length limit holds.
    QLineEdit *target = qobject_cast<QLineEdit *>(focusWidget());
    if (target != edID && target != edPWD)
        target = FocusControl;
    typeLoginKey(button, target);
}

void TfmLOGIN::BitBtn2Click()
{
    // An invalid m_db means the constructor got no database, so storeDb() is looked up at each
    // press.
    QSqlDatabase db = m_db.isValid() ? m_db : storeDb();
    const TLoginResult r = checkLogin(db, edID->text(), edPWD->text(), Clock::now());
    switch (r.kind) {
    case TLoginResult::Maintenance:
        // Maintenance login closes with mrOk without setting UserID or UserNM.
        DunmoMsg(commonMessage(DSP_MSG_COMMON_MAINT_LOGIN), 2);
        done(mrOk);
        return;
    // Failures show a message and return, leaving the form open with the typed text for another
    // try.
    case TLoginResult::UnknownUser: DunmoMsg(commonMessage(DSP_MSG_COMMON_UNKNOWN_USER), 2); return;
    case TLoginResult::WrongPassword: DunmoMsg(commonMessage(DSP_MSG_COMMON_WRONG_PASSWORD), 2); return;
    case TLoginResult::Disabled: DunmoMsg(commonMessage(DSP_MSG_COMMON_USER_NOT_ALLOWED), 2); return;
    case TLoginResult::BadDate:
        // This message is fixed Korean text rather than an entry from the language tables;
        // r.detail is shown between the brackets.
        DunmoMsg(QStringLiteral("비밀번호 변경일자(UPDT)가 올바른 날짜가 아닙니다 [") + r.detail
                     + QStringLiteral("]\r관리자에게 문의하세요."),
                 2);
        return;
    case TLoginResult::DatabaseError: DunmoMsg(r.detail, 2); return;
    case TLoginResult::LoggedIn:
        // An old password still logs in. The message is shown first, and the login then goes
        // ahead.
        if (r.passwordOld)
            DunmoMsg(commonMessage(DSP_MSG_COMMON_PASSWORD_TOO_OLD), 2);
        UserID = r.userId;
        UserNM = r.userName;
        done(mrOk);
        return;
    }
}

// ---- the first manager

TfmNewManager::TfmNewManager(QWidget *parent, QSqlDatabase db)
    : TfmMNG_STD(parent)
    , m_db(db)
{
    setObjectName(QStringLiteral("fmNewManager"));
    QFont big = font();
    big.setPointSize(28);
    QFont text = font();
    text.setPointSize(20);

    lbExplain = new QLabel(this);
    lbExplain->setObjectName(QStringLiteral("lbExplain"));
    lbExplain->setGeometry(60, 220, 960, 160);
    lbExplain->setWordWrap(true);
    lbExplain->setAlignment(Qt::AlignCenter);
    lbExplain->setFont(text);
    lbExplain->setStyleSheet(QStringLiteral("color: white;"));

    // Three rows 110 px apart. Index 0 is the ID, 1 the password and 2 its repeat, and these four
    // arrays are tied together by position.
    const int fieldY[] = {400, 510, 620};
    QLabel **captions[] = {&lbID, &lbPWD, &lbPWD2};
    QLineEdit **fields[] = {&edID, &edPWD, &edPWD2};
    const char *names[] = {"edID", "edPWD", "edPWD2"};
    for (int i = 0; i < 3; ++i) {
        auto *caption = new QLabel(this);
        caption->setGeometry(40, fieldY[i], 360, 90);
        caption->setFont(big);
        caption->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
        caption->setStyleSheet(QStringLiteral("color: white; padding-right: 16px;"));
        *captions[i] = caption;
        auto *field = new QLineEdit(this);
        field->setObjectName(QLatin1String(names[i]));
        field->setGeometry(420, fieldY[i], 520, 90);
        field->setFont(big);
        field->setMaxLength(i == 0 ? 20 : 10); // as the login's boxes
        if (i > 0)
            field->setEchoMode(QLineEdit::Password);
        field->installEventFilter(this);
        *fields[i] = field;
    }

    // The third field ends at y 710, so this keypad starts lower than the login's, at 770. The
    // store button falls at 770 + 4*160 = 1410 and the warning at 770 + 5*160 + 20 = 1590.
    const int y0 = 770, h = 150, gap = 10;
    addLoginKeypad(this, y0, SpeedButton, [this](QPushButton *b) { KeyClick(b); });
    btnStore = new QPushButton(this);
    btnStore->setObjectName(QStringLiteral("btnStore"));
    btnStore->setFocusPolicy(Qt::NoFocus);
    btnStore->setFont(big);
    // Its width of 620 equals the keypad's three columns with their two gaps.
    btnStore->setGeometry(240, y0 + 4 * (h + gap), 620, h);
    connect(btnStore, &QPushButton::clicked, this, &TfmNewManager::StoreClick);
    lbWarning = wellKnownPasswordWarning(this, y0 + 5 * (h + gap) + 20);
}

void TfmNewManager::showEvent(QShowEvent *event)
{
    TfmMNG_STD::showEvent(event);
    // Captions are set on every show, so they follow the language current at that moment.
    Label3->setText(Words::store().word("관리자 등록", "New manager"));
    lbExplain->setText(Words::store()
                           .word("이 매장에는 아직 관리자 계정이 없습니다. 관리자 번호와 비밀번호(%1자리 이상)를 "
                                 "정하십시오. 비밀번호는 두 번 입력합니다.",
                                 "This store has no manager account yet. Choose the manager's number and a "
                                 "password of at least %1 digits, typed twice.")
                           .arg(kMinStaffPasswordLength));
    lbID->setText(Words::store().word("관리자 번호", "Manager no."));
    lbPWD->setText(Words::store().word("비밀번호", "Password"));
    lbPWD2->setText(Words::store().word("비밀번호 확인", "Again"));
    btnStore->setText(Words::store().word("등록", "Store"));
    edID->setFocus();
    FocusControl = edID;
}

bool TfmNewManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && (watched == edID || watched == edPWD || watched == edPWD2))
        FocusControl = static_cast<QLineEdit *>(watched);
    return TfmMNG_STD::eventFilter(watched, event);
}

void TfmNewManager::KeyClick(QPushButton *button)
{
    // Unlike the login, CLEAR also goes through typeLoginKey, so it empties the focused box, or
    // FocusControl when no box has focus.
    QLineEdit *target = qobject_cast<QLineEdit *>(focusWidget());
    if (target != edID && target != edPWD && target != edPWD2)
        target = FocusControl;
    typeLoginKey(button, target);
}

void TfmNewManager::StoreClick()
{
    // The ID is trimmed before the empty test and before it is stored. The password is used
    // exactly as typed.
    const QString id = edID->text().trimmed();
    const QString password = edPWD->text();
    if (id.isEmpty()) {
        DunmoMsg(Words::store().word("관리자 번호를 입력하십시오.", "Type the manager's number."), 2);
        edID->setFocus();
        return;
    }
    // The length is counted in characters of the untrimmed password.
    if (password.size() < kMinStaffPasswordLength) {
        DunmoMsg(Words::store()
                     .word("비밀번호는 %1자리 이상이어야 합니다.", "The password needs at least %1 digits.")
                     .arg(kMinStaffPasswordLength),
                 2);
        edPWD->setFocus();
        return;
    }
    // On a mismatch both password boxes are emptied and typing restarts in the first one, while
    // the ID is kept.
    if (edPWD2->text() != password) {
        DunmoMsg(Words::store().word("두 비밀번호가 다릅니다. 다시 입력하십시오.",
                                     "The two passwords differ. Type them again."),
                 2);
        edPWD->clear();
        edPWD2->clear();
        edPWD->setFocus();
        return;
    }
    QString error;
    // A failed store ends the form with mrCancel, so runManagerLogin returns false.
    if (!createFirstManager(m_db.isValid() ? m_db : storeDb(), id, password, Clock::now(), &error)) {
        DunmoMsg(Words::store().word("관리자를 등록하지 못했습니다: ", "The manager was not stored: ") + error, 2);
        done(mrCancel);
        return;
    }
    UserID = id;
    // UserNM gets a fixed name because this form asks only for a number.
    UserNM = QStringLiteral("관리자");
    done(mrOk);
}

bool runManagerLogin(QWidget *parent)
{
    const QSqlDatabase db = storeDb();
    // The first-manager form runs only while staffAccountMissing reports no account. Once one is
    // stored, the next call goes to the plain login.
    if (staffAccountMissing(db)) {
        SetErrorLog(QStringLiteral("LOGIN: no staff account yet: the first manager is asked for"));
        TfmNewManager first(parent, db);
        return first.exec() == TfmNewManager::mrOk;
    }
    // The login is given no database and so falls back to storeDb() itself. The first-manager form
    // is handed the db already checked here.
    TfmLOGIN login(parent);
    return login.exec() == TfmLOGIN::mrOk;
}
