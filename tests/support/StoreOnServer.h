#pragma once

#include "support/FirebirdServer.h"

#include "core/store/DataModule.h"
#include "core/store/Database.h"

#include <QString>

// A data module whose store is the database file `path` on the private server `fb`, opened and
// taken to answer; its reconnect and probe timers set `farMs` away, so the test moves them itself.
// False (with the engine's text) when the connection does not open.
inline bool openStoreOnServer(TDM &dm, const FirebirdServer &fb, const QString &path, int farMs, QString *error)
{
    dm.DB =
        StoreDatabase::addConnection(QString::fromLatin1(TDM::kConnectionName), fb.databaseName(path), fb.password());
    if (!dm.DB.open()) {
        *error = dm.DB.lastError().text();
        return false;
    }
    dm.DBAfterConnect();
    dm.tDB.setInterval(farMs);
    dm.tProbe.setInterval(farMs);
    return true;
}
