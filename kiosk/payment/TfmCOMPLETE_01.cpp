#include "payment/TfmCOMPLETE_01.h"

#include "access/AccessMode.h"

#include "printing/ReceiptSend.h"
#include "core/store/BusinessDay.h"
#include "core/runtime/Cp949.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/web/MemberService.h"
#include "core/web/TouchingClient.h"
#include "core/widgets/LateTouchGuard.h"
#include "core/settings/PointService.h"
#include "core/devices/VoicePrompt.h"
#include "payment/LoginCheck.h"
#include "payment/HeldApprovals.h"
#include "payment/cash/CashPayback.h"
#include "payment/points/PointRows.h"
#include "payment/points/PointScreen.h"
#include "payment/points/PointTimers.h"
#include "payment/points/PointUseRules.h"

#include <QFrame>
#include <QLocale>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>

using namespace pointscreen;

namespace {

QString saveFailedText()
{
    return shownWord("적립실패:재시도하십시요", "Not saved: please try again");
}

// What the customer reads once the saving is done: the points saved and the balance.
QString savedText(const QString &amount, const QString &balance)
{
    return shownWord("적립포인트 : ", "Points saved : ") + amount + shownWord("/ 잔여포인트 : ", " / Balance : ")
           + balance;
}

// The object particle after a Korean word: "을" after a final consonant, else "를".
QString objectParticle(const QString &word)
{
    const char16_t last = word.isEmpty() ? u'a' : word.back().unicode();
    const bool closed = last >= 0xAC00 && last <= 0xD7A3 ? (last - 0xAC00) % 28 != 0 : false;
    return closed ? QStringLiteral("을") : QStringLiteral("를");
}

} // namespace

QString takeAwayText(const TakeAway &t)
{
    const bool en = Words::customer().english();
    const QString amount = QLocale(QLocale::English).toString(t.changePaid);
    QStringList items;
    if (t.bell)
        items << (en ? QStringLiteral("your pager") : QStringLiteral("호출벨"));
    if (t.card)
        items << (en ? QStringLiteral("your card") : QStringLiteral("신용카드"));
    if (t.changePaid > 0)
        items << (en ? QStringLiteral("your change of %1 won").arg(amount)
                     : QStringLiteral("거스름돈 %1원").arg(amount));
    // the voucher only once it is on paper
    if (t.changeOwed > 0 && t.voucher == VoucherPrint::Printed)
        items << (en ? QStringLiteral("the change voucher") : QStringLiteral("거스름돈 교환권"));
    QString paper = t.tickets ? (en ? QStringLiteral("your tickets") : QStringLiteral("식권"))
                              : (en ? QStringLiteral("your order voucher") : QStringLiteral("교환권"));
    if (t.receipt)
        paper += en ? QStringLiteral(" and receipt") : QStringLiteral("과 영수증");
    items << paper;
    // told first: a Vorla payment leaves nothing in the customer's hand that says it went
    // through; a voucher the printer did not take leaves the change it owes (as the order
    // screen tells it)
    QString first = !t.vorla ? QString()
                    : en     ? QStringLiteral("Your Vorla payment is complete. ")
                             : QStringLiteral("Vorla 결제가 완료되었습니다. ");
    if (t.changeOwed > 0 && (t.voucher == VoucherPrint::NotPrintedStaffCalled || t.voucher == VoucherPrint::NotPrinted))
        first += voucherNotPrintedText(t.changeOwed, t.voucher == VoucherPrint::NotPrintedStaffCalled)
                 + QStringLiteral(". ");
    if (en) {
        const QString last = items.takeLast();
        const QString list = items.isEmpty() ? last : items.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
        return first + QStringLiteral("Please take ") + list + QLatin1Char('.');
    }
    return first + items.join(QStringLiteral(", ")) + objectParticle(paper) + QStringLiteral(" 가져가세요");
}

QStringList completionWords(bool card, const OrderInProgress &order)
{
    const TORDER_REC_AMT &o = order.record();
    const TSettings &s = settings();
    const TKioskSettings &k = kioskSettings();
    QStringList words;
    if (k.TICKET_OPTION == 0 && k.KIOSK_Sale_TYPE == 0 && (s.kitOrdNoPrn || s.RecOrdNoPrn))
        words << lang().sMSG_ARRAY_COMMON[DSP_MSG_PRINT_ORDNO] + QStringLiteral(" : ") + QString::number(o.ORDNO)
              << lang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_KEEP_ORDER_NUMBER];
    TakeAway t;
    t.bell = k.useBell;
    t.card = card;
    t.changePaid = o.REQ_AMT > 0 ? qMax(0, o.REQ_AMT - o.RES_AMT) : 0;
    t.changeOwed = o.REQ_AMT > 0 ? o.RES_AMT : 0;
    t.voucher = order.voucherPrint();
    t.vorla = o.VORLA;
    t.tickets = k.TICKET_OPTION > 0;
    t.receipt = s.ReceiptPrn == 1;
    words << takeAwayText(t);
    return words;
}

TfmCOMPLETE_01::TfmCOMPLETE_01(OrderInProgress &order, PointServices services, SerialDevices *printer, QWidget *parent)
    : QDialog(parent)
    , m_s(std::move(services))
    , m_printer(printer)
    , m_order(order)
{
    setUpForm(this, QStringLiteral("fmCOMPLETE_01"));
    const PointTimers &t = pointTimers();
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setStyleSheet(QStringLiteral("#Panel1 { background-color: #f4f4f4; border-radius: 16px; }"));
    Image1 = label(Panel1, QStringLiteral("Image1"), 0, 0, 833, 1378);
    Label3 = label(Panel1, QStringLiteral("Label3"), 40, 190, 753, 70, 44, Qt::AlignCenter);
    Label4 = label(Panel1, QStringLiteral("Label4"), 40, 265, 753, 50, 30, Qt::AlignCenter);
    Label4->setStyleSheet(QStringLiteral("#Label4 { color: red; }"));
    Label1 = label(Panel1, QStringLiteral("Label1"), 40, 340, 753, 160, 38, Qt::AlignCenter);
    Label1->setWordWrap(true);
    Label1->setStyleSheet(QStringLiteral("#Label1 { color: blue; }"));
    Label1->hide();
    Label1->setProperty("accessBlinks", true);
    Image2 = key(Panel1, QStringLiteral("Image2"), shownWord("영수증 출력", "Print receipt"), 40, 561, 297, 105, 36);
    Shape1 = new QFrame(Panel1);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(24, 545, 321, 137);
    Shape1->setStyleSheet(QStringLiteral("#Shape1 { background-color: white; }"));
    Image4 = key(Panel1, QStringLiteral("Image4"), shownWord("닫기", "Close"), 504, 561, 297, 105, 36);
    connect(Image2, &QPushButton::clicked, this, &TfmCOMPLETE_01::Image2Click);
    connect(Image4, &QPushButton::clicked, this, &TfmCOMPLETE_01::Image4Click);
    Label2 = label(Panel1, QStringLiteral("Label2"), 120, 860, 593, 90, 40, Qt::AlignCenter);
    Label2->setStyleSheet(QStringLiteral("#Label2 { background-color: white; border: 2px solid #505050; }"));
    const char *names[10] = {"Image13", "Image3", "Image5",  "Image6",  "Image7",
                             "Image8",  "Image9", "Image10", "Image11", "Image12"};
    for (int d = 0; d <= 9; ++d) {
        const int cell = d == 0 ? 9 : d - 1; // 1 2 3 4 / 5 6 7 8 / 9 0 BACK CLEAR
        Digit[d] = key(Panel1, QString::fromLatin1(names[d]), QString::number(d), 40 + (cell % 4) * 192,
                       975 + (cell / 4) * 80, 180, 72, 40);
        connect(Digit[d], &QPushButton::clicked, this, [this, d] { Image3Click(d); });
    }
    Image14 =
        key(Panel1, QStringLiteral("Image14"), keypadCaption(QStringLiteral("BACK")), 40 + 2 * 192, 1135, 180, 72, 30);
    Image15 =
        key(Panel1, QStringLiteral("Image15"), keypadCaption(QStringLiteral("CLEAR")), 40 + 3 * 192, 1135, 180, 72, 30);
    Image16 = key(Panel1, QStringLiteral("Image16"), shownWord("적립", "Save"), 266, 1225, 300, 100, 40);
    // the signs' words for the voice and a screen reader, in the language on view
    Image14->setAccessibleName(shownWord("한 자 지우기", "Delete one digit"));
    Image15->setAccessibleName(shownWord("모두 지우기", "Clear"));
    // the number typed is said with its caption, digit by digit
    Label2->setProperty("accessCaption", shownWord("휴대폰 번호", "Phone number"));
    Label2->setProperty("accessDigits", true);
    connect(Image14, &QPushButton::clicked, this, &TfmCOMPLETE_01::Image14Click);
    connect(Image15, &QPushButton::clicked, this, &TfmCOMPLETE_01::Image15Click);
    connect(Image16, &QPushButton::clicked, this, &TfmCOMPLETE_01::Image16Click);
    Label2->setText(QStringLiteral("010"));
    // the keys start on the number: a listener types it at once
    Digit[1]->setProperty("accessFirst", true);
    PointsGuide = label(Panel1, QStringLiteral("PointsGuide"), 40, 715, 753, 130, 30, Qt::AlignCenter);
    PointsGuide->setWordWrap(true);
    PointsGuide->setStyleSheet(QStringLiteral("#PointsGuide { background-color: white; }"));
    PointsGuide->setText(shownWord("포인트 적립. 휴대폰 번호를 입력하고 적립을 누르면 포인트가 적립됩니다.",
                                   "Collect your points. Type your mobile number and press Save to save your points."));
    PointsGuide->hide();

    Timer1 = new QTimer(this);
    Timer1->setInterval(t.completeCloseMs * accessMode().timeFactor());
    connect(Timer1, &QTimer::timeout, this, &TfmCOMPLETE_01::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setInterval(t.completePrintMs);
    connect(Timer2, &QTimer::timeout, this, &TfmCOMPLETE_01::Timer2Timer);
    Timer3 = new QTimer(this);
    Timer3->setInterval(t.completeBlinkMs);
    connect(Timer3, &QTimer::timeout, this, &TfmCOMPLETE_01::Timer3Timer);
    if (accessMode().on()) {
        // By keys the screen is met through its words, which take long (and wait behind the
        // payment dialog's): the wait starts once they were said, and every key restarts it.
        m_heardPoll = new QTimer(this);
        m_heardPoll->setInterval(100);
        connect(m_heardPoll, &QTimer::timeout, this, &TfmCOMPLETE_01::startWaitOnceHeard);
        m_heardSince.start();
        m_heardPoll->start();
        connect(&accessMode(), &AccessMode::keyHandled, this, [this] {
            if (Timer1->isActive())
                Timer1->start();
        });
    } else {
        Timer1->start(); // the screen closes 10 s after it was made unless a key restarts it
    }
}

void TfmCOMPLETE_01::startWaitOnceHeard()
{
    const Speaker *voice = accessMode().speaker();
    const bool heard = !accessMode().on() || (property("accessAnnounced").toBool() && (!voice || voice->quiet()));
    if (!heard && m_heardSince.elapsed() < pointTimers().completeHeardLimitMs)
        return;
    m_heardPoll->stop();
    // a saving under way or done has its own wait (or none)
    if (!Timer1->isActive() && Image16->isEnabled() && !bOK)
        Timer1->start();
}

void TfmCOMPLETE_01::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfmCOMPLETE_01::FormShow()
{
    bOK = false;
    const TSettings &s = settings();
    const TORDER_REC_AMT &o = m_order.record();
    // A use of points or a coupon for this order (even one whose row was not stored) leaves
    // nothing to save.
    const bool used = o.POINTSEQ != 0 || !o.POINT_SEQ_NO.isEmpty() || !o.COUPON_NO.isEmpty();
    m_keypad = (s.PointGB == PointService::Member || s.PointGB == PointService::Touching) && !used;
    if (m_keypad) {
        Panel1->setGeometry(123, 256, 833, 1378);
        PointsGuide->setVisible(accessMode().on());
    } else {
        Panel1->setGeometry(123, 600, 833, 698);
        Label2->hide();
        // the keypad lies below the short sheet's edge: hidden too, so that no layout that
        // folds the sheet (the barrier-free mode's) brings it to light
        for (QWidget *key : Digit)
            key->hide();
        for (QWidget *key : {Image14, Image15, Image16})
            key->hide();
    }
    // No lines handed over (the English receipt is printed before): no print key.
    Shape1->setVisible(settings().ReceiptPrn != 1 || sl.isEmpty());
    // the background fills the sheet as it is now: the short sheet's picture is not stretched
    Image1->resize(Panel1->size());
    loadPicture(Image1, m_keypad ? QStringLiteral("COMPLETE_02.jpg") : QStringLiteral("COMPLETE_01.jpg"));
    const QStringList words = completionWords(cardTaken(), m_order);
    if (words.size() == 3) {
        Label3->setText(words[0]);
        Label4->setText(words[1]);
    }
    Label1->setText(words.last());
    Timer3->start();
    Timer2->start();
}

void TfmCOMPLETE_01::Timer2Timer()
{
    Timer2->stop();
    const TKioskSettings &k = kioskSettings();
    if (printsByItself())
        print(false);
    const bool card = cardTaken();
    m_s.SoundPlay(k.useBell ? (card ? Voice::CheckOrderNumberCardReceipt : Voice::CheckOrderNumber)
                            : (card ? Voice::OrderNumberAndCardReceiptPrinted : Voice::OrderNumberPrinted));
}

bool TfmCOMPLETE_01::printsByItself() const
{
    const TKioskSettings &k = kioskSettings();
    // Opened only for the points saving: the receipt routine has printed already.
    const bool printedAlready = k.useCOMPLETE == 0 && !k.useBell;
    return settings().ReceiptPrn != 1 && !printedAlready && !sl.isEmpty();
}

void TfmCOMPLETE_01::closeScreen()
{
    // The receipt the screen prints by itself a moment after showing is printed before the
    // screen goes, when the customer closed it (or it closed itself) before that moment: the
    // order's receipt and its number are never lost to a quick "닫기".
    if (Timer2->isActive()) {
        Timer2->stop();
        if (printsByItself())
            print(false);
    }
    Timer1->stop();
    if (m_heardPoll)
        m_heardPoll->stop();
    done(QDialog::Accepted);
}

bool TfmCOMPLETE_01::cardTaken() const
{
    // A Vorla payment leaves no card in the reader.
    return Tag == 2 && !m_order.record().VORLA;
}

void TfmCOMPLETE_01::Timer3Timer()
{
    Label1->setVisible(!Label1->isVisible());
}

void TfmCOMPLETE_01::print(bool byKey)
{
    if (bOK)
        return;
    if (byKey)
        Timer1->stop();
    const TSettings &s = settings();
    const DeviceSendResult r = sendReceiptCopies(m_printer, sl, s.RecpCnt, {m_order.record().CARD_NO});
    if (r.ok() && s.CasinoPrn)
        sendReceiptCopies(m_printer, sl_Casino, 1, {m_order.record().CARD_NO});
    if (byKey)
        done(QDialog::Accepted);
}

void TfmCOMPLETE_01::Image2Click()
{
    print(true);
}

void TfmCOMPLETE_01::Image3Click(int digit)
{
    if (bOK)
        return;
    Timer1->start();
    Label2->setText(Label2->text() + QString::number(digit));
}

void TfmCOMPLETE_01::Image14Click()
{
    if (bOK)
        return;
    QString text = Label2->text();
    text.chop(1);
    Label2->setText(text);
}

void TfmCOMPLETE_01::Image15Click()
{
    if (!bOK)
        Label2->setText(QStringLiteral("010"));
}

void TfmCOMPLETE_01::Image4Click()
{
    if (bOK)
        return;
    closeScreen();
}

void TfmCOMPLETE_01::Timer1Timer()
{
    // The next customer's first question comes up under a finger that meant this screen ("닫기"
    // lies where the next order's "포장" does): for a few seconds no touch answers it.
    closeScreen();
    LateTouchGuard::arm(pointTimers().completeLateTouchMs);
}

void TfmCOMPLETE_01::showSaved(const QString &amount, const QString &balance)
{
    Label2->setProperty("accessCaption", QVariant()); // no number now: its words alone
    // heard with their units, the figures whole ("적립 포인트 30점, 잔여 포인트 1,685점")
    Label2->setAccessibleName(pointsWords(PointsLine::Saved, amount, balance));
    showFitted(Label2, savedText(amount, balance), 40, 18);
}

void TfmCOMPLETE_01::saveFailed()
{
    Label2->setProperty("accessCaption", QVariant()); // no number now: its words alone
    Label2->setText(saveFailedText());
    retryLater();
}

void TfmCOMPLETE_01::tellOnLine(const QString &text)
{
    // a notice written for a box reads with spaces on one line
    const QString words = QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')).simplified();
    Label1->setText(words);
    accessMode().tell(this, words);
}

void TfmCOMPLETE_01::retryLater()
{
    Image16->setEnabled(true);
    Timer1->start(pointTimers().completeCloseMs * accessMode().timeFactor());
}

void TfmCOMPLETE_01::Image16Click()
{
    const QString tel = Label2->text();
    if (tel.size() < 10) {
        Label1->setText(shownWord("휴대폰자리수부족", "The number is too short"));
        Timer1->start(pointTimers().completeCloseMs * accessMode().timeFactor());
        return;
    }
    Image16->setEnabled(false);
    Timer1->stop();
    // The sale is paid: a notice of the service's client goes on the screen's line, no box
    // holds it for a touch.
    const auto before = setNoticeOutlet([this](const QString &text) { tellOnLine(text); });
    const auto restore = qScopeGuard([&] { setNoticeOutlet(before); });
    if (settings().PointGB == PointService::Member && m_s.member)
        saveAtMember(tel);
    else if (settings().PointGB == PointService::Touching && m_s.touching)
        saveAtTouching(tel);
    else
        retryLater();
}

void TfmCOMPLETE_01::saveAtMember(const QString &tel)
{
    TORDER_REC_AMT &o = m_order.record();
    MemberService &member = *m_s.member;
    const PointRules &r = m_s.rules();
    if (m_s.web && m_s.web->bDebug == QLatin1String("1") && !r.useStockPoint && !r.useStockStamp) {
        const QString info = member.GetGMZinfo();
        if (info.startsWith(QLatin1Char('0'))) {
            SetErrorLog(info.mid(2));
            tellOnLine(info.mid(2));
            // nothing to retry with: the key stays off, and the screen still closes by itself
            Timer1->start(pointTimers().completeCloseMs * accessMode().timeFactor());
            return;
        }
    }
    const QString amount = QString::number(o.IADDPOINT);
    const QString payKind = r.useStockStamp || o.CASH_AMT > 0 ? QStringLiteral("1") : QStringLiteral("2");
    if (m_s.compNo().isEmpty()) {
        SetErrorLog(QStringLiteral("COMPNPO 검색실패"));
        Label1->setText(shownWord("검색실패, 잠시 후 다시 시도하세요", "Not found, please try again later"));
        retryLater();
        return;
    }
    const QString memberNo = member.GetPhoneToGGNO(tel);
    if (memberNo.isEmpty())
        return saveFailed();
    const QString menu = cp949::decode(o.MENUNM);
    const QString saleNo = member.m_msales_in(memberNo, QString::number(o.PAY_AMT), menu, UserNM, amount);
    if (saleNo.trimmed().toInt() < 1)
        return saveFailed();
    QString date, time, saved, balance;
    const QString trans = member.m_saves_io_v2(memberNo, amount, QString::number(o.IADDQTY), payKind, menu, saleNo,
                                               date, time, saved, balance);
    if (trans.isEmpty()) {
        // The sale registered for this saving must not stay at the service.
        if (!member.m_msales_in_c(memberNo, saleNo))
            SetErrorLog(QStringLiteral("포인트 판매내역 취소 실패:") + saleNo + QLatin1Char('/') + memberNo);
        return saveFailed();
    }
    bool numeric = false;
    const int savedAmt = saved.trimmed().toInt(&numeric);
    o.SAVE_AMT = numeric ? savedAmt : 0;
    o.MEM_NO = memberNo;
    o.MS_NO = saleNo;
    MEM_NO = memberNo;
    MS_NO = saleNo;
    MJDT = date;
    MJTM = time;
    fJANAK = balance;
    SEQ_NO = trans;
    o.POINTSEQ = PointSave(o.POINTSEQ, trans, saved, memberNo, saleNo, balance, date, time);
    showSaved(amount, balance);
    bOK = true;
    Timer1->start(pointTimers().completeSavedMs * accessMode().timeFactor());
}

void TfmCOMPLETE_01::saveAtTouching(const QString &tel)
{
    TORDER_REC_AMT &o = m_order.record();
    TouchingClient &touching = *m_s.touching;
    const bool stamps = m_s.rules().useStockStamp;
    if (!stamps && m_s.rules().CashRate == 0 && m_s.rules().CardRate == 0) {
        if (!touching.T_Shopinfo() || (m_s.rules().CashRate == 0 && m_s.rules().CardRate == 0)) {
            const QString words =
                shownWord("포인트(스탬프)정보가 부족합니다.\r설정을 확인 후 다시 시도하십시요",
                          "The points (stamps) rules are missing.\rCheck the settings and try again.");
            SetErrorLog(words);
            tellOnLine(words);
            retryLater();
            return;
        }
    }
    const PointRules &r = m_s.rules();
    qint64 amount = 0;
    QString total;
    if (!stamps) {
        amount = percentOfRoundedEven(o.IADDPOINT, o.CASH_AMT > 0 ? r.CashRate : r.CardRate);
        total = QString::number(o.IADDPOINT);
    } else {
        amount = touchingSaveStamps(r, o.IADDPOINT, o.PAY_AMT);
    }
    QString date, time, balance;
    const QString id = touching.T_saves_io(tel, QString::number(amount), {}, total, date, time, balance);
    if (id.isEmpty())
        return saveFailed();
    o.SAVE_AMT = int(amount);
    o.MEM_NO = tel;
    o.MS_NO = id;
    o.POINTSEQ = PointSave(o.POINTSEQ, id, QString::number(amount), tel, {}, balance, date, time);
    showSaved(QString::number(amount), balance);
    Timer1->start(pointTimers().completeSavedMs * accessMode().timeFactor());
}

int TfmCOMPLETE_01::PointSave(int key, const QString &transNo, const QString &saveAmt, const QString &memberId,
                              const QString &saleNo, const QString &balance, const QString &date, const QString &time)
{
    const PointTransaction t{transNo, saveAmt, memberId, saleNo, balance, date, time};
    QString error;
    const int stored =
        ::PointSave(m_s.db, key, t, m_order.record().PAY_AMT, businessDay().SALEORIGIN, m_order.record().PSEQ, &error);
    // The saving stands at the service: a store that cannot take its row gets it from the
    // kiosk's disk once it answers (the engine's words to the log only).
    if (stored <= 0)
        HeldApprovals().holdPointsSaving(settings().CurPosNO, key, t, m_order.record().PAY_AMT,
                                         businessDay().SALEORIGIN, m_order.record().PSEQ, error);
    return stored;
}

void CompletionHandOver::showCompletion(QWidget *owner, int tag, const QStringList &sl, const QStringList &slCasino)
{
    TfmCOMPLETE_01 screen(m_order, m_services ? m_services() : PointServices{}, m_printer, owner);
    screen.Tag = tag;
    screen.sl += sl;
    screen.sl_Casino += slCasino;
    screen.exec();
}

void CompletionHandOver::tellCompletion(int tag)
{
    // a Vorla payment leaves no card in the reader
    accessMode().completedUnseen(completionWords(tag == 2 && !m_order.record().VORLA, m_order));
}
