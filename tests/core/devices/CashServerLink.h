#pragma once

#include "FramePeer.h"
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
