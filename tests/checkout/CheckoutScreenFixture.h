#pragma once

#include "CashServerLink.h"
#include "support/WaitUntil.h"
#include "SaleCoreFixture.h"

#include "ordering/TfmMain.h"

#include <QApplication>
#include <functional>
#include <memory>

// The ordering window offscreen on a real checkout of type `Checkout`, whose cash link goes
// to a loopback cash server. A fixture makes `co` (with `link`) and sets `screenDevices`
// before it calls open().
template <typename Checkout> class CheckoutScreenTest : public SaleCoreTest
{
protected:
    void TearDown() override
    {
        delete w;
        w = nullptr;
        QApplication::processEvents();
        co.reset();
        link.reset();
        CashReplyRegistry::instance().reset();
    }
    void open()
    {
        MainServices s;
        s.order = &order;
        s.cart = cart;
        s.checkout = co;
        s.devices = screenDevices;
        w = new TfmMain(s);
        w->Timer2.setInterval(kFarLimitMs); // the idle entry comes only when a test calls it
        w->show();
        QApplication::processEvents();
        QApplication::processEvents();
        if (onNewWindow)
            onNewWindow(w);
        w->runStartUp(startWords); // as the program does once the screen shows
        w->Timer2.stop();
    }
    // The kiosk starts again on the same store: a new window, which resumes the open order.
    void restart()
    {
        delete w;
        w = nullptr;
        order.clear(); // a new process holds no order state
        cart->clearCart();
        open();
    }

    CashServerPeer server;
    std::unique_ptr<CashLink> link;
    std::shared_ptr<Checkout> co;
    std::shared_ptr<IKioskDevices> screenDevices;
    TfmMain *w = nullptr;
    std::function<void(TfmMain *)> onNewWindow; // a window made, before its start-up pass
    QStringList startWords;                     // what the program's start-up had to tell
};
