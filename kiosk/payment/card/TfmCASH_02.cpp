/*
 * Builds the two screens of choosing a cash receipt. TfmCASH_02 asks which kind; CashRProc then
 * opens the keypad TfmCASH_02_1 for the identity number, and after it a TfmCASH_03 that asks the
 * network. The question closes with 1 only when that succeeded. With a positive inactivityLimitMs,
 * an application-wide event filter restarts a single-shot timer on each press. When the timer runs
 * out, the keypad and then the question close with 2, unless a network dialog is showing.
 */
#include "payment/card/TfmCASH_02.h"

#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/devices/SoundPlayer.h"
#include "core/widgets/ScreenWidgets.h"
#include "core/devices/VoicePrompt.h"
#include "payment/card/TfmCASH_03.h"

#include <QApplication>

namespace {

// Keys and buttons share this rounded white-on-colour style, scoped by object name so it reaches
// no other label.
ClickLabel *button(QWidget *parent, const char *name, const QRect &place, const QString &text, const QString &colour)
{
    auto *l = new ClickLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(place);
    l->setAlignment(Qt::AlignCenter);
    l->setText(text);
    l->setStyleSheet(QStringLiteral("QLabel#%1{background:%2; color:white; font-size:32px; font-weight:bold; "
                                    "border-radius:12px;}")
                         .arg(QLatin1String(name), colour));
    return l;
}

// The background fills the whole 587x619 dialog and is made first, so the widgets added later
// stack above it.
ClickLabel *background(QWidget *parent, const QString &picture, const QString &who)
{
    auto *l = new ClickLabel(parent);
    l->setObjectName(QStringLiteral("Image1"));
    l->setGeometry(0, 0, 587, 619);
    l->setPicture(loadPicture(picture, who, windowLanguage(parent)));
    return l;
}

// Keys of the keypad: object name, tag, hint; placed three to a row.
struct KeyDef
{
    const char *name;
    int tag;
    const char *hint;
    const char *text;
};
// Twelve keys in grid order: 1-2-3, 4-5-6, 7-8-9, then BACK, 0, CLEAR. BACK's tag is never read,
// and the "0" key types its tag because "0" is no special hint.
constexpr KeyDef kKeys[] = {{"Image4", 1, "", "1"},     {"Image5", 2, "", "2"},   {"Image6", 3, "", "3"},
                            {"Image7", 4, "", "4"},     {"Image8", 5, "", "5"},   {"Image10", 6, "", "6"},
                            {"Image11", 7, "", "7"},    {"Image12", 8, "", "8"},  {"Image13", 9, "", "9"},
                            {"Image9", 6, "BACK", "←"}, {"Image14", 0, "0", "0"}, {"Image15", 0, "CLEAR", "C"}};

} // namespace

Words TfmCASH_02_1::words() const
{
    return Words(windowLanguage(parentWidget()));
}

TfmCASH_02_1::TfmCASH_02_1(QWidget *owner, SoundPlayer *sound)
    : QDialog(owner, Qt::FramelessWindowHint | Qt::Dialog)
    , m_sound(sound)
{
    setObjectName(QStringLiteral("fmCASH_02_1"));
    setFixedSize(587, 619);
    setStyleSheet(QStringLiteral("QDialog#fmCASH_02_1{background:white;}"));
    Image1 = background(this, QStringLiteral("image/KIOSK_CH02_1.jpg"), QStringLiteral("TfmCASH_02_1"));
    // A touch on the background confirms, like OK.
    connect(Image1, &ClickLabel::clicked, this, [this] { done(1); });

    lGuide = new QLabel(this);
    lGuide->setObjectName(QStringLiteral("lGuide"));
    lGuide->setGeometry(30, 4, 527, 38);
    lGuide->setAlignment(Qt::AlignCenter);
    lGuide->setStyleSheet(QStringLiteral("QLabel#lGuide{color:#1f3f6f; font-size:20px; font-weight:bold;}"));
    lGuide->setText(words().word("번호를 누른 뒤 확인을 누르세요", "Type the number, then press OK"));
    lMSG = new QLabel(this);
    lMSG->setObjectName(QStringLiteral("lMSG"));
    lMSG->setGeometry(30, 44, 527, 58);
    lMSG->setAlignment(Qt::AlignCenter);
    lMSG->setStyleSheet(QStringLiteral("QLabel#lMSG{color:black; font-size:24px; font-weight:bold; "
                                       "background:#f0f0f0; border:1px solid #999;}"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(30, 104, 527, 34);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setStyleSheet(QStringLiteral("QLabel#Label1{color:#555; font-size:16px;}"));

    for (int i = 0; i < int(std::size(kKeys)); ++i) {
        const KeyDef &k = kKeys[i];
        // Each key sits at column i%3 and row i/3 of a 147x92 grid. For the "0" key, i=10 gives
        // x=78+147=225 and y=145+3*92=421, so the last row ends at 503, above OK and Cancel at
        // 520.
        auto *key = button(this, k.name, {78 + (i % 3) * 147, 145 + (i / 3) * 92, 137, 82}, QString::fromUtf8(k.text),
                           QStringLiteral("#1f5fa8"));
        key->setProperty("Hint", QString::fromLatin1(k.hint));
        const int tag = k.tag;
        const QString hint = QString::fromLatin1(k.hint);
        if (hint == QLatin1String("BACK"))
            key->setAccessibleName(words().word("한 자 지우기", "Delete one digit"));
        else if (hint == QLatin1String("CLEAR"))
            key->setAccessibleName(words().word("모두 지우기", "Clear"));
        // The lambda copies tag and hint by value, so each key keeps its own pair after the loop
        // moves on.
        connect(key, &ClickLabel::clicked, this, [this, tag, hint] { KeyClick(tag, hint); });
        keys << key;
    }
    Image3 = button(this, "Image3", {78, 520, 210, 75}, words().word("확인", "OK"), QStringLiteral("#2e8b57"));
    Image2 = button(this, "Image2", {300, 520, 210, 75}, words().word("취소", "Cancel"), QStringLiteral("#c00000"));
    // Result 1 confirms and 2 cancels; CashRProc takes a number only on 1.
    connect(Image3, &ClickLabel::clicked, this, [this] { done(1); });
    connect(Image2, &ClickLabel::clicked, this, [this] { done(2); });
}

QString TfmCASH_02_1::guideFor(const QString &kind) const
{
    // Any kind other than "1" gets the phone-number wording.
    return kind == QLatin1String("1")
               ? words().word("사업자등록번호를 누른 뒤 확인을 누르세요", "Type the business number, then press OK")
               : words().word("휴대폰 번호를 누른 뒤 확인을 누르세요", "Type your phone number, then press OK");
}

QString TfmCASH_02_1::identityAgainGuide() const
{
    return words().word("고객의 식별번호를 누르세요 (비우면 승인된 번호)",
                        "Type the customer's ID (empty: as approved)");
}

QString TfmCASH_02_1::number() const
{
    return lMSG->text();
}

void TfmCASH_02_1::KeyClick(int tag, const QString &hint)
{
    // The number lives only in lMSG's text. BACK on an empty number leaves it empty. A digit
    // beyond kMaxDigits is dropped, so a 30-digit number stays at 30.
    QString n = lMSG->text();
    if (hint == QLatin1String("BACK"))
        n.chop(1);
    else if (hint == QLatin1String("CLEAR"))
        n.clear();
    else if (n.size() < kMaxDigits)
        n += QString::number(tag);
    lMSG->setText(n);
}

void TfmCASH_02_1::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The voice prompt plays on the first show only.
    if (!m_shown) {
        m_shown = true;
        if (m_sound)
            m_sound->SoundPlay(Voice::EnterCashReceiptNumber);
    }
}

TfmCASH_02::TfmCASH_02(OrderInProgress &order, QWidget *owner, SoundPlayer *sound, QSqlDatabase db)
    : QDialog(owner, Qt::FramelessWindowHint | Qt::Dialog)
    , m_sound(sound)
    , m_db(db)
    , m_order(order)
{
    setObjectName(QStringLiteral("fmCASH_02"));
    setFixedSize(587, 619);
    setStyleSheet(QStringLiteral("QDialog#fmCASH_02{background:white;}"));
    Image1 = background(this, QStringLiteral("image/KIOSK_CH02.jpg"), QStringLiteral("TfmCASH_02"));
    Image2 =
        button(this, "Image2", {60, 150, 467, 120}, words().word("소득공제", "Personal"), QStringLiteral("#1f5fa8"));
    Image3 =
        button(this, "Image3", {60, 300, 467, 120}, words().word("지출증빙", "Business"), QStringLiteral("#1f5fa8"));
    Image4 = button(this, "Image4", {193, 480, 200, 80}, words().word("취소", "Cancel"), QStringLiteral("#c00000"));
    connect(Image2, &ClickLabel::clicked, this, [this] {
        // Kind "0" is income deduction and "1" expense proof. The question closes with 1 only when
        // the receipt was issued; otherwise it stays open for another choice.
        if (CashRProc(QStringLiteral("0")))
            done(1);
    });
    connect(Image3, &ClickLabel::clicked, this, [this] {
        if (CashRProc(QStringLiteral("1")))
            done(1);
    });
    connect(Image4, &ClickLabel::clicked, this, [this] { done(2); });

    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, [this] {
        // a receipt asked of the card network is let finish
        if (auto *asking = findChild<TfmCASH_03 *>(); asking && asking->isVisible()) {
            // The limit is renewed instead, so the question never closes under a call in progress.
            m_idle.start(inactivityLimitMs);
            return;
        }
        SetErrorLog(QStringLiteral("CASH_02: no answer within %1 ms: no cash receipt").arg(inactivityLimitMs));
        // the keypad opened from here closes first; its cancel answers it
        if (auto *pad = findChild<TfmCASH_02_1 *>(); pad && pad->isVisible())
            pad->done(2);
        done(2);
    });
}

void TfmCASH_02::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The filter is installed on the whole application, so presses in the keypad and network
    // dialogs opened from here reset the count too. It stays until the destructor removes it.
    if (inactivityLimitMs > 0 && !m_idle.isActive()) {
        qApp->installEventFilter(this);
        m_idle.start(inactivityLimitMs);
    }
}

// Every touch on the question or its keypad starts the count again.
bool TfmCASH_02::eventFilter(QObject *watched, QEvent *e)
{
    // Only presses restart the count, and only while it runs, so nothing revives it after a
    // timeout. The event is always passed on, never swallowed.
    if (m_idle.isActive() && (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress))
        m_idle.start(inactivityLimitMs);
    return QDialog::eventFilter(watched, e);
}

TfmCASH_02::~TfmCASH_02()
{
    // qApp is checked because the dialog may outlive the application object.
    if (qApp)
        qApp->removeEventFilter(this);
}

bool TfmCASH_02::CashRProc(const QString &kind)
{
    QString id;
    {
        // The keypad lives in this block, so it is destroyed before the network dialog opens, and
        // the idle timer finds at most one of the two.
        TfmCASH_02_1 pad(this, m_sound);
        pad.lGuide->setText(pad.guideFor(kind));
        if (pad.exec() != 1)
            return false;
        id = pad.number();
    }
    TfmCASH_03 dialog(m_order, this, m_sound, m_db);
    // The network dialog's start timer fires only once exec runs its event loop, so these fields
    // are set in time.
    dialog.sID = id;
    dialog.Trade_Value = kind;
    dialog.Order = Order;
    return dialog.exec() == 1;
}
