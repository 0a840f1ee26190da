#pragma once

#include <QString>

namespace StoreDatabase {

// A password anyone knows: empty, or every Firebird's default "masterkey" (in any case).
inline bool isWellKnownPassword(const QString &password)
{
    return password.isEmpty() || password.compare(QLatin1String("masterkey"), Qt::CaseInsensitive) == 0;
}

// Set when the kiosk opens the store database (TDM::OpenDB): true when the store's server let it
// in with a password anyone knows. Logged then, and shown on the manager's screens. The embedded
// file checks no password and never sets it.
inline bool wellKnownPasswordInUse = false;

} // namespace StoreDatabase
