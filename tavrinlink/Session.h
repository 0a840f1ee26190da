#pragma once
// Where this user's daemon objects live: the Linux stand-ins for the registry key, the named
// mutex, the file mapping and the window handles, and the daemon's install folder.

#include <string>

namespace tavrin {

struct Session
{
    std::string home;                   // base of the log folder
    std::string configDir;              // registry keys are folders below it
    std::string runtimeDir;             // private (0700) folder: window sockets and the daemon's lock file
    std::string installDir;             // the daemon programs
    long long exchangeLimitMs = 300000; // overall limit of one exchange

    // From HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR, TAVRIN_INSTALL_DIR, TAVRIN_EXCHANGE_LIMIT_S.
    static Session FromEnvironment();
    // For tests: runtimeBase plays XDG_RUNTIME_DIR.
    static Session ForFolders(const std::string &home, const std::string &runtimeBase, const std::string &installDir);

    // POSIX names are global, so they carry the user and the runtime folder, the way a Windows
    // object name is local to its session.
    std::string mutexName() const;   // "/MutexUlmarTavrinWardtill.<uid>.<hash>"
    std::string mappingName() const; // "/NewMapUlmarTavrinWardtill.<uid>.<hash>"
    std::string lockPath() const;    // held by the daemon while it lives
    std::string windowPath(long window) const;
};

// Creates the folder (0700) when missing; true when it is a directory of this user that no
// one else may enter.
bool EnsurePrivateDir(const std::string &path);

} // namespace tavrin
