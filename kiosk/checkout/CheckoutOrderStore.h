#pragma once

#include "checkout/MainServices.h"
#include "core/store/DataModule.h"
#include "sale/OrderPaymentKey.h"
#include "sale/SaleSave.h"

#include <QSqlDatabase>
#include <QStringList>
#include <memory>

class CheckoutWindow;
class OrderInProgress;
class OrderNoticeLink;

// The kiosk's open order in the store: the cart stored before money moves, the sale made of
// it, and the order given up. Names the store connection the checkout works on.
class CheckoutOrderStore
{
public:
    CheckoutOrderStore(std::shared_ptr<ICart> cart, OrderNoticeLink *notice, OrderInProgress &order,
                       const CheckoutWindow &window);
    ~CheckoutOrderStore();

    // The store connection: the data module's, or for tests the named connection.
    void setDatabase(const QString &connectionName);
    QSqlDatabase database() const;
    // The open order the payments write their keys into.
    OpenOrderRef openOrder() const;
    ICart *cart() const { return m_cart.get(); }
    // The order in progress the checkout was handed, and the window (if any).
    OrderInProgress &order() const { return m_order; }
    const CheckoutWindow &window() const { return m_window; }

    void setSaleOptions(const salesave::Options &options) { m_options = options; }
    const salesave::Options &saleOptions() const { return m_options; }

    // Stores the cart as the open order; true when stored.
    bool TableSave();
    // The same unless it is stored already; false when that failed.
    bool storeOrder();
    // The open order becomes the sale. `outputs` are the names of the printouts and calls
    // still to run after it (empty: none); the sale then commits with their pending mark,
    // whose id goes to `outputsMark` (0 without one). A refusal is shown in a box when
    // `boxOnRefusal`, else only logged (the customer's cover says it in words).
    bool saleSave(const QStringList &outputs, qint64 *outputsMark = nullptr, bool boxOnRefusal = false);
    // Gives the open order up: a points use it holds goes on record for staff first.
    void dropOrder();

private:
    void keepHeldPointUseForStaff();
    void sendOrderNotice();

    std::shared_ptr<ICart> m_cart;
    OrderNoticeLink *m_notice = nullptr;
    OrderInProgress &m_order;
    const CheckoutWindow &m_window;
    salesave::Options m_options;
    QString m_connection;
};
