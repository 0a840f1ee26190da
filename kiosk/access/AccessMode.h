#pragma once

#include "access/AccessLayout.h"
#include "access/Keypad.h"
#include "access/Speaker.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class AccessOrderView;
class CartModel;
struct CartLine;
class FocusFrame;
class QTimer;
class QWidget;

// The barrier-free mode's state while it is on. Entering takes the settings' text scale,
// contrast, band and voice; leaving drops every one of them again.
struct AccessState
{
    bool on = false;
    int textScale = 100; // percent: 100, 150, 200
    bool contrast = false;
    double bandTop = 0.5; // fraction of the window height where the low band starts
    double rate = 0;      // voice speed, -1 .. 1
    double volume = 0.8;  // 0 .. 1
};

// The barrier-free mode: its state, its voice and the keypad. Installed on the application,
// it reads the keypad's keys: outside the mode only the start key (on the first screen); in
// the mode every key of the table, which moves a focus over the customer controls of the
// window in front (low band first, then by rows), presses the focused one with a touch at its
// centre, and speaks what each screen and control shows.
class AccessMode : public QObject
{
    Q_OBJECT
public:
    static AccessMode &instance();

    // Reads the settings (the keypad table among them); done at start and after the manager
    // changes them.
    void configure();
    const AccessState &state() const { return m_state; }
    bool on() const { return m_state.on; }
    bool available() const;

    // Once at start: the first screen, the cart and how to read the order's total.
    void attach(QWidget *firstScreen, std::shared_ptr<const CartModel> cart, std::function<qint64()> orderTotal);
    void setSpeaker(std::unique_ptr<Speaker> speaker);
    Speaker *speaker() const { return m_speaker.get(); }

    void enter();
    void leave();
    // The kiosk went back to its start (idle reset, start over, end of an order).
    void kioskReset() { leave(); }

    // Speaks a line of the kiosk's language (amounts and counts as words), after what is being
    // said; its kind says which newer line may cut it (SpeechKind).
    void say(const QString &shown, SpeechKind kind = SpeechKind::Notice);
    // The same in the language given, whatever the screen's (the way to English on a Korean one).
    void sayIn(bool english, const QString &shown, SpeechKind kind = SpeechKind::Notice);
    // The same while the mode is on, after what is being said: news of the screen `from`
    // belongs to (a message line, the next step's guide); nothing before that screen was
    // announced, whose announcement reads its words anyway.
    void tell(const QWidget *from, const QString &shown);
    // The cash dialog counted notes: the amount received and what is left to pay, or the
    // change when it is below zero.
    void cashCounted(const QWidget *from, qint64 received, qint64 remainder);
    // An order ended without its completion screen (its receipt printed at once): what that
    // screen shows is said under its title. What the end of the order says next (the mode
    // ending) waits for it.
    void completedUnseen(const QStringList &shown);
    // Ko/en pair of the mode's own words, in the language on view.
    static QString words(const char *korean, const char *english);
    static bool english();

    // The customer controls of window in focus order, and what is said for one of them.
    QList<QWidget *> controls(QWidget *window) const;
    static QString nameOf(const QWidget *w);
    // A control a customer can press: a button, a touchable picture or caption, or a widget
    // marked "accessControl"; "accessSkip" leaves one out.
    static bool isControl(const QWidget *w);
    QString describe(QWidget *w, int index, int count) const;
    static QString screenTitle(const QWidget *window);
    bool customerScreen(const QWidget *window) const;
    QString cartSummary() const;
    // A set line's chosen options, as the cart says them.
    static QString optionsOf(const CartLine &line);

    QWidget *currentWindow() const;
    QWidget *focused() const;
    // Presses w as a touch at its centre would.
    static void press(QWidget *w);

    // The reset warning: the kiosk goes back to its start in `seconds` unless a key comes.
    void warnReset(int seconds);
    // The first screen was drawn again in the language chosen.
    void languageShown();
    // Nothing the windows drew waits to be laid out or said.
    bool settled() const { return m_pendingLook.isEmpty() && !m_sayAgain; }
    // A value the inactivity limits are multiplied by: 3 in the mode, else 1.
    int timeFactor() const { return m_state.on ? 3 : 1; }

    // The mode's look (low band, text size, contrast) laid on window now; done by itself
    // for every window shown while the mode is on and whenever a window draws new controls.
    void applyLook(QWidget *window);

signals:
    void changed(bool on);
    // A key of the keypad was handled in the mode (a screen that closes by itself waits).
    void keyHandled();

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    AccessMode();
    void act(AccessAction a);
    void move(int step);
    void focusOn(QWidget *window, QWidget *w, bool speak);
    void announceWindow(QWidget *window);
    // The words of a window that are not controls, in reading order, and what each says.
    static QList<QWidget *> wordsOf(QWidget *window);
    static QHash<QWidget *, QString> spokenLabels(QWidget *window);
    void refocus(bool shown);
    QWidget *landing(QWidget *window, const QList<QWidget *> &list) const;
    void keepFocus(bool speak);
    // The cart line (a widget marked "accessLine") a control belongs to, and the lines of the
    // window in the order of their controls.
    static QWidget *lineOf(QWidget *w);
    static QList<QWidget *> linesIn(const QList<QWidget *> &list);
    // After a line was removed: the first control of the line that took its place (else the
    // one above it), or the cart's first key ("accessCartFirst") when none is left.
    QWidget *afterRemoval(const QList<QWidget *> &list) const;
    void sayCartIfChanged();
    bool announced(const QWidget *from) const;
    // What labels say in one breath, each sentence once: a label that repeats what was said
    // (a cover over a keypad with the guidance of the line above) adds only its new sentences.
    // Amounts are said each time, with their captions.
    static QStringList unsaid(const QList<QWidget *> &labels, QStringList said);
    // Lines joined as sentences, without a doubled full stop.
    static QString sentences(const QStringList &parts);
    void help();
    // The keys and what each does, and how to call staff, in the language on view.
    static QString keysGuide();
    // The start's short words: how to move and press, and that help tells every key.
    static QString startGuide();
    int cartMark() const;
    void lookLater(QWidget *window);

    AccessLayout m_layout;
    QPointer<AccessOrderView> m_orderView;
    bool m_applying = false;
    void flushLooks();
    QList<QPointer<QWidget>> m_pendingLook;
    QTimer *m_refit = nullptr;       // words a window puts in its labels later (amounts) are fitted
    QHash<QWidget *, QString> m_cut; // window -> its captions that did not fit at the last look

    AccessState m_state;
    KeypadTable m_keys;
    std::unique_ptr<Speaker> m_speaker;
    QPointer<QWidget> m_first;
    std::shared_ptr<const CartModel> m_cart;
    std::function<qint64()> m_total;
    QHash<QWidget *, QPointer<QWidget>> m_focus; // window -> its focused control
    QHash<QWidget *, QString> m_focusName;       // window -> the name of that control
    QHash<QWidget *, QStringList> m_known;       // window -> the names of its controls then
    // A key pressed on a cart line that went with it: where the line stood, until the focus lands.
    struct Removal
    {
        QPointer<QWidget> window;
        int line = -1;       // its place among the lines
        int lines = 0;       // how many there were
        bool landed = false; // the focus landed by it (and says where)
    };
    mutable Removal m_removal; // taken up where the focus lands
    // A way back pressed ("accessBack": a dialog left without a choice): the window it was in,
    // until it hides; then the keys meet the window in front after it (the dialog itself may
    // be gone by then).
    QPointer<QWidget> m_backFrom;
    bool m_backPending = false;
    // A key to English ("accessEnglish") is among the window's stops.
    bool englishReached(QWidget *window) const;
    // "주문 화면으로 돌아왔습니다." / "Back to Order screen."
    static QString backTo(const QString &title);
    QPointer<FocusFrame> m_frame;
    QString m_last;
    bool m_lastEnglish = false;
    int m_speedStep = 0;
    int m_cartSaid = 0; // the cart as last said
    bool m_warned = false;
    bool m_orderDone = false;  // the order was completed: the cart it empties is not news
    bool m_sayAgain = false;   // the first screen is said again once laid out (a new language)
    bool m_guideAgain = false; // and the keys with it
};

inline AccessMode &accessMode()
{
    return AccessMode::instance();
}
