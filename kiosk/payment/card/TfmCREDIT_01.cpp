#include "payment/card/TfmCREDIT_01.h"

#include "core/store/DataModule.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/runtime/Paths.h"
#include "core/settings/Settings.h"
#include "core/devices/SoundPlayer.h"
#include "core/widgets/BlinkingMessage.h"
#include "core/widgets/ScreenWidgets.h"
#include "core/devices/VoicePrompt.h"
#include "payment/card/SignPad.h"
#include "payment/PaymentOutcome.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QLocale>
#include <QMovie>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidget>
#include <map>

namespace {

// One place for the geometry of the 1080 x 1920 form.
// clang-format off
const std::map<QString, QRect> kCreditPlaces = {
    {QStringLiteral("Image1"), {0, 0, 1080, 1920}},
    {QStringLiteral("LV"), {40, 160, 1000, 560}},
    {QStringLiteral("lACCEPT_label"), {40, 750, 420, 90}},
    {QStringLiteral("lTOTAL"), {460, 750, 580, 90}},
    {QStringLiteral("lPROC"), {40, 860, 1000, 70}},
    {QStringLiteral("keypad"), {30, 950, 1020, 330}},
    {QStringLiteral("Image9"), {290, 950, 500, 330}},
    {QStringLiteral("Shape2"), {254, 940, 572, 420}},
    {QStringLiteral("Image3"), {254, 1290, 572, 70}},
    {QStringLiteral("lMSG"), {40, 1420, 1000, 160}},
    {QStringLiteral("Image2"), {340, 1690, 400, 150}},
};
// clang-format on

QRect creditPlace(const char *name)
{
    return kCreditPlaces.at(QString::fromLatin1(name));
}

// Keypad keys in screen order: object name, months, text.
struct KeyDef
{
    const char *name;
    int months;
    const char *text;
};
constexpr KeyDef kKeys[] = {{"Image8", 0, "일시불"}, {"Image4", 2, "2"},  {"Image5", 3, "3"},
                            {"Image6", 4, "4"},      {"Image7", 5, "5"},  {"Image10", 6, "6"},
                            {"Image11", 7, "7"},     {"Image12", 8, "8"}, {"Image13", 9, "9"}};

QLabel *label(QWidget *parent, const char *name, const QString &style)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setGeometry(creditPlace(name));
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("QLabel#%1{%2}").arg(QLatin1String(name), style));
    return l;
}

QString wonText(qint64 amount)
{
    return QLocale(QLocale::Korean).toString(amount);
}

} // namespace

TfmCREDIT_01::TfmCREDIT_01(OrderInProgress &order, QWidget *owner, SoundPlayer *sound, QSqlDatabase db)
    : QDialog(owner, Qt::FramelessWindowHint | Qt::Dialog)
    , m_sound(sound)
    , m_db(db.isValid() ? db : storeDb())
    , m_order(order)
{
    setObjectName(QStringLiteral("fmCREDIT_01"));
    setFixedSize(1080, 1920);
    setStyleSheet(QStringLiteral("QDialog#fmCREDIT_01{background:white;}"));

    Image1 = new ClickLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(creditPlace("Image1"));

    LV = new QTreeWidget(this);
    LV->setObjectName(QStringLiteral("LV"));
    LV->setGeometry(creditPlace("LV"));
    LV->setColumnCount(4);
    LV->setRootIsDecorated(false);
    LV->setColumnWidth(0, 420);
    LV->setColumnWidth(1, 280);
    LV->setColumnWidth(2, 100);
    LV->setSelectionMode(QAbstractItemView::NoSelection);
    LV->setFocusPolicy(Qt::NoFocus);
    QFont lf = LV->font();
    lf.setPixelSize(pixelsOfPoints(18));
    LV->setFont(lf);
    LV->header()->setFont(lf);

    lACCEPT_label = label(this, "lACCEPT_label", QStringLiteral("color:#555; font-size:40px;"));
    lTOTAL = label(this, "lTOTAL", QStringLiteral("color:black; font-size:64px; font-weight:bold;"));
    lTOTAL->setProperty("accessWon", true); // said as money by the barrier-free mode's voice
    lPROC = label(this, "lPROC", QStringLiteral("color:#003399; font-size:40px; font-weight:bold;"));

    const QRect pad = creditPlace("keypad");
    for (int i = 0; i < int(std::size(kKeys)); ++i) {
        const KeyDef &k = kKeys[i];
        auto *key = new ClickLabel(this);
        key->setObjectName(QLatin1String(k.name));
        key->setGeometry(pad.x() + 10 + (i % 5) * 202, pad.y() + 10 + (i / 5) * 160, 190, 145);
        key->setText(k.months == 0 ? words().word(k.text, "Lump sum") : QString::fromUtf8(k.text));
        key->setAlignment(Qt::AlignCenter);
        // a longer word ("Lump sum") gets a smaller size until it fits its key
        QFont face = key->font();
        face.setBold(true);
        int px = 44;
        for (; px > 24; px -= 2) {
            face.setPixelSize(px);
            if (QFontMetrics(face).horizontalAdvance(key->text()) <= key->width() - 16)
                break;
        }
        key->setStyleSheet(QStringLiteral("QLabel#%1{background:#1f5fa8; color:white; font-size:%2px; "
                                          "font-weight:bold; border-radius:14px;}")
                               .arg(QLatin1String(k.name))
                               .arg(px));
        const int months = k.months;
        const QString text = key->text();
        connect(key, &ClickLabel::clicked, this, [this, months, text] { Image4Click(months, text); });
        keys << key;
    }
    // While the months cannot be chosen the cover over the keypad says what to do instead.
    Shape1 = label(this, "keypad", QStringLiteral("background:white;"));
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setStyleSheet(
        QStringLiteral("QLabel#Shape1{background:white; color:#1f5fa8; font-size:56px; font-weight:bold;}"));
    Shape1->setAlignment(Qt::AlignCenter);
    Shape1->setWordWrap(true);
    Shape1->hide();
    // the cover repeats the guidance of the message line, which the voice reads: said once
    Shape1->setProperty("accessSkip", true);

    Image9 = label(this, "Image9", QString());
    Image9->setScaledContents(true);
    Image9->hide();

    Shape2 = new TfmSign(this);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->setGeometry(creditPlace("Shape2"));
    Shape2->setAttribute(Qt::WA_StyledBackground);
    Shape2->setStyleSheet(QStringLiteral("TfmSign#Shape2{background:white; border:3px solid #1f5fa8;}"));
    Shape2->imgSign->setFixedSize(512, 256);
    Shape2->Image14->setObjectName(QStringLiteral("Image14"));
    Shape2->Image14->setMinimumHeight(80);
    Shape2->Image14->setStyleSheet(QStringLiteral(
        "QPushButton#Image14{background:#2e8b57; color:white; font-size:40px; font-weight:bold; border-radius:12px;}"));
    Shape2->hide();
    connect(Shape2, &TfmSign::signatureSaved, this, &TfmCREDIT_01::Image14Click);

    // The signature's save button lies inside the pad, which is hidden until a signature is
    // asked; its grey cover would only show as an empty box, so it stays out of sight.
    Image3 = label(this, "Image3", QStringLiteral("background:#C0C0C0;"));
    Image3->setEnabled(false);
    Image3->hide();

    lMSG = label(this, "lMSG", QStringLiteral("color:#003399; font-size:40px;"));
    lMSG->setWordWrap(true);

    Image2 = new ClickLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(creditPlace("Image2"));
    Image2->setText(words().word("취소", "Cancel"));
    Image2->setProperty("accessBack", true); // by keys, the screen returned to is named
    Image2->setAlignment(Qt::AlignCenter);
    Image2->setStyleSheet(QStringLiteral(
        "QLabel#Image2{background:#c00000; color:white; font-size:48px; font-weight:bold; border-radius:16px;}"));
    connect(Image2, &ClickLabel::clicked, this, &TfmCREDIT_01::Image2Click);

    setUpBlinking(Timer1, lMSG, this);
    Timer2.setInterval(1000);
    Timer2.setSingleShot(true);
    connect(&Timer2, &QTimer::timeout, this, &TfmCREDIT_01::Timer2Timer);

    for (VanAgent *agent : networkAgents())
        connect(agent, &VanAgent::agentMessage, this, [this](int window, int message, const QString &text) {
            if (window == VanAgent::kCardDialog)
                WndProc(message, text);
        });
}

TfmCREDIT_01::~TfmCREDIT_01()
{
    if (m_run && !m_run->isRunning())
        m_run->unload();
}

QString TfmCREDIT_01::hint() const
{
    return lPROC->property("Hint").toString();
}

const VanDialogRules &TfmCREDIT_01::rules() const
{
    return dialogRulesFor(settings().VANGB);
}

QString TfmCREDIT_01::common(int n) const
{
    return words().tables().sMSG_ARRAY_COMMON[size_t(n)];
}

void TfmCREDIT_01::play(int prompt)
{
    if (m_sound)
        m_sound->SoundPlay(prompt);
}

void TfmCREDIT_01::SetMSG(const QString &text, bool blink)
{
    showMessage(lMSG, Timer1, text, blink);
    // the cover's words are not drawn a second time when the message line already asks for the
    // card (both waiting messages do, in words of their own)
    if (!m_coverWords.isEmpty()) {
        const bool asks = text.contains(m_coverWords) || text == common(DSP_MSG_COMMON_CARD_PAYMENT_RUNNING)
                          || text == common(DSP_MSG_COMMON_INSERT_CARD);
        Shape1->setText(asks ? QString() : m_coverWords);
    }
}

void TfmCREDIT_01::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfmCREDIT_01::FormShow()
{
    LV->setHeaderLabels({common(DSP_MSG_COMMON_ITEM_NAME), QStringLiteral("OPTION"), common(DSP_MSG_COMMON_QTY),
                         common(DSP_MSG_COMMON_AMOUNT)});
    m_coverWords = common(DSP_MSG_COMMON_INSERT_CARD).isEmpty()
                       ? words().word("카드를 넣어주세요.", "Please insert your card.")
                       : common(DSP_MSG_COMMON_INSERT_CARD);
    Shape1->setText(m_coverWords);
    lACCEPT_label->setText(common(DSP_MSG_COMMON_PAY_AMOUNT));
    lTOTAL->setText(wonText(iPAY_AMT));
    // the amount is said in one breath with its caption
    lTOTAL->setProperty("accessCaption", lACCEPT_label->text());
    lACCEPT_label->setProperty("accessMute", true);
    Image1->setPicture(
        loadPicture(QStringLiteral("image/KIOSK_CR03.jpg"), QStringLiteral("TfmCREDIT_01"), words().language()));
    const bool agentSpeaks = rules().agentSpeaks;
    const QString waiting = common(Tag == 2 ? 117 : 148);

    if (CancelGB) {
        Shape1->show();
        lPROC->setText(Cardnm);
        SetMSG(common(DSP_MSG_COMMON_CARD_PAYMENT_RUNNING), true);
        if (!agentSpeaks)
            play(Voice::KeepCardInserted);
        Timer2.start();
        return;
    }
    if (iPAY_AMT <= 50000) {
        Shape1->show();
        lPROC->setProperty("Hint", QStringLiteral("0|"));
        lPROC->setText(words().word("할부:일시불", "Months: lump sum"));
        if (bVorla) {
            // the mobile payment needs no months and no signature for this amount
            QTimer::singleShot(0, this, [this] { done(1); });
            return;
        }
        SetMSG(waiting, true);
        if (!agentSpeaks)
            play(Voice::KeepCardInserted);
        Timer2.start();
        return;
    }
    SetMSG(common(DSP_MSG_COMMON_INSTALLMENT_ABOVE_50000), true);
    play(Voice::ChooseInstallment);
}

void TfmCREDIT_01::Image4Click(int months, const QString &keyText)
{
    if (Shape1->isVisible() || m_started)
        return;
    lPROC->setProperty("Hint", QString::number(months) + QLatin1Char('|'));
    lPROC->setText(words().word("할부:", "Months: ") + keyText);
    Shape1->show();
    if (bVorla) {
        openSignPad();
        return;
    }
    if (!rules().agentSpeaks)
        play(Voice::KeepCardInserted);
    SetMSG(common(Tag == 2 ? 117 : 148), true);
    startApproval();
}

void TfmCREDIT_01::Timer2Timer()
{
    Timer2.stop();
    startApproval();
}

void TfmCREDIT_01::startApproval()
{
    if (m_started || bVorla || !hasVanNetwork(settings().VANGB))
        return;
    m_started = true;
    // A notice of the network's client during a sale goes on this dialog's line: no box waits for
    // a touch in the middle of a payment. Staff's cancel from the sales list keeps its boxes.
    std::function<void(const QString &)> before;
    if (!CancelGB)
        before = setNoticeOutlet([this](const QString &text) { noteFromClient(text); });
    const auto restore = qScopeGuard([&] {
        if (!CancelGB)
            setNoticeOutlet(before);
    });
    const AdapterContext ctx = adapterContextFromSettings();
    m_run = std::make_unique<VanPaymentRun>(ctx, m_db, m_order.record(), CancelGB ? OpenOrderRef{} : Order);
    if (!m_run->adapter())
        return; // no network: the waiting message stays until the customer cancels

    VanRequest request;
    if (CancelGB) {
        CancelTarget t;
        t.pay = iPAY_AMT, t.net = iNet, t.vat = iVat, t.nonet = iNonet, t.svc = iSvc;
        t.monthDiv = MonthDiv, t.apprNo = ApprNo, t.apprDate = ApprDate;
        request = cancelRequest(kCardCancel, t);
    } else {
        request = cardSaleRequest(m_order.record(), monthsOfHint(hint()));
        if (rules().asksShownAmount)
            request.total = iPAY_AMT;
    }
    VanAdapter *adapter = m_run->adapter();
    adapter->setStatusLine([self = QPointer<TfmCREDIT_01>(this)](const QString &text) {
        if (self)
            self->SetMSG(text, false);
    });
    const VanRunResult result = m_run->run(request, CancelGB ? oCardSeq : 0);
    adapter->setStatusLine(nullptr);
    if (rules().freesClientAfterCall)
        m_run->unload();
    finishRun(result);
}

void TfmCREDIT_01::noteFromClient(const QString &text)
{
    // a notice written for a box reads with spaces on one line
    const QString words = QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')).simplified();
    {
        QMutexLocker lock(&m_noticeLock);
        m_notice = words;
    }
    QMetaObject::invokeMethod(this, [self = QPointer<TfmCREDIT_01>(this), words] {
        if (self)
            self->SetMSG(words, false);
    });
}

// The run's own words, as the customer of the language on view reads them (a network's
// refusal text stays as the network wrote it). Without any, the client's last notice says why.
QString TfmCREDIT_01::customerWords(const QString &message) const
{
    if (message.trimmed().isEmpty()) {
        QMutexLocker lock(&m_noticeLock);
        return m_notice;
    }
    const QByteArray m = message.toUtf8();
    if (m == kChargePending)
        return paymentoutcome::waitsForStaff();
    if (m == kOtherAmountReversed)
        return words().word(kOtherAmountReversed, "The approved amount differed from the amount due, so the approval "
                                                  "was cancelled. Please pay again.");
    if (m == kNotAsked)
        return words().word(kNotAsked, "The payment request could not be recorded. Please ask the staff.");
    if (m == kModuleLoadFailed)
        return words().word(kModuleLoadFailed, "The card reader could not be started. Please ask the staff.");
    return message;
}

// The payment did not go through: the cover over the keypad no longer asks for the card, it
// says what happened; where the charge may stand the cancel key only leads back.
void TfmCREDIT_01::showEnd(const QString &cover, const QString &line, bool mayStand)
{
    Timer1.stop();
    Image9->hide();
    Shape2->hide();
    m_coverWords.clear(); // from here the cover says what happened
    Shape1->setText(cover);
    Shape1->show();
    Shape1->raise();
    SetMSG(line, false);
    if (mayStand)
        Image2->setText(words().word("돌아가기", "Back"));
    Image2->raise();
}

void TfmCREDIT_01::finishRun(const VanRunResult &r)
{
    // a sale's request that never reached the network is refused as any other: its words stay on
    // the dialog, no box waits for a touch
    if (!CancelGB && r.state != VanRunState::Approved) {
        finishSale(r);
        return;
    }
    switch (r.state) {
    case VanRunState::Approved:
        if (CancelGB) {
            CardSeq = int(r.key);
        } else {
            applyCardApproval(m_order.record(), *m_run->adapter(), r.answer, r.key);
        }
        play(Voice::CardApproved);
        done(1);
        return;
    case VanRunState::NotDelivered: // staff's cancel from the sales list only
        raise();
        SetMSG(QString(), false);
        DunmoMsg(r.message, 2);
        done(2);
        return;
    case VanRunState::NoTransactionId: SetMSG(QString(), false); break;
    case VanRunState::CancelNotStored:
        Image9->hide();
        SetMSG(r.message, false);
        break;
    case VanRunState::NoNetwork: break;
    default: SetMSG(r.message, false); break;
    }
    // a cancel pressed during the call takes effect now that nothing was paid
    if (m_cancelRequested)
        done(2);
}

// A sale's run that ended without an approval. Unknown outcome (or an approval of another
// amount that could not be undone): staff are called and the customer reads so; a refusal
// says so in place of the card request. The dialog stays until the customer goes back.
void TfmCREDIT_01::finishSale(const VanRunResult &r)
{
    const bool mayStand = r.state == VanRunState::Unknown || r.state == VanRunState::OtherAmountHeld;
    if (mayStand) {
        const QString words = r.state == VanRunState::Unknown
                                  ? paymentoutcome::unknown(QStringLiteral("카드"), iPAY_AMT)
                                  : paymentoutcome::otherAmountHeld(QStringLiteral("카드"), iPAY_AMT);
        showEnd(words, words, true);
    } else if (r.message.toUtf8() == kNotAsked && !storeAnswersNow()) {
        // The store went away before the request was on record: nothing went to the network.
        // The dialog closes by itself; the order screen says that ordering is paused.
        SetErrorLog(QStringLiteral("card request not on record, the store does not answer: back to the order screen"));
        done(2);
        return;
    } else if (r.state != VanRunState::NoNetwork) {
        showEnd(words().word("결제가 승인되지 않았습니다.", "The payment was not approved."), customerWords(r.message),
                false);
    }
    // a cancel pressed during the call takes effect now that the call is over
    if (m_cancelRequested)
        done(2);
}

void TfmCREDIT_01::Image2Click()
{
    // in Vorla mode the agent is not this dialog's: nothing of it is logged or aborted
    const bool agent = rules().agentSpeaks;
    if (agent && !bVorla)
        SetErrorLog(QStringLiteral("image2click:Key-ESCAPE"));
    if (isApproving()) {
        // the call ends first: an approval it still brings is stored and closes with 1
        m_cancelRequested = true;
        m_run->abort();
        return;
    }
    // what the client still holds (a call given up at its time limit, a control) is aborted
    if (!(agent && bVorla))
        if (const std::unique_ptr<VanAdapter> adapter = newVanExchange(settings().VANGB))
            adapter->abortCall();
    done(2);
}

void TfmCREDIT_01::showAnimation(const QString &picture)
{
    if (m_movie)
        m_movie->deleteLater();
    m_movie = new QMovie(Paths::findFile(picture), QByteArray(), Image9);
    Image9->setMovie(m_movie);
    m_movie->start();
    Image9->show();
    Image9->raise();
}

void TfmCREDIT_01::WndProc(int message, const QString &text)
{
    const bool known = (message >= 1325 && message <= 1333) || message == 1365 || message == 1366;
    if (!known)
        return;
    SetMSG(text, false);
    if (message == 1325) {
        showAnimation(QStringLiteral("image/KIOSK_CR03_KS.gif"));
        play(Voice::KeepCardInserted);
    } else if (message == 1327 || message == 1328) {
        showAnimation(QStringLiteral("image/KIOSK_CH03_1_1.gif"));
        play(Voice::ReadingCard);
    } else if (message == 1365) {
        openSignPad();
    }
}

void TfmCREDIT_01::openSignPad()
{
    Image9->hide();
    Image3->hide();
    Shape1->show();
    Shape2->setAgentWaits(rules().agentSpeaks && !bVorla && m_run ? m_run->adapter() : nullptr);
    Shape2->show();
    Shape2->raise();
    SetSignImage(Shape2->imgSign);
    play(Voice::SignOnScreen);
}

void TfmCREDIT_01::Image14Click()
{
    // the pad saved "sign.bmp" and, for a waiting agent, said so
    if (bVorla)
        done(1);
}

void TfmCREDIT_01::done(int result)
{
    Timer1.stop();
    Timer2.stop();
    if (isApproving()) {
        m_cancelRequested = true;
        m_run->abort();
        return;
    }
    if (m_run)
        m_run->unload();
    QDialog::done(result);
}
