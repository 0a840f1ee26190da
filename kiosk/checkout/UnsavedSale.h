#pragma once

#include <QString>
#include <functional>
#include <memory>

class CheckoutOrderStore;
class StartupRecovery;
class WaitClock;

// Told on the cover, in the language on view, while a paid order's sale waits for the store:
// the payment of `won` is received and the order is being saved; once staff are called, so.
QString unsavedSaleText(qint64 won, bool staffCalled);

// A paid order whose sale the store did not take: the cover says so and the kiosk saves it
// itself. Every so often it runs the start-up's resume of the stored order (which sells a paid
// order once and runs its outputs, or runs the outputs of a sale that did commit); when the
// sale is made the order screen comes back. A minute on, staff are called by what needs no
// store (the kitchen's staff-call ticket, the text message, the voice) and the retry goes on.
// A kill at any moment leaves the stored order to the next start's resume.
class UnsavedSale
{
public:
    UnsavedSale(CheckoutOrderStore &store, StartupRecovery &recovery);
    ~UnsavedSale();

    static constexpr int kRetryEveryMs = 5000;
    static constexpr int kStaffAfterMs = 60000;

    // The staff-call ticket on the kitchen printers; true when it went out.
    void setKitchenCall(std::function<bool(const QString &reason)> call) { m_kitchenCall = std::move(call); }
    // The order screen back for the next customer (when the sale turned out made).
    void setScreenBack(std::function<void()> back) { m_screenBack = std::move(back); }
    // The clock the retries are set on (tests hand theirs; nullptr: the real one).
    void setClock(WaitClock *clock);

    // The sale of the order on screen was not saved: the words go on the cover and the next
    // try is set (from inside a try: the next one).
    void notSaved();
    // The sale was saved: no more tries, the words go.
    void saved();
    bool waiting() const { return m_waiting; }

private:
    void retry();
    void wakeLater();
    void callStaff();
    void tell();
    WaitClock &clock();

    CheckoutOrderStore &m_store;
    StartupRecovery &m_recovery;
    std::function<bool(const QString &)> m_kitchenCall;
    std::function<void()> m_screenBack;
    WaitClock *m_clock = nullptr;
    std::unique_ptr<WaitClock> m_systemClock;
    bool m_waiting = false;
    bool m_inRetry = false;
    bool m_staffCalled = false; // the call was made (whether or not anything took it)
    qint64 m_since = 0;         // the clock's time of the first refusal
    qint64 m_amount = 0;
};
