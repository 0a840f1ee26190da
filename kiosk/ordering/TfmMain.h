#pragma once

#include "checkout/CartWindow.h"
#include "checkout/CheckoutScreen.h"
#include "core/runtime/MainScreenCommand.h"
#include "core/store/OrderRecord.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class ClickLabel;
class QLabel;
class QScrollArea;
class StoreWaitVoice;
class WaitClock;

// The command other screens send to the live main window (posted custom event).
class MainScreenCommandEvent : public QEvent
{
public:
    static const QEvent::Type kType;
    explicit MainScreenCommandEvent(int code)
        : QEvent(kType)
        , code(code)
    {
    }
    const int code;
};
// When e is a MainScreenCommandEvent, hands its code to run and returns true.
template <class Run> bool takeMainScreenCommand(QEvent *e, Run &&run)
{
    if (e->type() != MainScreenCommandEvent::kType)
        return false;
    run(static_cast<MainScreenCommandEvent *>(e)->code);
    return true;
}
// Posts the command to the live main window; nothing happens when there is none.
void postMainScreenCommand(int code);

// The ordering screen and main form of the kiosk.
class TfmMain
    : public TCheckoutScreen
    , public ICartWindow
{
    Q_OBJECT
public:
    explicit TfmMain(MainServices services = {}, QWidget *parent = nullptr);
    ~TfmMain() override;

    const MainServices &services() const override { return m_s; }
    // The order in progress on this window.
    OrderInProgress &order() const { return m_order; }

    // shell
    void FormCreate(bool reload);
    // The screen built once it shows (menu groups, the cleared order); once.
    void FormShow();
    // The start-up over what an interruption left (the checkout's one sequence), then what
    // the screen does with the order found; the program's start-up calls it, after FormShow
    // and before the screen takes a touch, so its messages show over this window. Once: a
    // second call does nothing. `startWords`: what the program's start-up had to tell (the day
    // not open, the cash link down), said on the message line, not in a box.
    void runStartUp(const QStringList &startWords = {});
    void AfterFormShow(int code);
    void SetMSG(const QString &text, bool blink) override;
    void FormClear() override;
    void Timer2Timer();
    void Timer3Timer();
    void showOverlay() override; // imBack over everything under the logo
    void setCoverWords(const QString &text) override;
    void hideOverlayIn(int ms) override;
    void startIdleEntry() override { Timer2.start(); }
    QWidget *payKey(PayKey key) const override;
    // language
    void Image11Click(int tag);
    void LaguageReload() override;
    // tabs
    void Showinit();
    void ShowMenuGroup();
    void MenuGroupFree();
    void ClearMenuGroup();
    void menuGroupClick(QLabel *caption);
    void imLEFTClick();
    void imRIGHTClick();
    void ProcTimeClosing();
    // grid
    void ShowMenu();
    void GetCloseQty(); // remaining day stock from the store (useJaegoClose)
    void ShowMenuType_Group();
    void menuGroupAfterClick(int tag);
    void ShowMenu_PIC();
    void ShowMenu_close();
    // An item the customer cannot have: the message line says it is sold out, in the language on
    // view, and the barrier-free mode says it aloud. A touch on a sold-out tile's cover comes here
    // through soldOutTouched().
    void showSoldOut() override;
    void showRefusal(const QString &text) override;
    void soldOutTouched();
    void ShapeBorderClear();
    void MenuFree();
    // corner buttons and the cart list
    void Image3Click(ClickLabel *corner);
    void Image7Click();
    void Image10Click();
    void Image13Click();
    void Image15Click();
    void Image16Click();
    QWidget *cartArea() const { return m_cartArea; } // the cart issue puts its lines here
    // ICartWindow
    TCheckoutScreen *checkoutScreen() override { return this; }
    Parts cartParts() const override;
    void chooseLanguage(int language) override { Image11Click(language); }
    QString &scannedKeys() override { return FormKeyCode; }
    // The store stopped answering or answers again: the message line says that ordering is
    // paused, then asks again to choose (or to pay for the cart, which stays as it is).
    void storeAnswerChanged(bool answers);
    // The store has been away a minute: staff are called by the kitchen ticket and the kiosk's
    // own voice, which need no store (also while a payment's dialog is open). The barrier-free
    // mode says that staff were called when the ticket went out, else to ask at the counter.
    void storeAwayLong();
    // The kiosk takes no more orders (another kiosk holds its POS number now): a payment under way
    // and a paid sale waiting for the store are finished first; then the cover shows `words` and
    // `leave` is called.
    void stopOrdering(const QString &words, const std::function<void()> &leave);
    // The clock the barrier-free mode's words of a kiosk waiting for its store are said again on
    // (tests hand theirs; nullptr: the real one).
    void setStoreWaitClock(WaitClock *clock);

    int iPage = 0;
    QPointer<ClickLabel> imBack;
    QPointer<QLabel> lCoverWords; // on imBack
    QString FormKeyCode;

    QTimer Timer1; // blinks the message line
    QTimer Timer2; // idle entry, once
    QTimer Timer3; // hides the overlay, once

    // fixed controls
    ClickLabel *Image1 = nullptr, *Image2 = nullptr, *Image3 = nullptr, *Image4 = nullptr, *Image5 = nullptr;
    ClickLabel *Image7 = nullptr, *Image10 = nullptr, *Image11 = nullptr, *Image12 = nullptr, *Image13 = nullptr;
    ClickLabel *Image15 = nullptr, *Image16 = nullptr, *imLEFT = nullptr, *imRIGHT = nullptr;
    ClickLabel *Image8 = nullptr;
    ClickLabel *imCASH = nullptr, *imCREDIT = nullptr, *imVorla = nullptr, *imPAYMENT = nullptr;
    ClickLabel *MenuGroupImage = nullptr;
    QScrollArea *SB = nullptr;
    QWidget *Panel1 = nullptr;
    QLabel *lMSG = nullptr, *lTimeOut = nullptr, *lTitle1 = nullptr, *Label2 = nullptr;
    QLabel *lQTY = nullptr, *lTable = nullptr, *lTOTAL = nullptr, *lFee = nullptr;
    // Shows the take-out word of the language on view while the order is a take-out order.
    QLabel *lTakeoutMark = nullptr;
    void showTakeoutMark() override;

signals:
    // The window went back to its start: the idle entry after start-up, an idle reset, start
    // over or the end of an order (the barrier-free mode ends then).
    void screenReset();
    // FormCreate ran: the window shows the language on view.
    void languageShown();
    // The message line's text or the take-out mark changed: a key standing in the message bar
    // makes room for them again.
    void messageBarChanged();

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    // The cover is up for a payment under way or a paid sale that waits for the store.
    bool coverHolds() const;

private:
    ClickLabel *picture(const QString &name, const QRect &r, QWidget *parent = nullptr);
    QLabel *label(const QString &name, const QRect &r, const QString &text);
    void loadLogos();
    void paymentLayout();
    void layoutButtonFallbacks(bool backgroundShown);
    void placePanel1();
    // The store does not answer and no payment is under way.
    bool orderingPaused() const;
    // What the screen waits for its store with (the cover's words, else the pause), or empty.
    QString storeWaitWords() const;
    QLabel *tabCaption(int group) const;
    void colourTabs();
    QPixmap tabPicture(const QString &file, bool closed);

    MainServices m_s;
    // The window's own order when its services hand none (a window shown on its own).
    OrderInProgress m_ownOrder;
    OrderInProgress &m_order;
    // This window's customer is the one in front while it lives: what they meet without the
    // order at hand speaks their language.
    CustomerInFront m_inFront{m_order.language()};
    // The eat-in answer a language switch in the barrier-free mode carries over (1 eat-in, 6
    // take-out, 0 none): the listener goes on ordering instead of hearing the question again.
    int m_takeoutKept = 0;
    bool m_shown = false;
    bool m_formShown = false; // FormShow ran
    bool m_startedUp = false; // runStartUp ran
    StoreWaitVoice *m_waitVoice = nullptr;
    QWidget *m_cartArea = nullptr;
    QPoint m_swipeFrom;
    bool m_swiping = false;
};

TfmMain *fmMain(); // the live main window, or null

// Builds the main window of the kiosk and shows it at 0,0 (for main.cpp).
TfmMain *ShowOrderingScreen(MainServices services = {});
