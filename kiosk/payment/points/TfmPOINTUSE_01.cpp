/*
 * The dialog where a customer uses points or a coupon against the open order. A phone page takes a
 * mobile number and looks the member up at the member service or at Touching, as chosen by the
 * settings' PointGB. A member found raises the use page, which takes an amount on a keypad in
 * points mode and lists the member's coupons in stamp mode. Use checks the entry, opens a
 * money-guard intent, asks the service, fills the order record, and stores header, row and intent
 * through storeUse. Timer1 clears a failed search's notice, Timer2 plays the number prompt after
 * showing, and Timer3 accepts after a use; bProcessing and a running Timer3 block further keys.
 */
#include "payment/points/TfmPOINTUSE_01.h"

#include "core/runtime/Clock.h"
#include "core/text/Common.h"
#include "core/runtime/Cp949.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/text/Message.h"
#include "core/web/KeyReaders.h"
#include "core/web/MemberService.h"
#include "core/web/TouchingClient.h"
#include "core/settings/PointService.h"
#include "core/devices/VoicePrompt.h"
#include "payment/HeldApprovals.h"
#include "payment/PaymentOutcome.h"
#include "payment/LoginCheck.h"
#include "payment/points/PointRows.h"
#include "sale/MoneyGuard.h"
#include "payment/points/PointScreen.h"
#include "payment/points/PointTimers.h"

#include <QFrame>
#include <algorithm>
#include <memory>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidget>

using namespace pointscreen;

namespace {

// The customer's notices, in the language on view.
QString searchFailed()
{
    return orderText(DSP_MSG_SEARCH_FAILED, "검색실패, 잠시 후 다시 시도하세요, Wait & Retry");
}

QString couponRefused()
{
    return orderText(DSP_MSG_COUPON_AMOUNT_UNKNOWN, "쿠폰 금액을 확인할 수 없어 사용할 수 없습니다");
}
// The use page's Panel1 is placed at the same point with the same size, so it covers the phone
// page once raised.
constexpr int kPageX = 123, kPageY = 610; // where the phone page lies and the use page covers it

QString menuNames(const TORDER_REC_AMT &o)
{
    return cp949::decode(o.MENUNM);
}

qint64 number(const QString &text)
{
    // The trimmed text goes through NoComma and is rounded to a whole number, so "1,500" gives
    // 1500.
    return qRound64(NoComma(text.trimmed()));
}

} // namespace

// Builds both pages with fixed geometry. The use page and the coupon panel stay hidden, and the
// timers are only created here; FormShow starts the first one.
TfmPOINTUSE_01::TfmPOINTUSE_01(OrderInProgress &order, PointServices services, QWidget *parent)
    : QDialog(parent)
    , m_s(std::move(services))
    , m_order(order)
{
    setUpForm(this, QStringLiteral("fmPOINTUSE_01"));
    const PointTimers &t = pointTimers();

    // phone page
    Image1 = label(this, QStringLiteral("Image1"), kPageX, kPageY, 834, 700);
    Image1->setStyleSheet(QStringLiteral("#Image1 { background-color: #f4f4f4; border-radius: 16px; }"));
    // What to type: the page's own words, whatever picture lies behind it.
    lPhoneCaption = label(this, QStringLiteral("lPhoneCaption"), kPageX + 50, kPageY + 8, 734, 40, 28, Qt::AlignCenter);
    lMSG = label(this, QStringLiteral("lMSG"), kPageX + 50, kPageY + 50, 734, 80, 48, Qt::AlignCenter);
    lMSG->setStyleSheet(QStringLiteral("#lMSG { background-color: white; border: 2px solid #505050; }"));
    const char *phoneNames[10] = {"Image13", "Image2", "Image3",  "Image6",  "Image7",
                                  "Image8",  "Image9", "Image10", "Image11", "Image12"};
    for (int d = 0; d <= 9; ++d) {
        // Digit 1 takes cell 0 and 9 takes cell 8; 0 takes cell 10, the middle of the fourth row,
        // between BACK and CLEAR.
        const int cell = d == 0 ? 10 : d - 1; // 1 2 3 / 4 5 6 / 7 8 9 / BACK 0 CLEAR
        // Columns are 248 px apart and rows 100 px apart: cell 10 is column 1, row 3.
        PhoneKey[d] = key(this, QString::fromLatin1(phoneNames[d]), QString::number(d), kPageX + 50 + (cell % 3) * 248,
                          kPageY + 140 + (cell / 3) * 100, 238, 90, 44);
        connect(PhoneKey[d], &QPushButton::clicked, this, [this, d] { Image2Click(QString::number(d)); });
    }
    Image14 =
        key(this, QStringLiteral("Image14"), keypadCaption(QStringLiteral("BACK")), kPageX + 50, kPageY + 440, 238, 90);
    Image15 = key(this, QStringLiteral("Image15"), keypadCaption(QStringLiteral("CLEAR")), kPageX + 546, kPageY + 440,
                  238, 90);
    // the signs' words for the voice and a screen reader, in the language on view
    Image14->setAccessibleName(shownWord("한 자 지우기", "Delete one digit"));
    Image15->setAccessibleName(shownWord("모두 지우기", "Clear"));
    connect(Image14, &QPushButton::clicked, this, [this] { Image2Click(QStringLiteral("BACK")); });
    connect(Image15, &QPushButton::clicked, this, [this] { Image2Click(QStringLiteral("CLEAR")); });
    Image4 = key(this, QStringLiteral("Image4"), shownWord("취소", "Cancel"), kPageX + 50, kPageY + 570, 360, 100, 40);
    Image4->setProperty("accessBack", true); // by keys, the screen returned to is named
    Image19 =
        key(this, QStringLiteral("Image19"), shownWord("조회", "Search"), kPageX + 424, kPageY + 570, 360, 100, 40);
    connect(Image4, &QPushButton::clicked, this, &TfmPOINTUSE_01::Image4Click);
    connect(Image19, &QPushButton::clicked, this, &TfmPOINTUSE_01::Image19Click);

    // use page
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(kPageX, kPageY, 834, 700);
    Panel1->setStyleSheet(QStringLiteral("#Panel1 { background-color: #f4f4f4; border-radius: 16px; }"));
    // Stays hidden until a search finds the member.
    Panel1->hide();
    Image16 = label(Panel1, QStringLiteral("Image16"), 0, 0, 834, 700);
    lTitle02_1 = label(Panel1, QStringLiteral("lTitle02_1"), 30, 30, 180, 56, 26);
    lPOINT = label(Panel1, QStringLiteral("lPOINT"), 210, 30, 200, 56, 36, Qt::AlignRight | Qt::AlignVCenter);
    lTitle02_2 = label(Panel1, QStringLiteral("lTitle02_2"), 30, 96, 180, 56, 26);
    lUSE = label(Panel1, QStringLiteral("lUSE"), 210, 96, 200, 56, 36, Qt::AlignRight | Qt::AlignVCenter);
    lUSE->setStyleSheet(QStringLiteral("#lUSE { background-color: white; border: 2px solid #505050; }"));
    lOrderCaption = label(Panel1, QStringLiteral("lOrderCaption"), 30, 170, 180, 48, 24);
    lOrderAmt = label(Panel1, QStringLiteral("lOrderAmt"), 210, 170, 200, 48, 30, Qt::AlignRight | Qt::AlignVCenter);
    lPayCaption = label(Panel1, QStringLiteral("lPayCaption"), 30, 226, 180, 48, 24);
    lPayAMt = label(Panel1, QStringLiteral("lPayAMt"), 210, 226, 200, 48, 34, Qt::AlignRight | Qt::AlignVCenter);
    lMSG2 = label(Panel1, QStringLiteral("lMSG2"), 30, 290, 380, 110, 24);
    lMSG2->setWordWrap(true);
    Label1 = label(Panel1, QStringLiteral("Label1"), 30, 410, 380, 150, 22);
    Label1->setWordWrap(true);
    Label1->setStyleSheet(QStringLiteral("#Label1 { color: red; }"));
    const char *amountNames[10] = {"Image29", "Image5",  "Image20", "Image21", "Image22",
                                   "Image23", "Image25", "Image26", "Image27", "Image28"};
    for (int d = 0; d <= 9; ++d) {
        // A grid of four columns: digit 5 gives row 1, column 1, which is cell 5; 0 goes to cell
        // 13, the second column of the last row.
        const int cell = d == 0 ? 13 : (d - 1) / 3 * 4 + (d - 1) % 3; // 1 2 3 BACK / 4 5 6 CLEAR / 7 8 9 000 / 0 ALL
        AmountKey[d] = key(Panel1, QString::fromLatin1(amountNames[d]), QString::number(d), 436 + (cell % 4) * 96,
                           30 + (cell / 4) * 110, 88, 100, 40);
        connect(AmountKey[d], &QPushButton::clicked, this, [this, d] { Image5Click(QString::number(d)); });
    }
    const struct
    {
        QPushButton **key;
        const char *name, *hint;
        int cell;
    } others[] = {{&Image24, "Image24", "BACK", 3},
                  {&Image30, "Image30", "CLEAR", 7},
                  {&Image31, "Image31", "000", 11},
                  {&Image32, "Image32", "ALL", 14}};
    for (const auto &o : others) {
        *o.key = key(Panel1, QString::fromLatin1(o.name), keypadCaption(QString::fromLatin1(o.hint)),
                     436 + (o.cell % 4) * 96, 30 + (o.cell / 4) * 110, o.cell == 14 ? 184 : 88, 100, 22);
        const QString hint = QString::fromLatin1(o.hint);
        connect(*o.key, &QPushButton::clicked, this, [this, hint] { Image5Click(hint); });
        if (hint == QLatin1String("BACK"))
            (*o.key)->setAccessibleName(shownWord("한 자 지우기", "Delete one digit"));
        else if (hint == QLatin1String("CLEAR"))
            (*o.key)->setAccessibleName(shownWord("모두 지우기", "Clear"));
        else if (hint == QLatin1String("ALL"))
            (*o.key)->setAccessibleName(shownWord("모두 사용", "Use all"));
    }
    Panel2 = new QFrame(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(420, 20, 400, 560);
    Panel2->setStyleSheet(QStringLiteral("#Panel2 { background-color: #f4f4f4; }"));
    // Panel2 lies over the amount keypad; it is shown only in stamp mode, where a coupon replaces
    // a typed amount.
    Panel2->hide();
    LV = new QTreeWidget(Panel2);
    LV->setObjectName(QStringLiteral("LV"));
    LV->setGeometry(0, 0, 400, 360);
    LV->setRootIsDecorated(false);
    LV->setSelectionBehavior(QAbstractItemView::SelectRows);
    LV->setSelectionMode(QAbstractItemView::SingleSelection);
    LV->setHeaderLabels({QStringLiteral("NO"), shownWord("쿠폰명", "Coupon"), shownWord("금액", "Amount"),
                         shownWord("유효기간", "Valid until"), QStringLiteral("id")});
    LV->setColumnWidth(0, 40);
    LV->setColumnWidth(1, 140);
    LV->setColumnWidth(2, 90);
    LV->setColumnWidth(3, 120);
    LV->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The hidden last column holds the coupon number.
    LV->setColumnHidden(4, true);
    LV->setStyleSheet(QStringLiteral("#LV { background: white; gridline-color: #a0a0a0; font-size: 18px; }"));
    connect(LV, &QTreeWidget::itemSelectionChanged, this, &TfmPOINTUSE_01::LVSelectItem);
    lDC = label(Panel2, QStringLiteral("lDC"), 0, 370, 400, 56, 36, Qt::AlignRight | Qt::AlignVCenter);
    lMSG3 = label(Panel2, QStringLiteral("lMSG3"), 0, 432, 400, 80, 22);
    lMSG3->setWordWrap(true);
    Label2 = label(Panel2, QStringLiteral("Label2"), 0, 512, 400, 40, 20);
    Image17 = key(Panel1, QStringLiteral("Image17"), shownWord("취소", "Cancel"), 200, 600, 200, 84, 36);
    Image17->setProperty("accessBack", true); // by keys, the screen returned to is named
    Image18 = key(Panel1, QStringLiteral("Image18"), shownWord("사용", "Use"), 434, 600, 200, 84, 36);
    connect(Image17, &QPushButton::clicked, this, &TfmPOINTUSE_01::BitBtn1Click);
    connect(Image18, &QPushButton::clicked, this, &TfmPOINTUSE_01::Image18Click);

    Timer1 = new QTimer(this);
    // The intervals are read once here, so a test must set pointTimers() before the dialog is
    // built.
    Timer1->setInterval(t.useClearMs);
    connect(Timer1, &QTimer::timeout, this, &TfmPOINTUSE_01::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setInterval(t.useVoiceMs);
    connect(Timer2, &QTimer::timeout, this, &TfmPOINTUSE_01::Timer2Timer);
    Timer3 = new QTimer(this);
    Timer3->setInterval(t.useCloseMs);
    connect(Timer3, &QTimer::timeout, this, &TfmPOINTUSE_01::Timer3Timer);
}

void TfmPOINTUSE_01::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs only on the first show; a later re-show keeps the typed state.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

int TfmPOINTUSE_01::service() const
{
    // Read from the settings on each call.
    return settings().PointGB;
}

namespace {
// a notice written for a box reads with spaces on one line
QString oneLine(const QString &text)
{
    // Line breaks become spaces and runs of white space collapse, so a boxed notice reads on the
    // one-line display.
    return QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')).simplified();
}
} // namespace

bool TfmPOINTUSE_01::stampMode() const
{
    return m_s.rules().useStockStamp;
}

void TfmPOINTUSE_01::showPhone(const QString &text, int length)
{
    // A service's notice can be far longer than a telephone number: it is shown whole.
    showFitted(lMSG, text, 48, 18);
    // lMSGTag holds the typed number's length. A value of 0 marks a notice, so the search refuses
    // it and the next key starts over from "010".
    lMSGTag = length;
    // a number typed is said digit by digit after its caption; a notice in its place, alone
    const bool number = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    lMSG->setProperty("accessDigits", number);
    lMSG->setProperty("accessCaption", number ? shownWord("휴대폰 번호", "Phone number") : QVariant());
}

void TfmPOINTUSE_01::FormShow()
{
    loadPicture(Image1, QStringLiteral("POINTUSE_01.png"));
    loadPicture(Image16, QStringLiteral("POINTUSE_02.png"));
    showPhone(QStringLiteral("010"), 3);
    const TLanguage &l = lang();
    QString word =
        (stampMode() ? l.sMSG_ARRAY_COMMON[DSP_MSG_COMMON_STAMP_WORD] : l.sMSG_ARRAY_COMMON[DSP_MSG_COMMON_POINT_WORD])
            .trimmed();
    // A blank entry in the language table falls back to the built-in word.
    if (word.isEmpty())
        word = stampMode() ? shownWord("스탬프", "Stamps") : shownWord("포인트", "Points");
    // Two amounts under one word: each says which it is.
    const bool en = Words::customer().english();
    showFitted(lTitle02_1, en ? word + QStringLiteral(" held") : QStringLiteral("보유 ") + word, 26, 16);
    showFitted(lTitle02_2, en ? word + QStringLiteral(" to use") : QStringLiteral("사용할 ") + word, 26, 16);
    showFitted(lOrderCaption, shownWord("주문금액", "Order total"), 24, 16);
    showFitted(lPayCaption, shownWord("결제할 금액", "Left to pay"), 24, 16);
    showFitted(
        lPhoneCaption,
        stampMode()
            ? shownWord("스탬프를 적립한 휴대폰 번호를 입력하세요", "Type the mobile number you collect stamps with")
            : shownWord("포인트를 적립한 휴대폰 번호를 입력하세요", "Type the mobile number you collect points with"),
        28, 16);
    // Order total and amount left to pay start out equal, before any use.
    lOrderAmt->setText(payAmountText(iPayAmt));
    lPayAMt->setText(payAmountText(iPayAmt));
    // The number prompt is played once, after useVoiceMs.
    Timer2->start();
}

void TfmPOINTUSE_01::Image2Click(const QString &key)
{
    // After a notice, the first key restores "010", so digits are never appended to notice text.
    if (lMSGTag == 0)
        showPhone(QStringLiteral("010"), 3);
    QString text = lMSG->text();
    if (key == QLatin1String("BACK"))
        text.chop(1);
    else if (key == QLatin1String("CLEAR"))
        text = QStringLiteral("010");
    else
        text += key;
    // For example, "01012345678" gives a tag of 11.
    showPhone(text, int(text.size()));
}

void TfmPOINTUSE_01::Image19Click()
{
    // A number shorter than 10 characters, such as "010123456", and any notice (tag 0) get the
    // enter-number notice instead of a search.
    if (lMSGTag < 10) {
        showPhone(lang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_ENTER_NUMBER], 0);
        return;
    }
    Image19->setEnabled(false);
    Timer1->stop();
    // a notice of the service's client (no member, no answer) goes in the number's place: no box
    // waits for a touch before the customer at the kiosk
    const auto before = setNoticeOutlet([this](const QString &text) { showPhone(oneLine(text), 0); });
    const auto restore = qScopeGuard([&] { setNoticeOutlet(before); });
    const QString tel = lMSG->text();
    QString member, balance;
    if (service() == PointService::Member) {
        // The member service needs its client and a COMPNO; compNo() fetches the COMPNO while it
        // is empty.
        if (!m_s.member || m_s.compNo().isEmpty()) {
            SetErrorLog(QStringLiteral("COMPNPO 검색실패"));
            showPhone(searchFailed(), 0);
            // Timer1 clears the notice after useClearMs.
            Timer1->start();
            return;
        }
        member = m_s.member->GetPhoneToGGNONPOINT(tel, balance);
        // No member found: nothing more happens here, and any notice the client raised stays in
        // the display.
        if (member.isEmpty())
            return;
    } else if (service() == PointService::Touching && m_s.touching) {
        // The Touching reply is kept, since the coupon list is later cut from it.
        m_touchingReply = m_s.touching->T_GGinfo(tel);
        if (m_touchingReply.isEmpty())
            return;
        balance = GetParameter_fNS(m_touchingReply, QStringLiteral("current_mile")).trimmed();
    } else {
        // Any other service, or Touching without its client, does nothing.
        return;
    }

    Panel1->raise();
    Panel1->show();
    // The numeric balance that ALL and the refusal checks compare against.
    lPOINTTag = number(balance);
    lPOINT->setText(payAmountText(lPOINTTag));
    // A points use at the member service is keyed by the member number; Touching and stamp mode
    // use the typed phone number.
    m_memberId = service() == PointService::Member && !stampMode() ? member : tel;
    const PointRules &r = m_s.rules();
    if (!stampMode()) {
        if (r.useMinPoint > 0)
            lMSG2->setText(orderText(DSP_MSG_MINIMUM_USE, "최소사용") + QStringLiteral(" : ")
                           + QString::number(r.useMinPoint));
        const QString unitNotice = orderText(
            DSP_MSG_POINT_CASH_STEP, "*** 포인트 사용 후 잔액을 현금 계산하실분은 %1원 단위로 사용하십시요 ****");
        // Cash machine type 0 asks for steps of 100 won and type 1 for steps of 500; other types
        // hide the line.
        switch (kioskSettings().CASH_MACHINE_TYPE) {
        case 0: Label1->setText(unitNotice.arg(100)); break;
        case 1: Label1->setText(unitNotice.arg(500)); break;
        default: Label1->hide(); break;
        }
        // Points mode ends here, and the coupon panel stays hidden.
        return;
    }
    lMSG2->setText(lang().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_PAY_AMOUNT] + QStringLiteral(" : ") + payAmountText(iPayAmt)
                   + QStringLiteral(" / ") + orderText(DSP_MSG_MINIMUM_USE, "최소사용") + QStringLiteral(" : ")
                   + QString::number(r.useMinPoint));
    Panel2->show();
    Panel2->raise();
    // Member-service coupons are fetched now; Touching's come from the reply kept at the search.
    if (service() == PointService::Member)
        fillCoupons(memberCouponRows(m_s.member->GetCouponInfo(tel)));
    else
        fillCoupons(touchingCouponRows(m_touchingReply));
}

void TfmPOINTUSE_01::fillCoupons(const QList<CouponRow> &rows)
{
    // m_coupons keeps the tree's row order, so selectedRow indexes both alike.
    m_coupons = rows;
    LV->clear();
    int n = 0;
    for (const CouponRow &c : rows)
        LV->addTopLevelItem(new QTreeWidgetItem({QString::number(++n), c.name, c.amount, c.validity, c.couponNo}));
}

int TfmPOINTUSE_01::selectedRow() const
{
    const QList<QTreeWidgetItem *> items = LV->selectedItems();
    // -1 when nothing is selected.
    return items.isEmpty() ? -1 : LV->indexOfTopLevelItem(items.first());
}

void TfmPOINTUSE_01::Image5Click(const QString &key)
{
    // Typing is ignored while a use is being asked and after a success until the dialog closes.
    if (bProcessing || Timer3->isActive())
        return;
    // Tag 0 means the display holds nothing typed or the "0" left by CLEAR, which the first key
    // replaces.
    if (lUSETag == 0)
        lUSE->clear();
    QString text = lUSE->text();
    if (key == QLatin1String("BACK")) {
        text.chop(1);
    } else if (key == QLatin1String("ALL")) {
        // The lower of balance and order: with a balance of 3000 on an order of 2500, the result
        // is "2500".
        text = QString::number(std::min<qint64>(lPOINTTag, iPayAmt));
    } else if (key == QLatin1String("CLEAR")) {
        text = QStringLiteral("0");
        lUSETag = 0;
    } else {
        // "000" appends three zeros, so "5" becomes "5000".
        text += key; // a digit or "000"
        lUSETag = 1;
    }
    lUSE->setText(text);
    lOrderAmt->setText(payAmountText(iPayAmt));
    // The amount left to pay follows the typed figure without a limit: 6000 typed on 5000 shows
    // "-1,000", and Use then refuses it through pointUseRefusal.
    lPayAMt->setText(payAmountText(iPayAmt - number(text)));
}

void TfmPOINTUSE_01::LVSelectItem()
{
    const int row = selectedRow();
    // A selection outside the list, as while it is being cleared, changes nothing.
    if (row < 0 || row >= m_coupons.size())
        return;
    lOrderAmt->setText(payAmountText(iPayAmt));
    // m_discount is passed as the previous value, so a coupon amount without "/" keeps the last
    // discount shown.
    const std::optional<qint64> given = couponDiscount(service(), m_coupons[row].amount, iPayAmt, m_discount);
    if (!given) {
        // A discount that cannot be read or is negative would charge the customer more: the
        // coupon is refused and never registered.
        SetErrorLog(QStringLiteral("coupon %1 refused: amount \"%2\"")
                        .arg(m_coupons[row].couponNo, m_coupons[row].amount.left(40)));
        lDC->clear();
        lPayAMt->setText(payAmountText(iPayAmt));
        lMSG3->setText(couponRefused());
        // kNoDiscount marks the refusal, so Use refuses this coupon.
        lDCTag = kNoDiscount;
        return;
    }
    const qint64 discount = *given;
    m_discount = discount;
    lDC->setText(payAmountText(-discount));
    // A coupon worth more than the order: 7000 on 5000 shows a discount of -7,000, leaves 0 to pay
    // and sets lDCTag to 5000.
    if (discount > iPayAmt) {
        lPayAMt->setText(QStringLiteral("0"));
        lDCTag = iPayAmt;
    } else {
        lPayAMt->setText(payAmountText(iPayAmt - discount));
        lDCTag = discount;
    }
}

void TfmPOINTUSE_01::failed(QLabel *line, const QString &text)
{
    line->setText(text);
    // Use is enabled again so the customer can retry; the text argument may be left out, taking
    // the default declared with the method.
    Image18->setEnabled(true);
    bProcessing = false;
}

void TfmPOINTUSE_01::cancelMemberSale(const QString &member, const QString &saleNo)
{
    // The membership sale is cancelled at the service; a failure is only logged.
    if (!m_s.member->m_msales_in_c(member, saleNo))
        SetErrorLog(QStringLiteral("포인트 판매내역 취소 실패:") + saleNo + QLatin1Char('/') + member);
}

// The use stands at the service: the order learns it first, with the service's answer, so
// that a row that cannot be stored loses neither the undo nor the resume; then the header, its
// row and key and its record together (`t` none: a coupon alone, no row). A store that cannot
// take it: the use is kept on the kiosk's disk and stored with its record once the store answers
// (the resume), the engine's words to the log only; the order's sale waits for it.
int TfmPOINTUSE_01::storeUse(const PointTransaction *t)
{
    // The header is written before the row, so a resume has the use even if the row's store fails.
    writeOrderUse(m_s.db, m_s.order, m_order.record());
    QString error;
    const qint64 key = storeOrderUse(m_s.db, m_s.order, m_order.record(), t, m_intent, &error);
    // storeOrderUse settled the intent, so it is dropped here. A coupon alone returns 0, which
    // leaves the order's POINTSEQ at 0.
    if (key > 0) {
        m_intent = 0;
        return t ? int(key) : 0;
    }
    // Held on the kiosk's disk together with its intent, which is dropped here so it is not
    // settled twice.
    if (HeldApprovals().holdPointsUse(m_s.order, m_order.record(), t, m_intent, error)) {
        m_intent = 0;
        return 0;
    }
    // Neither stored nor held: the member id is masked in the log.
    logPointRowError(error);
    const QString trans = t ? t->transNo : m_order.record().COUPON_NO;
    SetErrorLog(QStringLiteral("points use %1 of member %2 kept in the open order without its row")
                    .arg(trans, maskSensitive(t ? t->memberId : m_memberId)));
    // used at the service, not on record here: staff must know
    settleUseIntent(int(payintent::State::Staff),
                    payintent::keyText({{QStringLiteral("trans"), trans},
                                        {QStringLiteral("used"), t ? t->amount : QString::number(lDCTag)},
                                        {QStringLiteral("why"), QStringLiteral("not stored")}}));
    // The caller stores this as POINTSEQ, so the order holds no row key.
    return 0;
}

bool TfmPOINTUSE_01::openUseIntent(QLabel *line, const QString &what, qint64 amount, const QString &keys)
{
    const QString network = service() == PointService::Member ? QStringLiteral("MEMBER") : QStringLiteral("TOUCHING");
    // The intent is recorded before the service is asked; an id of 0 or less means it could not be
    // recorded, and the use is not attempted.
    m_intent = moneyguard::MoneyGuard(m_s.db)
                   .begin(moneyguard::Request::forOrder(
                       m_order.record(), moneyguard::Effect::PointsUse, m_s.order.tableNo, amount, network,
                       payintent::keyText({{QStringLiteral("use"), what}, {QStringLiteral("member"), m_memberId}})
                           + QLatin1Char(';') + keys))
                   .id;
    if (m_intent > 0)
        return true;
    line->setText(QStringLiteral("USE PROCESS Fail"));
    // Use is enabled again; Image18Click resets bProcessing once the use routine returns.
    Image18->setEnabled(true);
    return false;
}

void TfmPOINTUSE_01::settleUseIntent(int state, const QString &result)
{
    // Only a live intent is settled. m_intent is cleared in every case, so a second call settles
    // nothing.
    if (m_intent > 0)
        moneyguard::MoneyGuard(m_s.db).settle(m_intent, payintent::State(state), result);
    m_intent = 0;
}

// The service took the use and gave no answer: it may have used the points. Like a card
// network's silence, the record goes to staff with what is known, staff are called and the
// customer reads so; the order gets no discount and, while staff have it, no other payment
// (the guard holds the order's money for it). The use key stays off: never a second use.
void TfmPOINTUSE_01::unknownUse(QLabel *line, const QString &what, qint64 amount)
{
    SetErrorLog(QStringLiteral("points service gave no answer to the %1 use of %2 for member %3: outcome unknown")
                    .arg(what)
                    .arg(amount)
                    .arg(maskSensitive(m_memberId)));
    settleUseIntent(int(payintent::State::Staff),
                    payintent::keyText({{QStringLiteral("why"), QStringLiteral("no answer: outcome unknown")}}));
    // Labels the amount as a coupon or as points for the customer's notice.
    line->setText(paymentoutcome::unknown(
        what == QLatin1String("coupon") ? QStringLiteral("쿠폰") : QStringLiteral("포인트"), amount));
    bProcessing = false;
}

void TfmPOINTUSE_01::Image18Click()
{
    // Guards against a double press and against a press after a success while Timer3 runs.
    if (Timer3->isActive() || bProcessing)
        return;
    bProcessing = true;
    const TLanguage &l = lang();
    const QString refused = l.sMSG_ARRAY_COMMON[DSP_MSG_COMMON_POINT_WORD] + l.sMSG_ARRAY[DSP_MSG_NUMBER_PLEASE];
    const QString entered = lUSE->text();
    const PointRules &r = m_s.rules();
    if (!stampMode()) {
        // For example, 300 entered with a minimum of 500 gives the refusal text followed by
        // ":Minmum=500".
        const QString why = pointUseRefusal(number(entered), r.useMinPoint, iPayAmt, lPOINTTag, refused);
        if (!why.isEmpty()) {
            lMSG2->setText(why);
            bProcessing = false;
            return;
        }
    } else {
        const int row = selectedRow();
        // Notice rows ("ERROR", no coupons) carry no coupon number: nothing to use.
        if (row < 0 || row >= m_coupons.size() || m_coupons[row].couponNo.isEmpty()) {
            lMSG3->setText(refused + QLatin1Char(':') + orderText(DSP_MSG_CHOOSE_COUPON, "쿠폰선택"));
            bProcessing = false;
            return;
        }
        // The coupon was refused when it was chosen, in LVSelectItem.
        if (lDCTag == kNoDiscount) {
            lMSG3->setText(couponRefused());
            bProcessing = false;
            return;
        }
    }
    Image18->setEnabled(false);
    Timer1->stop();
    // while the service is asked, cancel does nothing: the key says so, and is back with its answer
    Image17->setEnabled(false);
    // The deleter enables Cancel again on whatever path this function returns.
    const std::unique_ptr<QPushButton, void (*)(QPushButton *)> cancelBack(Image17,
                                                                           [](QPushButton *k) { k->setEnabled(true); });
    // a notice of the service's client goes on the page's line, no box waits for a touch
    const auto before =
        setNoticeOutlet([this](const QString &text) { (stampMode() ? lMSG3 : lMSG2)->setText(oneLine(text)); });
    const auto restore = qScopeGuard([&] { setNoticeOutlet(before); });
    if (service() == PointService::Member) {
        // The same check as the search, since the service is asked again here.
        if (!m_s.member || m_s.compNo().isEmpty()) {
            bProcessing = false;
            SetErrorLog(QStringLiteral("COMPNPO 검색실패"));
            lMSG2->setText(searchFailed());
            lMSG3->setText(searchFailed());
            Timer1->start();
            return;
        }
        if (stampMode())
            useCoupon14(entered);
        else
            usePoints14(entered);
    } else if (m_s.touching) {
        if (stampMode())
            useCoupon15();
        else
            usePoints15(entered);
    }
    // Reset after the use routine returns; after a success, the running Timer3 keeps the keys
    // blocked until the dialog closes.
    bProcessing = false;
}

void TfmPOINTUSE_01::usePoints14(const QString &entered)
{
    TORDER_REC_AMT &o = m_order.record();
    // The intent carries the typed amount as a number.
    if (!openUseIntent(lMSG2, QStringLiteral("points"), number(entered), {}))
        return;
    // A membership sale of the order's amount and menu names is registered first; the points use
    // is then made under its number.
    const QString saleNo = m_s.member->m_msales_in(m_memberId, QString::number(o.PAY_AMT), menuNames(m_order.record()),
                                                   UserNM, QStringLiteral("0"));
    // A sale number below 1 (empty, 0 or not a number) means no sale, and no points are asked for.
    if (saleNo.trimmed().toInt() < 1) {
        settleUseIntent(int(payintent::State::Refused), QStringLiteral("no membership sale"));
        return failed(lMSG2);
    }
    // The sale number is added to the intent's keys, so staff can trace it.
    moneyguard::MoneyGuard(m_s.db).addKeys(m_intent, payintent::keyText({{QStringLiteral("sale"), saleNo.trimmed()}}));
    QString date, time, balance;
    const QString trans = m_s.member->m_saves_io(m_memberId, QStringLiteral("0"), entered, menuNames(m_order.record()),
                                                 saleNo, date, time, balance);
    // No answer: the outcome is unknown, and the sale registered above is not cancelled here.
    if (trans.isEmpty() && m_s.member->lastUnanswered())
        return unknownUse(lMSG2, QStringLiteral("points"), number(entered));
    if (trans.isEmpty()) {
        cancelMemberSale(m_memberId, saleNo); // the sale registered for this use must not stay
        settleUseIntent(int(payintent::State::Refused), QStringLiteral("use refused, sale cancelled"));
        return failed(lMSG2);
    }
    // The record is filled before storeUse, which writes the header from it.
    o.POINT_APPRAMT = int(number(entered));
    o.MEM_NO = m_memberId;
    o.MS_NO = saleNo;
    o.POINT_SEQ_NO = trans;
    o.fJANAK = balance;
    const PointTransaction used{trans, entered, m_memberId, saleNo, balance, date, time};
    // The row's key, or 0 when the row was held on disk or not stored.
    o.POINTSEQ = storeUse(&used);
    showUsed(lMSG2, entered, balance);
    // Closes with accept after useCloseMs.
    Timer3->start();
}

void TfmPOINTUSE_01::useCoupon14(const QString &entered)
{
    TORDER_REC_AMT &o = m_order.record();
    // Image18Click has already checked that the selected row exists and carries a coupon number.
    const QString couponNo = m_coupons[selectedRow()].couponNo;
    // The list is locked from here, so the chosen coupon cannot change while it is being used.
    LV->setEnabled(false);
    if (!openUseIntent(lMSG3, QStringLiteral("coupon"), lDCTag,
                       payintent::keyText({{QStringLiteral("coupon"), couponNo}})))
        return;
    const QString reply = m_s.member->ASPCouponUSE(couponNo);
    // The first field of the reply, as CutString_s cuts it, must be "00" for the coupon to count
    // as used.
    if (CutString_s(reply, 1) != QLatin1String("00") && m_s.member->lastUnanswered())
        return unknownUse(lMSG3, QStringLiteral("coupon"), lDCTag);
    if (CutString_s(reply, 1) != QLatin1String("00")) {
        settleUseIntent(int(payintent::State::Refused), reply.left(100));
        return failed(lMSG3, reply + QStringLiteral(";USE PROCESS Fail"));
    }
    // The approval time is now, written as yyyyMMddHHmmss.
    o.COUPON_APPRDT = Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
    o.COUPON_NO = couponNo;
    o.COUPON_APPRNO = couponNo;
    // The discount is capped at the order: a 7000 coupon on 5000 records 5000.
    o.COUPON_APPRAMT = int(std::min<qint64>(lDCTag, o.PAY_AMT));
    // Written at once, so a resume knows of the coupon even if a later step fails.
    writeOrderUse(m_s.db, m_s.order, m_order.record());
    const QString tel = m_memberId;
    const QString saleNo = m_s.member->m_msales_in(tel, QString::number(o.PAY_AMT), menuNames(m_order.record()), UserNM,
                                                   QStringLiteral("0"));
    if (saleNo.trimmed().toInt() < 1) {
        // The sale would record a discount not given: the coupon goes back to the member.
        const QString back = m_s.member->ASPCouponCancel(couponNo);
        if (CutString_s(back, 1) != QLatin1String("00"))
            SetErrorLog(QStringLiteral("쿠폰취소 실패:") + couponNo + QLatin1Char('/') + tel + QLatin1Char(' ') + back);
        // The coupon fields are emptied and the header written again, so the order no longer shows
        // the coupon.
        o.COUPON_APPRDT.clear();
        o.COUPON_NO.clear();
        o.COUPON_APPRNO.clear();
        o.COUPON_APPRAMT = 0;
        writeOrderUse(m_s.db, m_s.order, m_order.record());
        settleUseIntent(int(payintent::State::Refused), QStringLiteral("no membership sale, coupon released"));
        return failed(lMSG3);
    }
    moneyguard::MoneyGuard(m_s.db).addKeys(m_intent, payintent::keyText({{QStringLiteral("sale"), saleNo.trimmed()}}));
    QString date, time, saved, balance;
    const QString trans =
        m_s.member->m_saves_io_v2(tel, QString::number(o.PAY_AMT), QString::number(o.IADDQTY - 1), QStringLiteral("1"),
                                  menuNames(m_order.record()), saleNo, date, time, saved, balance);
    if (!trans.isEmpty()) {
        bool numeric = false;
        const int stamps = saved.trimmed().toInt(&numeric);
        // A count of saved stamps that is not a number is recorded as 0.
        o.SAVE_AMT = numeric ? stamps : 0;
        o.MEM_NO = tel;
        o.MS_NO = saleNo;
        o.POINT_SEQ_NO = trans;
        o.fJANAK = balance;
        const PointTransaction used{trans, entered, tel, saleNo, balance, date, time};
        o.POINTSEQ = storeUse(&used);
        showUsed(lMSG2, entered, balance);
    } else {
        // The coupon use stands; the sale registered for the stamps does not.
        cancelMemberSale(tel, saleNo);
        // the coupon goes into the open order's header with its record settled, or onto the
        // kiosk's disk while the store cannot take it
        storeUse(nullptr);
    }
    // The dialog closes either way, since the coupon use stands.
    Timer3->start();
}

void TfmPOINTUSE_01::usePoints15(const QString &entered)
{
    TORDER_REC_AMT &o = m_order.record();
    if (!openUseIntent(lMSG2, QStringLiteral("points"), number(entered), {}))
        return;
    QString date, time, balance;
    // A points use is sent as a negative figure: 1,500 entered goes as "-1500".
    const QString id = m_s.touching->T_saves_io(m_memberId, QStringLiteral("-") + QString::number(number(entered)), {},
                                                {}, date, time, balance);
    if (id.isEmpty() && m_s.touching->lastUnanswered())
        return unknownUse(lMSG2, QStringLiteral("points"), number(entered));
    if (id.isEmpty()) {
        settleUseIntent(int(payintent::State::Refused), QStringLiteral("refused"));
        return failed(lMSG2);
    }
    o.POINT_APPRAMT = int(number(entered));
    o.MEM_NO = m_memberId;
    // Touching has no membership sale.
    o.MS_NO.clear();
    o.POINT_SEQ_NO = id;
    o.fJANAK = balance;
    const PointTransaction used{id, entered, m_memberId, {}, balance, date, time};
    o.POINTSEQ = storeUse(&used);
    showUsed(lMSG2, entered, balance);
    Timer3->start();
}

void TfmPOINTUSE_01::useCoupon15()
{
    TORDER_REC_AMT &o = m_order.record();
    const QString couponNo = m_coupons[selectedRow()].couponNo;
    // Computed before the intent is opened: with StampType 0 and an order of 4 stamps, 3 are sent.
    const qint64 stamps = touchingUseStamps(m_s.rules(), o.IADDPOINT, o.PAY_AMT);
    if (!openUseIntent(lMSG3, QStringLiteral("coupon"), lDCTag,
                       payintent::keyText({{QStringLiteral("coupon"), couponNo}})))
        return;
    QString date, time, balance;
    // The coupon number goes with the stamp count in a single call.
    const QString id = m_s.touching->T_saves_io(m_memberId, QString::number(stamps), couponNo, {}, date, time, balance);
    if (id.isEmpty() && m_s.touching->lastUnanswered())
        return unknownUse(lMSG3, QStringLiteral("coupon"), lDCTag);
    if (id.isEmpty()) {
        settleUseIntent(int(payintent::State::Refused), QStringLiteral("refused"));
        return failed(lMSG3);
    }
    o.SAVE_AMT = int(stamps);
    // The discount as capped in LVSelectItem, never more than the amount to pay.
    o.POINT_APPRAMT = int(lDCTag);
    o.MEM_NO = m_memberId;
    o.MS_NO.clear();
    o.POINT_SEQ_NO = id;
    o.fJANAK = balance;
    // The row's amount is the discount, written as a plain number.
    const PointTransaction used{id, QString::number(lDCTag), m_memberId, {}, balance, date, time};
    o.POINTSEQ = storeUse(&used);
    // lDC holds the discount as shown, negative, such as "-5,000".
    showUsed(lMSG3, lDC->text(), balance);
    Timer3->start();
}

void TfmPOINTUSE_01::showUsed(QLabel *line, const QString &used, const QString &balance)
{
    const TLanguage &l = lang();
    line->setText(l.sMSG_ARRAY_COMMON[DSP_MSG_COMMON_USED] + QStringLiteral(" : ") + used + QStringLiteral("/ ")
                  + l.sMSG_ARRAY_COMMON[DSP_MSG_COMMON_BALANCE] + QStringLiteral(" : ") + balance);
    // points used are heard with their unit (a coupon's line says a discount, as shown)
    if (line == lMSG2)
        line->setAccessibleName(pointsWords(PointsLine::Used, used, balance));
}

void TfmPOINTUSE_01::BitBtn1Click()
{
    // The use page's Cancel is ignored while busy or closing; the phone page's Cancel
    // (Image4Click) always closes.
    if (bProcessing || Timer3->isActive())
        return;
    reject();
}

void TfmPOINTUSE_01::Image4Click()
{
    reject();
}

void TfmPOINTUSE_01::Timer1Timer()
{
    Timer1->stop();
    // Tag 0 makes the next digit start again from "010".
    showPhone(QString(), 0);
}

void TfmPOINTUSE_01::Timer2Timer()
{
    Timer2->stop();
    // A single-shot prompt; the timer is stopped so it plays only once.
    m_s.SoundPlay(Voice::EnterPhoneNumber);
}

void TfmPOINTUSE_01::Timer3Timer()
{
    Timer3->stop();
    // Returns accepted (mrOk) after a use.
    accept();
}
