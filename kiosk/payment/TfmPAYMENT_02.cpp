#include "payment/TfmPAYMENT_02.h"

#include "core/text/Common.h"
#include "core/store/DataModule.h"
#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/web/MemberService.h"
#include "core/settings/PointService.h"
#include "core/devices/VoicePrompt.h"
#include "payment/HeldApprovals.h"
#include "payment/points/PointRows.h"
#include "sale/MoneyGuard.h"
#include "payment/points/PointScreen.h"
#include "payment/points/TfmPOINTUSE_01.h"
#include "access/AccessMode.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QAccessible>
#include <QTreeWidget>

#include <algorithm>

using namespace pointscreen;

namespace {

struct TilePlace
{
    const char *name;
    int x, y;
};
constexpr TilePlace kTiles[6] = {{"Image2", 153, 570}, {"Image3", 412, 570}, {"Image4", 669, 570},
                                 {"Image5", 154, 736}, {"Image7", 412, 737}, {"Image8", 671, 737}};

struct Method
{
    int code;
    const char *picture, *touched, *caption;
    const char *enName; // what a screen reader says in English
};
constexpr Method kMethods[] = {{1, "PAYMENT_CASH.png", "PAYMENT_CASH.png", "현금", "Cash"},
                               {2, "PAYMENT_CREDIT.png", "PAYMENT_CREDIT_S.png", "카드", "Card"},
                               {3, "PAYMENT_VORLA.png", "PAYMENT_VORLA_S.png", "Vorla", "Vorla"},
                               {5, "PAYMENT_SAMSUNGPAY.png", "PAYMENT_SAMSUNGPAY_S.png", "삼성페이", "Samsung Pay"}};

const Method *methodOf(int code)
{
    for (const Method &m : kMethods)
        if (m.code == code)
            return &m;
    return nullptr;
}

QString pointLogLine(const TORDER_REC_AMT &o)
{
    return o.POINT_SEQ_NO + QLatin1Char('/') + o.MEM_NO + QLatin1Char('/') + QString::number(o.SAVE_AMT)
           + QLatin1Char('/') + QString::number(o.POINT_APPRAMT);
}

// The voice says each amount with its caption, none included ("할인금액 영 원"), and the
// captions not again on their own.
void captionAmounts(const std::initializer_list<std::pair<QLabel *, QString>> &amounts,
                    std::initializer_list<QLabel *> captions)
{
    for (const auto &[amount, caption] : amounts)
        amount->setProperty("accessCaption", caption);
    for (QLabel *caption : captions)
        caption->setProperty("accessMute", true);
}

} // namespace

void TfmPAYMENT_02::spokenCaptions()
{
    QString discount = lCOUPON_label->text();
    if (lSaleName->isVisibleTo(this))
        discount += QLatin1Char(' ') + lSaleName->text();
    captionAmounts({{lTOTAL, lTOTAL_label2->text()}, {lSaleAmt, discount}, {lACCEPT, lACCEPT_label->text()}},
                   {lTOTAL_label2, lCOUPON_label, lACCEPT_label, lSaleName});
}

QEvent::Type TfmPAYMENT_02::afterFormShowEvent()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

TfmPAYMENT_02::TfmPAYMENT_02(OrderInProgress &order, PointServices services, QWidget *parent)
    : QDialog(parent)
    , m_s(std::move(services))
    , m_order(order)
{
    setUpForm(this, QStringLiteral("fmPAYMENT_02"));
    Image1 = label(this, QStringLiteral("Image1"), 0, 0, 1080, 1920);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    lTOTAL_label2 = label(this, QStringLiteral("lTOTAL_label2"), 160, 250, 380, 70, 40);
    lTOTAL_label2->setText(QStringLiteral("주 문 금 액"));
    lTOTAL = label(this, QStringLiteral("lTOTAL"), 540, 250, 380, 70, 44, right);
    lCOUPON_label = label(this, QStringLiteral("lCOUPON_label"), 160, 330, 380, 70, 40);
    lCOUPON_label->setText(QStringLiteral("할 인 금 액"));
    lSaleName = label(this, QStringLiteral("lSaleName"), 420, 330, 160, 70, 30);
    lSaleName->hide();
    lSaleAmt = label(this, QStringLiteral("lSaleAmt"), 580, 330, 340, 70, 44, right);
    lSaleAmt->setStyleSheet(QStringLiteral("#lSaleAmt { color: #b00000; }"));
    lACCEPT_label = label(this, QStringLiteral("lACCEPT_label"), 160, 410, 380, 80, 44);
    lACCEPT_label->setText(QStringLiteral("결 제 금 액"));
    lACCEPT = label(this, QStringLiteral("lACCEPT"), 540, 410, 380, 80, 52, right);
    for (QLabel *l : {lTOTAL, lSaleAmt, lACCEPT})
        l->setProperty("accessWon", true); // said as money by the barrier-free mode's voice
    for (int n = 0; n < 6; ++n) {
        Tiles[n] = key(this, QString::fromLatin1(kTiles[n].name), QString(), kTiles[n].x, kTiles[n].y, 252, 160, 40);
        Tiles[n]->setStyleSheet(
            QStringLiteral("#%1 { background: transparent; border: none; }").arg(QString::fromLatin1(kTiles[n].name)));
        connect(Tiles[n], &QPushButton::clicked, this, [this, n] { Image2Click(n); });
        // blank until FormShow gives it a method: neither the keypad nor a screen reader stops
        // there. A screen reader's view of the key made before the mark is made again.
        Tiles[n]->setProperty("accessSkip", true);
        if (QAccessible::isActive())
            if (QAccessibleInterface *i = QAccessible::queryAccessibleInterface(Tiles[n]))
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(i));
    }
    LV = new QTreeWidget(this);
    LV->setObjectName(QStringLiteral("LV"));
    LV->setGeometry(153, 930, 770, 400);
    LV->setHeaderHidden(true);
    LV->setRootIsDecorated(false);
    LV->setColumnCount(4);
    LV->setColumnWidth(0, 350);
    LV->setColumnWidth(1, 200);
    LV->setColumnWidth(2, 100);
    LV->setColumnWidth(3, 120);
    LV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LV->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LV->setStyleSheet(QStringLiteral("#LV { background: white; font-size: 24px; }"));
    LV->setFocusPolicy(Qt::NoFocus); // read only, as the card and cash dialogs' lists
    Image6 = key(this, QStringLiteral("Image6"), shownWord("이전", "Back"), 160, 1375, 137, 93, 34);
    Image6->setProperty("accessBack", true); // by keys, the screen returned to is named
    Image9 = key(this, QStringLiteral("Image9"), shownWord("포인트/쿠폰", "Points/coupon"), 632, 1375, 289, 93, 34);
    // the words keep 20 px off the key's edges in either language
    for (QFont f = Image9->font();
         f.pixelSize() > 24 && QFontMetrics(f).horizontalAdvance(Image9->text()) > Image9->width() - 40;) {
        f.setPixelSize(f.pixelSize() - 1);
        Image9->setFont(f);
    }
    // covered while no points service is set up: then a screen reader is told it is not there
    // (the mark makes its view one that knows covers)
    Image9->setProperty("accessSkip", false);
    if (QAccessible::isActive())
        if (QAccessibleInterface *i = QAccessible::queryAccessibleInterface(Image9))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(i));
    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(616, 1360, 307, 121);
    Shape1->setStyleSheet(QStringLiteral("#Shape1 { background-color: white; border: 1px solid white; }"));
    // below the sheet of the background, on a ground of its own whatever the picture; shown with
    // words only
    lMSG = label(this, QStringLiteral("lMSG"), 120, 1545, 840, 130, 36, Qt::AlignCenter);
    lMSG->setWordWrap(true);
    lMSG->setStyleSheet(QStringLiteral("#lMSG { color: #b00000; background-color: white; border-radius: 14px; }"));
    lMSG->hide();
    connect(Image6, &QPushButton::clicked, this, &TfmPAYMENT_02::Image6Click);
    connect(Image9, &QPushButton::clicked, this, &TfmPAYMENT_02::Image9Click);

    openPointUse = [this](int payAmt) {
        TfmPOINTUSE_01 dialog(m_order, m_s, this);
        dialog.iPayAmt = payAmt;
        return dialog.exec() == QDialog::Accepted ? int(mrOk) : int(QDialog::Rejected);
    };
    // The store gone while the customer chooses: the order screen says the pause. A points use
    // under way is never cut off; the chooser closes once its dialog is over.
    if (DM)
        connect(DM, &TDM::storeAnswerChanged, this, [this](bool answers) {
            if (!answers && !m_pointsOpen)
                closeIfStoreAway();
        });
}

void TfmPAYMENT_02::closeIfStoreAway()
{
    if (!DM || DM->storeAnswers() || !isVisible())
        return;
    SetErrorLog(QStringLiteral("PAYMENT_02: the store does not answer, the chooser closes"));
    Tag = 0;
    done(mrNo);
}

void TfmPAYMENT_02::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

bool TfmPAYMENT_02::event(QEvent *e)
{
    if (e->type() == afterFormShowEvent()) {
        AfterFormShow(1);
        return true;
    }
    return QDialog::event(e);
}

void TfmPAYMENT_02::showSaleName()
{
    const TLanguage &l = lang();
    lSaleName->setText(m_s.rules().useStockStamp ? l.sMSG_ARRAY_COMMON[DSP_MSG_COMMON_STAMP_WORD]
                                                 : l.sMSG_ARRAY_COMMON[DSP_MSG_COMMON_POINT_WORD]);
    lSaleName->show();
    spokenCaptions();
}

void TfmPAYMENT_02::FormShow()
{
    const TORDER_REC_AMT &o = m_order.record();
    const int pointGB = settings().PointGB;
    // A use the order holds already, points or a coupon (also one whose row could not be
    // stored): the key stays withheld and the discount shows, at most the order amount.
    const bool used = o.holdsPointUse();
    Shape1->setVisible((pointGB != PointService::Member && pointGB != PointService::Touching) || used);
    Shape1->raise();
    lACCEPT->setText(payAmountText(o.ACCEPT_AMT));
    if (used) {
        lSaleAmt->setText(payAmountText(-std::min<qint64>(o.pointUseAmount(), o.PAY_AMT)));
        showSaleName();
    }
    lTOTAL->setText(payAmountText(o.PAY_AMT));
    const TLanguage &l = lang();
    lTOTAL_label2->setText(l.sMSG_ARRAY_COMMON[DSP_MSG_COMMON_ORDER_AMOUNT]);
    lCOUPON_label->setText(l.sMSG_ARRAY_COMMON[DSP_MSG_COMMON_DISCOUNT_AMOUNT]);
    lACCEPT_label->setText(l.sMSG_ARRAY_COMMON[DSP_MSG_COMMON_PAY_AMOUNT]);
    spokenCaptions();

    loadPicture(Image1, QStringLiteral("PAYMENT_02.png"));
    const TKioskSettings &k = kioskSettings();
    QList<int> codes;
    if (!k.useETCPayUI) {
        if (k.useCASH_MACHINE)
            codes << 1;
        if (settings().useCredit)
            codes << 2;
    }
    if (k.useVorla)
        codes << 3;
    codes << 5;
    for (int n = 0; n < 6; ++n) {
        TileTag[n] = n < codes.size() && n < 5 ? codes[n] : 0;
        Tiles[n]->setProperty("accessSkip", TileTag[n] == 0);
        if (const Method *m = methodOf(TileTag[n])) {
            Tiles[n]->setText(QString::fromUtf8(m->caption));
            Tiles[n]->setAccessibleName(QString::fromUtf8(Words::customer().english() ? m->enName : m->caption));
            Tiles[n]->setStyleSheet(QStringLiteral("#%1 { background-color: white; border: 3px solid #303030;"
                                                   " border-radius: 14px; }")
                                        .arg(Tiles[n]->objectName()));
            loadKeyPicture(Tiles[n], QString::fromLatin1(m->picture));
        }
    }
    m_s.SoundPlay(Voice::ChoosePaymentMethod);
}

void TfmPAYMENT_02::Image2Click(int tile)
{
    const int before = Tag;
    Tag = TileTag[tile];
    if (before != 0) {
        for (int n = 0; n < 6; ++n)
            if (const Method *m = methodOf(TileTag[n]))
                loadKeyPicture(Tiles[n], QString::fromLatin1(m->picture));
    }
    if (const Method *m = methodOf(Tag))
        loadKeyPicture(Tiles[tile], QString::fromLatin1(m->touched));
    letPaint();
    done(mrOk);
}

void TfmPAYMENT_02::Image9Click()
{
    TORDER_REC_AMT &o = m_order.record();
    // The cover only hides the key: a touch that still reaches it must not register a second
    // use, whose key would replace the first in the order while the service keeps both.
    if (o.holdsPointUse()) {
        SetErrorLog(QStringLiteral("PAYMENT_02: the order holds a points use already, no second one"));
    } else {
        if (m_s.storeOrder && !m_s.storeOrder()) {
            SetErrorLog(QStringLiteral("PAYMENT_02: the order could not be stored, no points use"));
            return;
        }
        m_pointsOpen = true;
        const int used = openPointUse(o.PAY_AMT);
        m_pointsOpen = false;
        if (used == mrOk) {
            const int discount = o.POINT_APPRAMT + o.COUPON_APPRAMT;
            if (discount > o.PAY_AMT) {
                o.ACCEPT_AMT = 0;
                lSaleAmt->setText(payAmountText(-o.PAY_AMT));
            } else {
                o.ACCEPT_AMT = o.PAY_AMT - discount;
                lSaleAmt->setText(payAmountText(-discount));
            }
            showSaleName();
            lACCEPT->setText(payAmountText(o.ACCEPT_AMT));
            Shape1->show();
            Shape1->raise();
        }
    }
    if (o.ACCEPT_AMT == 0) {
        Tag = 99;
        done(mrOk);
        return;
    }
    closeIfStoreAway();
}

void TfmPAYMENT_02::AfterFormShow(int wParam)
{
    if (wParam == 1)
        Image9Click();
}

void TfmPAYMENT_02::clearPointUse()
{
    TORDER_REC_AMT &o = m_order.record();
    o.POINTSEQ = 0;
    o.POINT_APPRAMT = 0;
    o.MEM_NO.clear();
    o.MS_NO.clear();
    o.POINT_SEQ_NO.clear();
    o.fJANAK.clear();
}

void TfmPAYMENT_02::SetMSG(const QString &text)
{
    lMSG->setText(text);
    lMSG->setVisible(!text.isEmpty());
    accessMode().tell(this, text);
}

void TfmPAYMENT_02::Image6Click()
{
    // The customer stands before the chooser: a notice of the service's client while the use is
    // undone goes on its line, no box waits for a touch.
    const auto before = setNoticeOutlet([this](const QString &text) {
        SetMSG(QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')).simplified());
    });
    const auto restore = qScopeGuard([&] { setNoticeOutlet(before); });
    if (undoPointUse())
        done(mrNo);
}

// False: the use stands at the service, the chooser stays with its words on the line.
bool TfmPAYMENT_02::undoPointUse()
{
    TORDER_REC_AMT &o = m_order.record();
    // A use whose row could not be stored is undone all the same: the order knows its
    // transaction from the service's answer.
    const bool registered = o.POINTSEQ > 0 || !o.POINT_SEQ_NO.isEmpty();
    if (settings().PointGB != PointService::Member || !registered || !m_s.member)
        return true;
    MemberService &member = *m_s.member;
    if (!member.m_msales_in_c(o.MEM_NO, o.MS_NO)) {
        SetErrorLog(pointLogLine(m_order.record()));
        const QString words = shownWord("포인트 판매내역 취소 실패", "The points sale could not be cancelled.");
        SetErrorLog(words);
        SetMSG(words);
        return false;
    }
    QString date, time, balance;
    if (m_s.rules().useStockStamp) {
        const QString reply = member.ASPCouponCancel(o.COUPON_NO);
        if (CutString_s(reply, 1) != QLatin1String("00")) {
            SetErrorLog(o.COUPON_NO + QLatin1Char('/') + o.MEM_NO);
            // the service's reply is staff's, in the log; the customer reads the words
            const QString words = shownWord("쿠폰취소 실패", "The coupon could not be cancelled.");
            SetErrorLog(words + QLatin1Char(' ') + reply);
            SetMSG(words);
            return false;
        }
        o.COUPON_APPRDT.clear();
        o.COUPON_NO.clear();
        o.COUPON_APPRNO.clear();
        o.COUPON_APPRAMT = 0;
        o.ACCEPT_AMT = o.PAY_AMT;
        writeOrderUse(m_s.db, m_s.order, m_order.record());
        if (!o.POINT_SEQ_NO.isEmpty()) {
            if (member.m_saves_io_c(o.POINT_SEQ_NO, o.MEM_NO, QString::number(o.SAVE_AMT),
                                    QString::number(o.POINT_APPRAMT), date, time, balance)) {
                PointSaveCancel(o.POINT_SEQ_NO, QStringLiteral("02"), QString::number(o.SAVE_AMT),
                                QString::number(o.POINT_APPRAMT), o.MEM_NO, o.MS_NO, balance, date, time);
                clearPointUse();
                o.SAVE_AMT = 0;
            } else {
                SetErrorLog(QStringLiteral("POINT취소에러:") + pointLogLine(m_order.record()));
            }
        }
        return true;
    }
    if (!member.m_saves_io_c(o.POINT_SEQ_NO, o.MEM_NO, QString::number(o.SAVE_AMT), QString::number(o.POINT_APPRAMT),
                             date, time, balance)) {
        SetErrorLog(pointLogLine(m_order.record()));
        const QString words = shownWord("포인트취소 실패", "The points could not be cancelled.");
        SetErrorLog(words);
        SetMSG(words);
        return false;
    }
    PointSaveCancel(o.POINT_SEQ_NO, QStringLiteral("02"), QStringLiteral("0"), QString::number(o.POINT_APPRAMT),
                    o.MEM_NO, o.MS_NO, balance, date, time);
    clearPointUse();
    o.ACCEPT_AMT = o.PAY_AMT;
    return true;
}

int TfmPAYMENT_02::PointSaveCancel(const QString &transNo, const QString &apprGb, const QString &saveAmt,
                                   const QString &useAmt, const QString &memberNo, const QString &saleNo,
                                   const QString &balance, const QString &date, const QString &time)
{
    // A use the store could not take waits on the kiosk's disk: undone at the service, it never
    // goes in (its record says so where the store answers, else staff see it at the start). One
    // the store took from the disk since has its key in the order's header only.
    for (const qint64 intent : HeldApprovals().dropPointsUse(m_order.record().ORDER_TIME))
        moneyguard::MoneyGuard(m_s.db).settle(intent, payintent::State::Refused,
                                              QStringLiteral("undone at the service before it was stored"));
    const int key = m_order.record().POINTSEQ > 0 ? m_order.record().POINTSEQ : orderPointSeq(m_s.db, m_s.order);
    return ::PointSaveCancel(m_s.db, key, apprGb, transNo, saveAmt, useAmt, memberNo, saleNo, balance, date, time,
                             m_s.order);
}
