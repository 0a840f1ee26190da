#pragma once

#include <QMetaObject>
#include <QString>
#include <functional>
#include <memory>

class WaitClock;

// How far the staff call of a paid order waiting for the store got: not made yet, taken (the
// kitchen's ticket or the text message went out), or gone nowhere.
enum class StaffCall {
    NotYet,
    Called,
    WentNowhere,
};

// Told on the cover, in the language on view, while a paid order's sale waits for the store:
// the payment of `won` is received and the order is being saved; once staff are called, whether
// the call went out (else: ask at the counter).
QString unsavedSaleText(qint64 won, StaffCall call);
// The same in English (`english`) or Korean, whatever the language on view (a start that tells
// the customer of a payment held before it).
QString unsavedSaleText(qint64 won, StaffCall call, bool english);
// The staff call's words (the kitchen ticket, the text message) for a paid order of `won` whose
// sale waits for the store.
QString unsavedSaleStaffReason(qint64 won);
// Told the same way while the change of `won` waits for the store to put it on record.
QString changeWaitText(qint64 won, StaffCall call);

// A paid order whose sale the store did not take: the cover says so and the kiosk saves it
// itself. Every so often it tries again through its owner's own resume of the stored order
// (which sells a paid order once and runs its outputs); the owner tells the outcome (saved,
// notSaved), and at once when the data module finds its store answering again. A minute on, staff are called by what needs no store (the kitchen's staff-call
// ticket, the text message, the voice) and the tries go on. A kill at any moment leaves the
// stored order to the next start.
class UnsavedSale
{
public:
    struct Hooks
    {
        std::function<void()> tryAgain;                 // the resume; it tells the outcome
        std::function<void(const QString &)> words;     // on the cover (empty: none)
        std::function<bool(const QString &)> staffCall; // the ticket and message; true when out
        std::function<void()> staffSound;               // the staff-call voice
    };
    UnsavedSale();
    ~UnsavedSale();
    UnsavedSale(const UnsavedSale &) = delete;
    UnsavedSale &operator=(const UnsavedSale &) = delete;

    static constexpr int kRetryEveryMs = 5000;
    static constexpr int kStaffAfterMs = 60000;

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // The clock the tries are set on (tests hand theirs; nullptr: the real one).
    void setClock(WaitClock *clock);

    // The sale of the paid order (`won`, named `what` in the log) was not saved: the words go on
    // the cover and the next try is set (from inside a try: the next one, the first's amount kept).
    void notSaved(qint64 won, const QString &what);
    // The change of `won` waits for the store before the sale (0: none): the words say so, at
    // once when they change while the sale waits (the machine paid it late: no longer promised).
    void setChangeWaiting(qint64 won);
    // The sale was saved (or is no longer to be made): no more tries, the words go.
    void saved();
    bool waiting() const { return m_waiting; }

private:
    void retry();
    void wakeLater();
    void storeAnswerChanged(bool answers);
    void callStaff();
    void tell();
    WaitClock &clock();

    Hooks m_hooks;
    WaitClock *m_clock = nullptr;
    std::unique_ptr<WaitClock> m_systemClock;
    bool m_waiting = false;
    bool m_inRetry = false;
    StaffCall m_staffCall = StaffCall::NotYet;
    qint64 m_since = 0; // the clock's time of the first refusal
    qint64 m_amount = 0;
    qint64 m_change = 0;
    QString m_what;
    QMetaObject::Connection m_storeBack;
};
