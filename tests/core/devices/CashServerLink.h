#pragma once

#include "FramePeer.h"
#include "support/TestWaitClock.h"
#include "support/WaitUntil.h"

#include "core/devices/CashLink.h"
#include "core/devices/CashReplyRegistry.h"

#include <gtest/gtest.h>
#include <memory>

// A cash and print link connected to a loopback cash server that listens from now on; the
// link's state and the reply registry start afresh. Null (with a test failure) when it fails.
inline std::unique_ptr<CashLink> connectedCashLink(FramePeer &server)
{
    CashLinkState = {};
    CashReplyRegistry::instance().reset();
    if (!server.listen()) {
        ADD_FAILURE() << "cash server does not listen";
        return nullptr;
    }
    CashLinkConfig config;
    config.port = server.port();
    config.reconnectMs = 60000; // tests reconnect nothing
    config.quietMs = 50;
    auto link = std::make_unique<CashLink>(config);
    link->start();
    if (!link->waitConnected(int(kWaitLimit.count())) || !waitUntil([&] { return server.clientCount() == 1; })) {
        ADD_FAILURE() << "cash link not connected";
        return nullptr;
    }
    return link;
}

// A pay-out's answer and its wait's limit due at once, the limit handled first: the machine
// answers each "$04" with the next of `turns`, and as the last one reaches the kiosk's link,
// before the kiosk has read it, the pay-out's clock (`clock`, to be made the pay-out's) passes
// its limit. A busy machine that lets the limit's timer through first does the same.
class AnswerAtTheLimit
{
public:
    AnswerAtTheLimit(FramePeer &server, QList<QByteArray> turns)
    {
        QObject::connect(&server, &FramePeer::lineReceived, &m_context,
                         [this, &server, turns = std::move(turns)](const QByteArray &line) {
                             if (!line.startsWith("$04") || m_sent >= turns.size())
                                 return;
                             server.sendToClients(turns[m_sent++]); // written through to the link
                             if (m_sent == turns.size()) {
                                 limitPassed = clock.wakeAt >= 0;
                                 clock.advanceTo(clock.wakeAt);
                             }
                         });
    }
    TestWaitClock clock;
    bool limitPassed = false; // the pay-out waited on `clock` and its limit passed with the answer

private:
    QObject m_context;
    qsizetype m_sent = 0;
};
