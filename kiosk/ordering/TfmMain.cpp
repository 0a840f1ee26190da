#include "ordering/TfmMain.h"
#include "ordering/cart/TfmNumbering.h"

#include <QChildEvent>

#include "core/store/DataModule.h"
#include "payment/HeldApprovals.h"

#include "access/AccessMode.h"
#include "access/ListRows.h"
#include "cart/CartModel.h"
#include "access/AccessMode.h"
#include "checkout/CheckoutOutputs.h"

#include "core/settings/KioskSettings.h"
#include "core/settings/Language.h"
#include "core/runtime/Log.h"
#include "core/text/Message.h"
#include "core/store/OrderRecord.h"
#include "core/settings/Settings.h"
#include "core/catalogue/Catalogue.h"
#include "core/widgets/TfmLIST.h"
#include "core/widgets/BlinkingMessage.h"
#include "ordering/IdleScreens.h"
#include "ordering/OrderingState.h"
#include "ordering/StoreWaitVoice.h"
#include "core/widgets/ScreenWidgets.h"
#include "core/devices/VoicePrompt.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeWidget>

const QEvent::Type MainScreenCommandEvent::kType = QEvent::Type(QEvent::registerEventType(QEvent::User + 0x400));

namespace {
QPointer<TfmMain> g_main;

const char *const Caution_String[] = {"주문관련", "현금관련", "신용카드관련", "기타"};

QString img(const QString &name)
{
    return QStringLiteral("image/") + name;
}
} // namespace

TfmMain *fmMain()
{
    return g_main.data();
}

void postMainScreenCommand(int code)
{
    if (TfmMain *w = fmMain())
        QCoreApplication::postEvent(w, new MainScreenCommandEvent(code));
}

TfmMain *ShowOrderingScreen(MainServices services)
{
    auto *w = new TfmMain(std::move(services));
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    w->FormShow();
    return w;
}

TfmMain::TfmMain(MainServices services, QWidget *parent)
    : TCheckoutScreen(parent, Qt::FramelessWindowHint)
    , m_s(std::move(services))
    , m_order(m_s.order ? *m_s.order : m_ownOrder)
{
    g_main = this;
    m_waitVoice = new StoreWaitVoice(this, [this] { return storeWaitWords(); });
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("KIOSK"));
    setFixedSize(screen::kWidth, screen::kHeight);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x2b, 0x22, 0x1c));
    setPalette(pal);
    setAutoFillBackground(true);

    Image1 = picture(QStringLiteral("Image1"), rect());
    Image2 = picture(QStringLiteral("Image2"), {-1, 0, 1080, 220});
    Image5 = picture(QStringLiteral("Image5"), {0, 1582, 699, 338});

    SB = new QScrollArea(this);
    SB->setObjectName(QStringLiteral("SB"));
    // The box ends at 657 like the design's (-7 + 664); its hidden first 7 pixels are left
    // out so a line's name starts on screen. No bar takes the room of the remove button: the
    // list scrolls by the arrows beside it and by swipes.
    SB->setGeometry(0, 1582, 657, 338);
    SB->setFrameShape(QFrame::NoFrame);
    SB->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SB->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SB->verticalScrollBar()->setSingleStep(68);
    // scoped: a bare declaration would reach every cart line and strip its white background
    SB->setStyleSheet(QStringLiteral("QScrollArea#SB { background: transparent; }"));
    SB->viewport()->setAutoFillBackground(false);
    // The cart issue replaces the lines of this placeholder with its cart-line frames.
    m_cartArea = new QWidget;
    m_cartArea->setObjectName(QStringLiteral("cartArea"));
    m_cartArea->setAutoFillBackground(false);
    m_cartArea->resize(657, 338);
    SB->setWidget(m_cartArea);
    SB->setWidgetResizable(false);
    SB->viewport()->installEventFilter(this);
    Image8 = picture(QStringLiteral("Image8"), {0, 0, 405, 54}, m_cartArea);
    Image8->hide();

    Image15 = picture(QStringLiteral("Image15"), {658, 1582, 40, 168});
    Image16 = picture(QStringLiteral("Image16"), {658, 1751, 40, 168});
    Image15->setPicture(loadPicture(img(QStringLiteral("SB_UP.png")), QStringLiteral("FormCreate")),
                        QStringLiteral("▲"));
    Image16->setPicture(loadPicture(img(QStringLiteral("SB_DOWN.png")), QStringLiteral("FormCreate")),
                        QStringLiteral("▼"));

    imCASH = picture(QStringLiteral("imCASH"), {699, 1702, 191, 218});
    imCREDIT = picture(QStringLiteral("imCREDIT"), {890, 1702, 189, 218});
    imVorla = picture(QStringLiteral("imVorla"), {890, 1816, 189, 106});
    imVorla->hide();
    imPAYMENT = picture(QStringLiteral("imPAYMENT"), {699, 1768, 381, 152}); // to the window's edge
    Image7 = picture(QStringLiteral("Image7"), {898, 1504, 181, 69});
    Image10 = picture(QStringLiteral("Image10"), {702, 1505, 182, 69});

    lMSG = label(QStringLiteral("lMSG"), {56, 1508, 643, 56}, QString());
    lMSG->setWordWrap(true);
    // The countdown stands in the message bar left of the message, where no button lies under it.
    lTimeOut = label(QStringLiteral("lTimeOut"), {4, 1508, 48, 56}, QString());
    lTimeOut->setAlignment(Qt::AlignCenter);
    lTimeOut->setStyleSheet(QStringLiteral("color:red;"));
    lTimeOut->hide();
    lTitle1 = label(QStringLiteral("lTitle1"), {712, 1587, 178, 56}, QString());
    Label2 = label(QStringLiteral("Label2"), {712, 1636, 178, 56}, QString());
    lTitle1->setAlignment(Qt::AlignCenter);
    Label2->setAlignment(Qt::AlignCenter);
    lQTY = label(QStringLiteral("lQTY"), {890, 1587, 182, 56}, QStringLiteral("0"));
    lTable = label(QStringLiteral("lTable"), {890, 1587, 182, 56}, QStringLiteral("0"));
    lTOTAL = label(QStringLiteral("lTOTAL"), {890, 1636, 182, 56}, QStringLiteral("0"));
    lFee = label(QStringLiteral("lFee"), {890, 1612, 182, 56}, QString());
    // The take-out mark stands at the right end of the message bar.
    lTakeoutMark = label(QStringLiteral("lTakeoutMark"), {584, 1514, 110, 44}, QString());
    lTakeoutMark->setAlignment(Qt::AlignCenter);
    QFont markFont = lTakeoutMark->font();
    markFont.setPixelSize(22);
    lTakeoutMark->setFont(markFont);
    lTakeoutMark->setStyleSheet(
        QStringLiteral("QLabel#lTakeoutMark { color:white; background:#d2691e; border-radius:8px; }"));
    lTakeoutMark->hide();
    for (QLabel *l : {lQTY, lTable, lTOTAL, lFee})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lQTY->setStyleSheet(QStringLiteral("color:#4aa3ff;"));
    lTable->setStyleSheet(QStringLiteral("color:#4aa3ff;"));
    lTOTAL->setStyleSheet(QStringLiteral("color:#ff5a4a;"));

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(611, 168, 459, 50);
    Panel1->hide();
    Image12 = picture(QStringLiteral("Image12"), {0, 0, 97, 50}, Panel1);
    Image11 = picture(QStringLiteral("Image11"), {97, 0, 97, 50}, Panel1);
    Image13 = picture(QStringLiteral("Image13"), {194, 0, 169, 50}, Panel1);
    setHintTag(Image11, QString(), 1);
    Image11->setProperty("accessEnglish", true); // the key the way to English names
    setHintTag(Image12, QString(), 0);
    Image12->setPicture(loadPicture(img(QStringLiteral("LANG_KO.png")), QStringLiteral("FormCreate")),
                        QStringLiteral("한국어"));
    Image11->setPicture(loadPicture(img(QStringLiteral("LANG_EN.png")), QStringLiteral("FormCreate")),
                        QStringLiteral("English"));

    MenuGroupImage = picture(QStringLiteral("MenuGroupImage"), {136, 90, 329, 120});
    setHintTag(MenuGroupImage, QStringLiteral("MGI"));
    MenuGroupImage->hide();
    imLEFT = picture(QStringLiteral("imLEFT"), {16, 1420, 122, 64});
    imRIGHT = picture(QStringLiteral("imRIGHT"), {950, 1420, 122, 64});
    imLEFT->setPicture(loadPicture(img(QStringLiteral("MENU_LEFT.png")), QStringLiteral("FormCreate")),
                       QStringLiteral("◀"));
    imRIGHT->setPicture(loadPicture(img(QStringLiteral("MENU_RIGHT.png")), QStringLiteral("FormCreate")),
                        QStringLiteral("▶"));
    imLEFT->hide();
    imRIGHT->hide();

    // the corner areas lie above the logo
    Image3 = picture(QStringLiteral("Image3"), {0, 0, 105, 73});
    Image4 = picture(QStringLiteral("Image4"), {975, 0, 105, 73});

    connect(Image3, &ClickLabel::clicked, this, [this] { Image3Click(Image3); });
    connect(Image4, &ClickLabel::clicked, this, [this] { Image3Click(Image4); });
    connect(Image7, &ClickLabel::clicked, this, &TfmMain::Image7Click);
    connect(Image10, &ClickLabel::clicked, this, &TfmMain::Image10Click);
    connect(Image13, &ClickLabel::clicked, this, &TfmMain::Image13Click);
    connect(Image15, &ClickLabel::clicked, this, &TfmMain::Image15Click);
    connect(Image16, &ClickLabel::clicked, this, &TfmMain::Image16Click);
    connect(Image11, &ClickLabel::clicked, this, [this] { Image11Click(1); });
    connect(Image12, &ClickLabel::clicked, this, [this] { Image11Click(0); });
    connect(imLEFT, &ClickLabel::clicked, this, &TfmMain::imLEFTClick);
    connect(imRIGHT, &ClickLabel::clicked, this, &TfmMain::imRIGHTClick);
    connect(imCASH, &ClickLabel::clicked, this, [this] { m_s.checkout->imCASHClick(imCASH); });
    connect(imCREDIT, &ClickLabel::clicked, this, [this] { m_s.checkout->imCREDITClick(imCREDIT); });
    connect(imVorla, &ClickLabel::clicked, this, [this] { m_s.checkout->imVorlaClick(imVorla); });
    connect(imPAYMENT, &ClickLabel::clicked, this, [this] { m_s.checkout->imPAYMENTClick(imPAYMENT); });

    setUpBlinking(Timer1, lMSG, this);
    Timer2.setInterval(100);
    Timer2.setSingleShot(true);
    connect(&Timer2, &QTimer::timeout, this, &TfmMain::Timer2Timer);
    Timer3.setSingleShot(true);
    connect(&Timer3, &QTimer::timeout, this, &TfmMain::Timer3Timer);
    // A customer who starts the barrier-free mode while the cover of the order before is on its
    // way down (its timer runs) gets the screen at once: the keys and their count are those of
    // the screen, not of the few controls above the cover. A cover that stays (a payment, a
    // sale kept for its resume) stays.
    connect(&accessMode(), &AccessMode::changed, this, [this](bool on) {
        if (on && !m_order.paying() && Timer3.isActive() && imBack && imBack->isVisible())
            Timer3Timer();
        m_waitVoice->restartCount();
    });
    connect(&accessMode(), &AccessMode::keyHandled, m_waitVoice, &StoreWaitVoice::restartCount);

    if (DM) {
        connect(DM, &TDM::storeAnswerChanged, this, &TfmMain::storeAnswerChanged);
        connect(DM, &TDM::storeAwayLong, this, &TfmMain::storeAwayLong);
    }

    m_s.cart->attach(this);
    m_s.checkout->attach(this);
    FormCreate(false);
}

ICartWindow::Parts TfmMain::cartParts() const
{
    return {m_cartArea, SB, Image8, lQTY, lFee, lTOTAL, lTable};
}

QWidget *TfmMain::payKey(PayKey key) const
{
    switch (key) {
    case PayKey::Cash: return imCASH;
    case PayKey::Card: return imCREDIT;
    case PayKey::Vorla: return imVorla;
    case PayKey::Choose: return imPAYMENT;
    }
    return nullptr;
}

TfmMain::~TfmMain()
{
    if (g_main == this)
        g_main = nullptr;
}

ClickLabel *TfmMain::picture(const QString &name, const QRect &r, QWidget *parent)
{
    auto *p = new ClickLabel(parent ? parent : this);
    p->setObjectName(name);
    p->setGeometry(r);
    return p;
}

QLabel *TfmMain::label(const QString &name, const QRect &r, const QString &text)
{
    auto *l = new QLabel(text, this);
    l->setObjectName(name);
    l->setGeometry(r);
    QFont f = l->font();
    f.setFamily(settings().ApplicationFontName);
    f.setPixelSize(30);
    f.setBold(true);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color:white;"));
    return l;
}

void TfmMain::FormCreate(bool reload)
{
    const TSettings &s = settings();
    TKioskSettings &k = kioskSettings();
    move(s.bDebug == QLatin1String("1") ? 1920 : 0, 0);
    iPage = 0;
    if (reload)
        for (QWidget *w : controlsWithHint(this, QStringLiteral("G")))
            discardControl(w);

    if (k.KIOSK_Sale_TYPE == 1) {
        MenuGroupImage->hide();
        imLEFT->hide();
        imRIGHT->hide();
        SB->setGeometry(SB->x(), screen::iMenuPositionY, Image1->width(), imLEFT->y() - screen::iMenuPositionY - 16);
        const std::pair<const char *, int> heads[] = {{"상품명", 16}, {"수량", 550}, {"판매금액", 800}};
        for (const auto &[text, left] : heads) {
            auto *h = new QLabel(QString::fromUtf8(text), this);
            setHintTag(h, QStringLiteral("G"));
            QFont f(s.ApplicationFontName);
            f.setPixelSize(pixelsOfPoints(40));
            f.setBold(true);
            h->setFont(f);
            h->setStyleSheet(QStringLiteral("color:white; background:transparent;"));
            h->adjustSize();
            h->move(left, screen::iMainLogoHeight + 16);
            h->show();
        }
    } else {
        MenuGroupImage->show();
        SB->setGeometry(SB->x(), 1582, 664, 338);
    }
    m_cartArea->resize(SB->width(), qMax(m_cartArea->height(), SB->height()));

    paymentLayout();
    loadLogos();
    // The separate pay keys' layout has a Vorla key of its own; the chooser's layout offers Vorla
    // in the chooser, and a touch area of it would lie over part of 결제하기.
    if (k.useETCPayUI) {
        imCREDIT->resize(imCREDIT->width(), 106);
        imVorla->show();
    }
    const TLanguage &l = m_order.words().tables();
    lTitle1->setText(l.sDSP_ARRAY_LABEL[k.useTableNoSel ? DSP_LABEL_MAIN_TITLE : DSP_LABEL_MAIN_QTY]);
    Label2->setText(l.sDSP_ARRAY_LABEL[DSP_LABEL_MAIN_AMT]);
    lFee->setVisible(k.TAKEOUT_OPTION == 4);
    // The staff-call key in the language on view: its picture with the "en_" prefix in
    // English, else its words from the language file.
    const QString call = l.sMSG_ARRAY_COMMON[DSP_MSG_COMMON_MANAGER_CALL];
    QString callPicture = img(m_order.words().picturePrefix() + QStringLiteral("STAFF_CALL.png"));
    if (!m_order.words().picturePrefix().isEmpty() && !pictureExists(callPicture))
        callPicture.clear();
    Image13->setPicture(callPicture.isEmpty() ? QPixmap() : loadPicture(callPicture, QStringLiteral("FormCreate")),
                        call.isEmpty() ? QStringLiteral("직원호출") : call);
    Image13->setAccessibleName(call.isEmpty() ? QStringLiteral("직원호출") : call);
    QFont f = lMSG->font();
    f.setFamily(s.ApplicationFontName);
    lMSG->setFont(f);
    emit languageShown();
}

void TfmMain::paymentLayout()
{
    TSettings &s = settings();
    const TKioskSettings &k = kioskSettings();
    QString background;
    if (!k.useETCPayUI) {
        s.useMultiPay = true;
        imPAYMENT->show();
        imCASH->hide();
        imCREDIT->hide();
        imVorla->hide();
        Image7->move(Image7->x(), 1534);
        Image10->move(Image10->x(), 1534);
        lTimeOut->move(4, lMSG->y());
        for (QLabel *l : {lTitle1, lQTY, lTable})
            l->move(l->x(), 1637);
        Label2->move(Label2->x(), 1686);
        lTOTAL->move(lTOTAL->x(), 1686);
        lFee->move(lFee->x(), 1662);
        for (QLabel *l : {lQTY, lTOTAL, lTable, lFee})
            l->move(840, l->y());
        background = QStringLiteral("KIOSK_PG01.jpg");
    } else {
        s.useMultiPay = false;
        imPAYMENT->hide();
        imCASH->show();
        imCREDIT->show();
        Image7->move(Image7->x(), 1504);
        Image10->move(Image10->x(), 1504);
        lTimeOut->move(4, lMSG->y());
        for (QLabel *l : {lTitle1, lQTY, lTable})
            l->move(l->x(), 1587);
        Label2->move(Label2->x(), 1636);
        lTOTAL->move(lTOTAL->x(), 1636);
        lFee->move(lFee->x(), 1612);
        for (QLabel *l : {lQTY, lTOTAL, lTable, lFee})
            l->move(890, l->y());
        if (k.useCASH_MACHINE)
            background = QStringLiteral("KIOSK_PG01_ETC.bmp");
        else if (pictureExists(img(m_order.words().picturePrefix() + QStringLiteral("KIOSK_PG01_ETC_CARDONLY.bmp"))))
            background = QStringLiteral("KIOSK_PG01_ETC_CARDONLY.bmp");
        else
            background = QStringLiteral("KIOSK_PG01_VORLA.bmp");
    }
    const QPixmap bg = loadPicture(img(m_order.words().picturePrefix() + background), QStringLiteral("FormCreate"));
    Image1->setProperty("file", m_order.words().picturePrefix() + background);
    Image1->setPicture(bg);
    layoutButtonFallbacks(!bg.isNull());
}

// The buttons' artwork is part of the background; without it they show their captions.
void TfmMain::layoutButtonFallbacks(bool backgroundShown)
{
    const bool en = m_order.words().english();
    // clang-format off
    const std::pair<ClickLabel *, QString> buttons[] = {
        {Image7, en ? QStringLiteral("Start over") : QStringLiteral("처음으로")},
        {Image10, en ? QStringLiteral("Clear") : QStringLiteral("전체취소")},
        {imCASH, en ? QStringLiteral("Cash") : QStringLiteral("현금결제")},
        {imCREDIT, en ? QStringLiteral("Card") : QStringLiteral("카드결제")},
        {imVorla, QStringLiteral("Vorla")},
        {imPAYMENT, en ? QStringLiteral("Pay") : QStringLiteral("결제하기")},
    };
    // clang-format on
    for (const auto &[button, caption] : buttons) {
        button->setPicture(QPixmap(), backgroundShown ? QString() : caption);
        button->setAccessibleName(caption);
    }
    // clang-format off
    const std::pair<ClickLabel *, QString> more[] = {
        {Image15, en ? QStringLiteral("Cart up") : QStringLiteral("장바구니 위로")},
        {Image16, en ? QStringLiteral("Cart down") : QStringLiteral("장바구니 아래로")},
        {imLEFT, en ? QStringLiteral("Previous page") : QStringLiteral("이전 페이지")},
        {imRIGHT, en ? QStringLiteral("Next page") : QStringLiteral("다음 페이지")},
        {Image12, QStringLiteral("한국어")},
        {Image11, QStringLiteral("English")},
    };
    // clang-format on
    for (const auto &[button, name] : more)
        button->setAccessibleName(name);
    // the manager's hidden corners are no customer control
    Image3->setProperty("accessSkip", true);
    Image4->setProperty("accessSkip", true);
    // the keys land here once the cart's last line is removed
    Image10->setProperty("accessCartFirst", true);
}

void TfmMain::loadLogos()
{
    const TKioskSettings &k = kioskSettings();
    auto pick = [](const QString &name, const QString &fallback) {
        if (!name.isEmpty() && pictureExists(QStringLiteral("GMZ_image/") + name))
            return QStringLiteral("GMZ_image/") + name;
        return img(fallback);
    };
    const QString logo = pick(k.LOGO_Name, QStringLiteral("LOGO.jpg"));
    const QString lb = pick(k.LOGO_LB_Name, QStringLiteral("LB_LOGO.jpg"));
    Image2->setProperty("file", logo);
    Image5->setProperty("file", lb);
    Image2->setPicture(loadPicture(logo, QStringLiteral("FormCreate")), settings().GmzName);
    Image5->setPicture(loadPicture(lb, QStringLiteral("FormCreate")));
}

void TfmMain::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    QMetaObject::invokeMethod(this, &TfmMain::FormShow, Qt::QueuedConnection);
}

void TfmMain::FormShow()
{
    if (m_formShown)
        return;
    m_formShown = true;
    const TKioskSettings &k = kioskSettings();
    SetErrorLog(QStringLiteral("FormShow"));
    if (k.KIOSK_Sale_TYPE == 0) {
        Showinit();
        ShowMenuGroup();
    }
    FormClear();
    QCoreApplication::processEvents();
}

void TfmMain::runStartUp(const QStringList &startWords)
{
    if (m_startedUp) {
        SetErrorLog(QStringLiteral("start-up asked again: nothing done"));
        return;
    }
    m_startedUp = true;
    FormShow();
    // before the recovery, whose own words (money) come over them
    if (!startWords.isEmpty())
        SetMSG(startWords.join(QLatin1Char(' ')), true);
    const TKioskSettings &k = kioskSettings();
    switch (m_s.checkout->startUp()) {
    case StartOutcome::NoOrder: Timer2.start(); break;
    case StartOutcome::OrderFinished: // paid before the restart: finished, not offered again
        break;
    case StartOutcome::OrderResumed:
        if (k.TAKEOUT_OPTION == 3 || k.TAKEOUT_OPTION == 4)
            m_s.cart->GettakeoutStr();
        if (k.useMenuGroupOpenTime == 1)
            ProcTimeClosing();
        break;
    }
    SetErrorLog(QStringLiteral("FormShow: start-up done")); // the line the kill sweep waits for
    setProperty("startUpDone", true);
}

bool TfmMain::event(QEvent *e)
{
    // Nothing of the screen is drawn over the striped cover while a payment runs or a paid sale
    // waits under it: a control made or raised under it (a tile's count badge, the keys drawn
    // again) puts the cover back on top. (The language switch's short cover is left alone: the
    // keys' focus is found again under it.)
    if (e->type() == QEvent::ChildAdded) {
        static_cast<QChildEvent *>(e)->child()->installEventFilter(this);
        if (coverHolds())
            imBack->raise();
    }
    return takeMainScreenCommand(e, [this](int code) { AfterFormShow(code); }) || QWidget::event(e);
}

void TfmMain::AfterFormShow(int code)
{
    // While a payment runs, its waits let events through: a screen reset now would finish the
    // order being paid as a resumed one (a second sale) or delete it under the payment. Such a
    // command waits until the payment is over.
    if (m_order.paying()
        && (code == MainCommand::Reload || code == MainCommand::ResetToStart || code == MainCommand::ClearCart)) {
        QTimer::singleShot(100, this, [this, code] { AfterFormShow(code); });
        return;
    }
    // The idle reset closes a cart line's count pad first, and comes once the line that opened
    // it is done with it (the pad lives as long as that line's touch).
    if (code == MainCommand::ResetToStart) {
        if (const auto pads = findChildren<TfmNumbering *>(); !pads.isEmpty()) {
            for (TfmNumbering *pad : pads)
                if (pad->isVisible())
                    pad->done(2);
            QTimer::singleShot(100, this, [this, code] { AfterFormShow(code); });
            return;
        }
    }
    TKioskSettings &k = kioskSettings();
    const bool grid = k.KIOSK_Sale_TYPE == 0;
    switch (code) {
    case MainCommand::Reload:
        k.CUT_STRING = cutStringFor(k.CUT_OPTION, k.CUT_STRING);
        LaguageReload();
        orderingState().iSelMenuGroup = 1;
        MenuGroupFree();
        FormCreate(true);
        if (grid) {
            Showinit();
            ShowMenuGroup();
        }
        FormClear();
        if (imBack && imBack->isVisible())
            imBack->hide();
        if (m_s.checkout->FirstAction())
            m_s.checkout->completeResumed();
        if (const int kept = std::exchange(m_takeoutKept, 0);
            kept && (k.TAKEOUT_OPTION == 3 || k.TAKEOUT_OPTION == 4)) {
            m_order.record().TAKEOUT = kept == 1 ? m_order.words().tables().DEFAULT_LANGUAGE_HALL
                                                 : m_order.words().tables().DEFAULT_LANGUAGE_TAKEOUT;
            showTakeoutMark();
        } else if (k.TAKEOUT_OPTION == 3 || k.TAKEOUT_OPTION == 4) {
            m_s.cart->GettakeoutStr();
        }
        break;
    case MainCommand::RefreshSoldOut: ShowMenu_close(); break;
    case MainCommand::ReloadLogos:
        loadLogos();
        ShowMenu_PIC();
        break;
    case MainCommand::ResetToStart:
        LaguageReload();
        m_s.checkout->OrderDelete();
        if (grid) {
            orderingState().iSelMenuGroup = 1;
            MenuGroupFree();
            Showinit();
            ShowMenuGroup();
        }
        FormClear();
        Timer2.start();
        break;
    case MainCommand::RedrawMenu:
        SetMSG(m_order.words().tables().sMSG_ARRAY[DSP_MSG_MENU_SELECT], false);
        if (grid) {
            MenuFree();
            ShowMenu();
        }
        break;
    case MainCommand::ClearCart: {
        const QString takeout = m_s.checkout->orderTakeout();
        const int table = m_order.tableNo();
        m_s.checkout->OrderDelete();
        FormClear();
        m_s.checkout->setOrderTakeout(takeout);
        m_order.setTableNo(table);
        break;
    }
    default: break; // 106 and every other code: nothing
    }
}

void TfmMain::SetMSG(const QString &text, bool blink)
{
    // While the store does not answer, the requests to choose and to pay give way to the pause.
    const auto &m = m_order.words().tables().sMSG_ARRAY;
    if (orderingPaused()
        && (text == m[DSP_MSG_MENU_SELECT] || text == m[DSP_MSG_MENU_GROUP_SELECT]
            || text == m[DSP_MSG_CHECK_PAY_AMOUNT] || text == TDM::storePausedText())) {
        showMessage(lMSG, Timer1, TDM::storePausedText(), false);
        emit messageBarChanged();
        m_waitVoice->tell(TDM::storePausedText());
        return;
    }
    showMessage(lMSG, Timer1, text, blink);
    emit messageBarChanged();
    if (text == TDM::storePausedText())
        m_waitVoice->tell(text);
}

QString TfmMain::storeWaitWords() const
{
    if (imBack && imBack->isVisible() && lCoverWords && lCoverWords->isVisible() && !lCoverWords->text().isEmpty())
        return lCoverWords->text();
    return orderingPaused() ? TDM::storePausedText() : QString();
}

void TfmMain::setStoreWaitClock(WaitClock *clock)
{
    m_waitVoice->setClock(clock);
}

bool TfmMain::orderingPaused() const
{
    return DM && !DM->storeAnswers() && !m_order.paying();
}

void TfmMain::storeAnswerChanged(bool answers)
{
    // the pay keys take no payment while the store is away (a touch says why): they look so
    for (ClickLabel *key : {imCASH, imCREDIT, imVorla, imPAYMENT})
        key->setLooksOff(!answers);

    // What the outside world did while the store was away and the kiosk kept on its disk (a
    // points saving made at a sale's completion, a use or approval of the open order) goes in
    // as soon as the store answers, not only at the next resume or start (after this signal's
    // own work, on the screen's thread).
    if (answers)
        QTimer::singleShot(0, this, [] {
            if (DM && DM->storeAnswers())
                HeldApprovals().flush(DM->DB);
        });
    // a payment under way tells its own outcome on its own screen, as does a paid order whose
    // sale waits for the store on its cover
    if (m_order.paying() || m_s.checkout->saleWaitsForStore())
        return;
    SetErrorLog(answers ? QStringLiteral("ordering goes on") : QStringLiteral("ordering paused"));
    const TLanguage &l = m_order.words().tables();
    if (!m_s.cart->model.lines().empty())
        SetMSG(l.sMSG_ARRAY[DSP_MSG_CHECK_PAY_AMOUNT], true);
    else
        SetMSG(
            l.sMSG_ARRAY[kioskSettings().ORDER_DISPLAY_OPTION != 0 ? DSP_MSG_MENU_GROUP_SELECT : DSP_MSG_MENU_SELECT],
            false);
    // a listener hears that ordering is back, and what the bar asks now
    if (answers)
        m_waitVoice->tell(m_order.words().word("주문을 다시 받습니다.", "Ordering is back.") + QLatin1Char(' ')
                          + lMSG->text());
}

void TfmMain::storeAwayLong()
{
    // the sale waiting for the store calls staff itself; an open payment's dialog does not
    if (m_s.checkout->saleWaitsForStore())
        return;
    const bool called = m_s.checkout->CautionPrn(QStringLiteral("매장 서버 응답없음 - 주문 중지"));
    SetErrorLog(QStringLiteral("직원호출: 매장 서버 응답없음: ")
                + (called ? QStringLiteral("보냄") : QStringLiteral("못보냄")));
    m_s.devices->PlayVoice(Voice::ErrorCallStaff);
    // a listener hears that staff were called only when the kitchen's ticket went out
    m_waitVoice->tell(m_order.words().staffCallWords(called));
}

void TfmMain::stopOrdering(const QString &words, const std::function<void()> &leave)
{
    // A dialog that moves no money (the take-out question, which may wait at the start screen
    // for good, staff's screens) is not waited for: the words come over it.
    if (m_order.paying() || m_s.checkout->saleWaitsForStore()) {
        QTimer::singleShot(100, this, [this, words, leave] { stopOrdering(words, leave); });
        return;
    }
    SetErrorLog(QStringLiteral("ordering stopped: ") + words);
    Timer3.stop();
    showOverlay();
    setCoverWords(words);
    leave();
}

bool TfmMain::coverHolds() const
{
    return imBack && imBack->isVisible() && (m_order.paying() || (m_s.checkout && m_s.checkout->saleWaitsForStore()));
}

void TfmMain::showOverlay()
{
    if (!imBack) {
        imBack = new ClickLabel(this);
        setHintTag(imBack, QStringLiteral("S_BACK"));
        // the barrier-free look leaves the cover be: taken for a picture that only decorates, it
        // would go with the words on it, and the keys under it would answer
        imBack->setProperty("accessOwn", true);
        imBack->setAutoFillBackground(true);
        imBack->setGeometry(0, Image2->height(), Image2->width(), height() - Image2->height());
        const QPixmap p = pictureExists(img(QStringLiteral("closing.png")))
                              ? loadPicture(img(QStringLiteral("closing.png")), QStringLiteral("imBack"))
                              : QPixmap();
        imBack->setPicture(p);
    }
    if (lCoverWords)
        lCoverWords->hide();
    imBack->raise();
    imBack->show();
}

void TfmMain::setCoverWords(const QString &text)
{
    if (!imBack)
        return;
    if (!lCoverWords) {
        lCoverWords = new QLabel(imBack);
        lCoverWords->setObjectName(QStringLiteral("lCoverWords"));
        lCoverWords->setAlignment(Qt::AlignCenter);
        lCoverWords->setWordWrap(true);
        lCoverWords->setAutoFillBackground(true);
        lCoverWords->setStyleSheet(
            QStringLiteral("QLabel#lCoverWords { background: white; color: black; border: 3px solid #c00000; }"));
        QFont f = lCoverWords->font();
        f.setPixelSize(30);
        f.setBold(true);
        lCoverWords->setFont(f);
        const int margin = 40;
        lCoverWords->setGeometry(margin, imBack->height() / 3, imBack->width() - 2 * margin, imBack->height() / 4);
    }
    lCoverWords->setText(text);
    lCoverWords->setVisible(!text.isEmpty());
    lCoverWords->raise();
    m_waitVoice->cover(text);
}

void TfmMain::hideOverlayIn(int ms)
{
    // by keys the order screen a dialog went back to is there at once: the focus and the count
    // said are the screen's, not those of the few controls above the cover
    if (accessMode().on() && !m_order.paying()) {
        Timer3Timer();
        return;
    }
    Timer3.start(ms);
}

void TfmMain::Timer3Timer()
{
    Timer3.stop();
    if (imBack)
        imBack->hide();
}

void TfmMain::FormClear()
{
    TKioskSettings &k = kioskSettings();
    TCatalogue &c = catalogue();
    const TLanguage &l = m_order.words().tables();
    SetErrorLog(QStringLiteral("FormClear"));
    lQTY->setVisible(!k.useTableNoSel);
    lTable->setVisible(k.useTableNoSel);
    iPage = 0;
    SetMSG(l.sMSG_ARRAY[k.ORDER_DISPLAY_OPTION != 0 ? DSP_MSG_MENU_GROUP_SELECT : DSP_MSG_MENU_SELECT], false);
    m_s.devices->TimeOutRestart();
    m_order.setTableNo(0);
    m_s.cart->clearCart(); // its counters go with it
    for (QWidget *w : controlsWithHint(this, QStringLiteral("F_QTY")))
        discardControl(w);
    if (c.iMenuGroup >= 1 && c.MenuGroupIdx[1] >= 1)
        orderingState().iSelMenuGroup = c.MenuGroupIdx[1];
    Image8->move(Image8->x(), 0);
    Image8->hide();
    placePanel1();
    if (k.KIOSK_Sale_TYPE == 1) {
        MenuFree();
    } else {
        ClearMenuGroup();
        MenuFree();
        if (k.ORDER_DISPLAY_OPTION != 0)
            ShowMenuType_Group();
        else
            ShowMenu();
        // hours are checked after every clear so a tab opens again when its hours come back
        if (k.useMenuGroupOpenTime == 1)
            ProcTimeClosing();
    }
    if (imBack && imBack->isVisible())
        imBack->raise();
    lQTY->setText(QStringLiteral("0"));
    lTOTAL->setText(QStringLiteral("0"));
    lTOTAL->setProperty("Tag", 0);
    const bool etc = k.useETCPayUI;
    imCASH->setEnabled(etc);
    imCREDIT->setEnabled(etc);
    imVorla->setEnabled(etc && (k.useVorla || k.useETCPayUI));
    imPAYMENT->setEnabled(true); // held off while a resumed order's payment waited for staff
    m_s.devices->clearDevices();
    Image3->setProperty("Tag", 0);
    Image4->setProperty("Tag", 0);
    m_order.setStored(false);
    showTakeoutMark();
    SetErrorLog(QStringLiteral("FormClear-END"));
}

void TfmMain::showTakeoutMark()
{
    const QString word = m_order.words().tables().DEFAULT_LANGUAGE_TAKEOUT;
    const bool takeout = !word.isEmpty() && m_order.record().TAKEOUT == word;
    lTakeoutMark->setText(word);
    lTakeoutMark->setVisible(takeout);
    // the message makes room for the mark while it is shown
    lMSG->resize(takeout ? lTakeoutMark->x() - lMSG->x() - 4 : 643, lMSG->height());
    if (takeout)
        lTakeoutMark->raise();
    emit messageBarChanged();
}

void TfmMain::placePanel1()
{
    const TKioskSettings &k = kioskSettings();
    Image12->setVisible(k.b_KOR);
    Image11->setVisible(k.b_ENG);
    Image13->setVisible(k.CAUTION_CALL);
    const int n = int(k.b_KOR) + int(k.b_ENG) + int(k.CAUTION_CALL);
    if (n == 0) {
        Panel1->hide();
        return;
    }
    const int width = n * 97 + (k.CAUTION_CALL ? 69 : 0);
    int x = 0;
    for (ClickLabel *b : {Image12, Image11}) {
        if (!b->isVisibleTo(Panel1))
            continue;
        b->setGeometry(x, 0, 97, 50);
        x += 97;
    }
    Image13->setGeometry(x, 0, width - x, 50);
    Panel1->setGeometry(1070 - width, 168, width, 50);
    Panel1->show();
    Panel1->raise();
}

void TfmMain::Timer2Timer()
{
    Timer2.stop();
    emit screenReset();
    const TKioskSettings &k = kioskSettings();
    // on the message line (said aloud in the barrier-free mode): the idle screen waits on no box
    const QString notice = idle::receiptPrinterNotice(settings(), k, m_s.devices->receiptPrinter())
                               .replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (!notice.isEmpty()) {
        SetErrorLog(notice);
        SetMSG(notice, true);
        accessMode().tell(this, notice);
    }
    const idle::EntryPlan plan = idle::planEntry(k);
    if (plan.screen == idle::Screen::Movie) {
        TfmMOVIE_PLAY movie(this);
        movie.exec();
    } else if (plan.screen == idle::Screen::Pictures) {
        TfmPIC_PLAY pictures(this);
        pictures.exec();
    }
    if (plan.askTakeout)
        m_s.cart->GettakeoutStr();
    if (plan.askTable)
        m_s.cart->GetShowSelTableNo();
    if (plan.voice220)
        m_s.devices->PlayVoice(Voice::ChooseMenu);
    if (plan.groupHours)
        ProcTimeClosing();
}

void TfmMain::LaguageReload()
{
    // Read the shown language's file when its tables were never read.
    const int shown = m_order.language().current();
    if (languageTables(shown).loadedLanguage == shown)
        return;
    LoadLanguage(shown, kioskSettings().TICKET_OPTION);
    FormCreate(true);
}

void TfmMain::Image11Click(int tag)
{
    if (tag == m_order.language().current() || m_order.paying())
        return;
    showOverlay();
    const QString answer = m_order.record().TAKEOUT;
    m_takeoutKept = !accessMode().on() || answer.isEmpty()                        ? 0
                    : answer == m_order.words().tables().DEFAULT_LANGUAGE_HALL    ? 1
                    : answer == m_order.words().tables().DEFAULT_LANGUAGE_TAKEOUT ? 6
                                                                                  : 0;
    m_order.language().choose(tag);
    LoadLanguage(tag, kioskSettings().TICKET_OPTION);
    FormCreate(true);
    postMainScreenCommand(MainCommand::Reload);
}

void TfmMain::Image3Click(ClickLabel *corner)
{
    SetErrorLog(QStringLiteral("manage-click"));
    m_s.devices->PlayVoice(Voice::Touch);
    corner->setProperty("Tag", tagOf(corner) + 1);
    if (tagOf(Image3) < 1 || tagOf(Image4) < 1)
        return;
    Image3->setProperty("Tag", 0);
    Image4->setProperty("Tag", 0);
    LaguageReload();
    if (!m_s.manager->login(this))
        return;
    m_s.manager->runManagerMenu(this);
    postMainScreenCommand(MainCommand::Reload);
}

void TfmMain::Image7Click()
{
    if (m_order.paying())
        return; // the order is being paid
    SetErrorLog(QStringLiteral("처음으로-Click"));
    m_s.devices->PlayVoice(Voice::Touch);
    postMainScreenCommand(MainCommand::ResetToStart);
}

void TfmMain::Image10Click()
{
    SetErrorLog(QStringLiteral("전체취소-Click"));
    m_s.devices->PlayVoice(Voice::Touch);
    postMainScreenCommand(MainCommand::ClearCart);
}

void TfmMain::Image13Click()
{
    // The customer reads the reasons in the language on view (common messages 160 to 163);
    // the kitchen's ticket and the SMS keep the store's own words.
    const auto &common = m_order.words().tables().sMSG_ARRAY_COMMON;
    TfmLIST list(this);
    // the customer's list: its title in the language on view, no headings of the settings lists
    const QString title = common[DSP_MSG_COMMON_MANAGER_CALL].isEmpty() ? QStringLiteral("직원호출")
                                                                        : common[DSP_MSG_COMMON_MANAGER_CALL];
    list.Label3->setText(title);
    list.countdownApart = true;
    list.LV->setHeaderHidden(true);
    list.LV->setColumnHidden(1, true); // the code is the program's, not the customer's
    list.LV->setColumnWidth(0, list.LV->width() - 4);
    for (int k = 1; k <= 4; ++k) {
        const QString shown = common[size_t(DSP_MSG_COMMON_CALL_REASON_BASE + k)];
        list.addItem(shown.isEmpty() ? QString::fromUtf8(Caution_String[k - 1]) : shown, QString::number(k));
    }
    // the reasons are keys of their own in the barrier-free mode (and for a screen reader), and
    // the list waits as much longer as every other limit there
    list.setAccessibleName(title);
    giveRowsStops(list.LV);
    list.timerSeconds = 20 * accessMode().timeFactor();
    list.Timer1.start();
    if (list.exec() != TfmLIST::mrOK)
        return;
    const int chosen = list.sCode.toInt();
    const QString reason = chosen >= 1 && chosen <= 4 ? QString::fromUtf8(Caution_String[chosen - 1]) : list.sName;
    // The customer reads that staff were called, and hears it in the barrier-free mode, only
    // once the call went somewhere: the kitchen's ticket printed, or the text message taken.
    // A call that went nowhere is told as such, so that the customer asks at the counter.
    const auto tellCall = [this, &reason](bool called) {
        SetErrorLog(
            QStringLiteral("직원호출 %1: %2").arg(reason, called ? QStringLiteral("보냄") : QStringLiteral("못보냄")));
        const QString words = m_order.words().staffCallWords(called);
        SetMSG(words, true);
        accessMode().tell(this, words);
    };
    const bool printed = m_s.checkout->CautionPrn(reason);
    if (printed)
        tellCall(true); // at once: the text message below waits for the service's answer
    bool texted = false;
    TSettings &s = settings();
    if (!kioskSettings().CAUTION_CALL_TEL.isEmpty()) {
        if (s.COMPNO.isEmpty())
            s.COMPNO = m_s.devices->GetCompNo();
        if (!s.COMPNO.isEmpty()) {
            const QString call = m_order.words().tables().sMSG_ARRAY_COMMON[DSP_MSG_COMMON_MANAGER_CALL];
            const QString text = m_order.words().english()
                                     ? call + QLatin1Char(' ') + s.CurPosNO + QStringLiteral(" : ") + reason
                                     : s.CurPosNO + QLatin1Char(' ') + call + QStringLiteral(" : ") + reason;
            texted = m_s.devices->SMS_MSG_Send(text);
        }
    }
    if (!printed)
        tellCall(texted);
}

void TfmMain::Image15Click()
{
    m_s.devices->PlayVoice(Voice::Touch);
    SB->verticalScrollBar()->setValue(SB->verticalScrollBar()->value() - SB->height());
}

void TfmMain::Image16Click()
{
    m_s.devices->PlayVoice(Voice::Touch);
    SB->verticalScrollBar()->setValue(SB->verticalScrollBar()->value() + SB->height());
}

// A vertical swipe over the cart list scrolls it as the buttons do.
bool TfmMain::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::ZOrderChange) {
        if (watched != imBack && watched->parent() == this && coverHolds())
            imBack->raise();
        return false;
    }
    if (SB && watched == SB->viewport()) {
        if (e->type() == QEvent::MouseButtonPress) {
            m_swipeFrom = static_cast<QMouseEvent *>(e)->position().toPoint();
            m_swiping = true;
        } else if (e->type() == QEvent::MouseButtonRelease && m_swiping) {
            m_swiping = false;
            const QPoint d = static_cast<QMouseEvent *>(e)->position().toPoint() - m_swipeFrom;
            if (qAbs(d.y()) >= 40 && qAbs(d.y()) > 2 * qAbs(d.x())) {
                if (d.y() < 0)
                    Image15Click();
                else
                    Image16Click();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, e);
}
