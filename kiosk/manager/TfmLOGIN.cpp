#include "manager/TfmLOGIN.h"

#include "core/runtime/Clock.h"
#include "core/store/DataModule.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "payment/LoginCheck.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
QString commonMessage(int n)
{
    return lang().sMSG_ARRAY_COMMON[n];
}
} // namespace

TfmLOGIN::TfmLOGIN(QWidget *parent, QSqlDatabase db) : TfmMNG_STD(parent), m_db(db)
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
    edID->installEventFilter(this);
    edPWD->installEventFilter(this);

    // Keypad: 3 x 4 grid, digits 1-9, then "<", 0, "CLEAR". The buttons take no focus, so the
    // edit box keeps it while they are touched.
    const int x0 = 240, y0 = 660, w = 200, h = 150, gap = 10;
    for (int n = 1; n <= 12; ++n) {
        auto *b = new QPushButton(this);
        b->setObjectName(QStringLiteral("SpeedButton%1").arg(n));
        b->setFocusPolicy(Qt::NoFocus);
        b->setFont(big);
        const int cell = n - 1;
        b->setGeometry(x0 + (cell % 3) * (w + gap), y0 + (cell / 3) * (h + gap), w, h);
        if (n <= 9) {
            b->setText(QString::number(n));
            b->setProperty("Tag", n);
        } else if (n == 10) {
            b->setText(QStringLiteral("←"));
            b->setToolTip(QStringLiteral("<"));
        } else if (n == 11) {
            b->setText(QStringLiteral("0"));
            b->setProperty("Tag", 0);
        } else {
            b->setText(QStringLiteral("CLEAR"));
            b->setToolTip(QStringLiteral("CLEAR"));
        }
        connect(b, &QPushButton::clicked, this, [this, b] { BitBtn3Click(b); });
        SpeedButton[n] = b;
    }

    BitBtn2 = new QPushButton(QStringLiteral("LOGIN"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setFocusPolicy(Qt::NoFocus);
    BitBtn2->setFont(big);
    BitBtn2->setGeometry(x0, y0 + 4 * (h + gap), 3 * w + 2 * gap, h);
    connect(BitBtn2, &QPushButton::clicked, this, &TfmLOGIN::BitBtn2Click);
    BitBtn1 = new QPushButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->hide();
    connect(BitBtn1, &QPushButton::clicked, this, &TfmLOGIN::BitBtn2Click);
}

void TfmLOGIN::showEvent(QShowEvent *event)
{
    TfmMNG_STD::showEvent(event);
    FormShow();
}

void TfmLOGIN::FormShow()
{
    const TLanguage &l = lang();
    Label3->setText(l.sDSP_ARRAY_LABEL[1]);
    Panel3->setText(l.sDSP_ARRAY_LABEL[2]);
    Panel1->setText(l.sDSP_ARRAY_LABEL[3]);
    edID->setFocus();
    FocusControl = edID;
}

bool TfmLOGIN::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && (watched == edID || watched == edPWD))
        FocusControl = static_cast<QLineEdit *>(watched);
    return TfmMNG_STD::eventFilter(watched, event);
}

void TfmLOGIN::BitBtn3Click(QPushButton *button)
{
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
    if (!target)
        return;
    if (button->toolTip() == QLatin1String("<"))
        target->backspace();
    else
        target->insert(QString::number(button->property("Tag").toInt()));
}

void TfmLOGIN::BitBtn2Click()
{
    QSqlDatabase db = m_db.isValid() ? m_db : storeDb();
    const TLoginResult r = checkLogin(db, edID->text(), edPWD->text(), Clock::now());
    switch (r.kind) {
    case TLoginResult::Maintenance:
        DunmoMsg(commonMessage(1), 2);
        done(mrOk);
        return;
    case TLoginResult::UnknownUser:
        DunmoMsg(commonMessage(2), 2);
        return;
    case TLoginResult::WrongPassword:
        DunmoMsg(commonMessage(3), 2);
        return;
    case TLoginResult::Disabled:
        DunmoMsg(commonMessage(4), 2);
        return;
    case TLoginResult::BadDate:
        DunmoMsg(QStringLiteral("비밀번호 변경일자(UPDT)가 올바른 날짜가 아닙니다 [") + r.detail
                     + QStringLiteral("]\r관리자에게 문의하세요."),
                 2);
        return;
    case TLoginResult::DatabaseError:
        DunmoMsg(r.detail, 2);
        return;
    case TLoginResult::LoggedIn:
        if (r.passwordOld)
            DunmoMsg(commonMessage(5), 2);
        UserID = r.userId;
        UserNM = r.userName;
        done(mrOk);
        return;
    }
}

bool runManagerLogin(QWidget *parent)
{
    TfmLOGIN login(parent);
    return login.exec() == TfmLOGIN::mrOk;
}
