/*
 * Works out where this user's daemon objects live, from the environment or, for tests, from given
 * folders. Every relative or empty setting falls back to a fixed default, so each path the struct
 * holds is absolute, apart from "." when the program's own path cannot be read. The semaphore and
 * shared-memory names get a suffix made from the uid and a hash of the runtime folder, because
 * POSIX names are global. EnsurePrivateDir checks that a folder belongs to this user alone.
 */
#include "Session.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin {

namespace {

std::string Env(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string WithoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// HOME wins; without it the password database is asked, and "/tmp" is used when both give nothing.
std::string HomeFolder()
{
    std::string home = Env("HOME");
    if (home.empty()) {
        if (const passwd *pw = getpwuid(getuid()))
            home = pw->pw_dir ? pw->pw_dir : "";
    }
    return WithoutTrailingSlash(home.empty() ? "/tmp" : home);
}

// The folder of the running executable: "/opt/app/bridge" gives "/opt/app", an executable directly
// in "/" gives "/", and an unreadable link gives ".".
std::string ProgramFolder()
{
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return ".";
    std::string exe(path, std::size_t(n));
    const auto slash = exe.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : exe.substr(0, slash);
}

// Only an absolute base is used. Otherwise the folder falls back to a per-uid name under /tmp, for
// example "/tmp/tavrin-1000".
std::string PrivateRuntimeDir(const std::string &runtimeBase)
{
    if (!runtimeBase.empty() && runtimeBase[0] == '/')
        return WithoutTrailingSlash(runtimeBase) + "/tavrin";
    return "/tmp/tavrin-" + std::to_string(getuid());
}

std::string NameSuffix(const std::string &runtimeDir)
{
    // The hash ties the names to the runtime folder, so one user with two runtime folders gets two
    // separate sets of objects.
    unsigned long long hash = 1469598103934665603ull; // FNV-1a
    for (unsigned char c : runtimeDir) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char text[64];
    std::snprintf(text, sizeof text, ".%u.%016llx", unsigned(getuid()), hash);
    return text;
}

} // namespace

Session Session::FromEnvironment()
{
    Session s;
    s.home = HomeFolder();
    const std::string config = Env("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules require, and "<home>/.config" is
    // used instead.
    s.configDir = !config.empty() && config[0] == '/' ? WithoutTrailingSlash(config) : s.home + "/.config";
    s.runtimeDir = PrivateRuntimeDir(Env("XDG_RUNTIME_DIR"));
    const std::string install = Env("TAVRIN_INSTALL_DIR");
    s.installDir = install.empty() ? ProgramFolder() + "/UlmarTavrinWardtill" : WithoutTrailingSlash(install);
    const std::string limit = Env("TAVRIN_EXCHANGE_LIMIT_S");
    if (!limit.empty()) {
        // atoll gives 0 for text that is not a number, so "abc", "0" and any value of 86400 or
        // more leave the default of 300000 ms; "120" gives 120000.
        const long long seconds = std::atoll(limit.c_str());
        if (seconds > 0 && seconds < 86400)
            s.exchangeLimitMs = seconds * 1000;
    }
    return s;
}

Session Session::ForFolders(const std::string &home, const std::string &runtimeBase, const std::string &installDir)
{
    Session s;
    s.home = WithoutTrailingSlash(home);
    s.configDir = s.home + "/.config";
    s.runtimeDir = PrivateRuntimeDir(runtimeBase);
    s.installDir = WithoutTrailingSlash(installDir);
    return s;
}

std::string Session::mutexName() const
{
    return "/MutexUlmarTavrinWardtill" + NameSuffix(runtimeDir);
}

std::string Session::mappingName() const
{
    return "/NewMapUlmarTavrinWardtill" + NameSuffix(runtimeDir);
}

std::string Session::lockPath() const
{
    return runtimeDir + "/MutexUlmarTavrinWardtill.lock";
}

std::string Session::windowPath(long window) const
{
    return runtimeDir + "/" + std::to_string(window);
}

bool EnsurePrivateDir(const std::string &path)
{
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st
    {
    };
    // lstat does not follow a symbolic link, so a link in place of the folder fails the S_ISDIR
    // test.
    if (lstat(path.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

} // namespace tavrin
