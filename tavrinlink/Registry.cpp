/*
 * Stores per-user settings as plain files: a key path becomes a folder below the config folder,
 * and a value becomes one file in it. keyFolder does the mapping, and every other method calls it
 * again rather than caching it. KeyExists requires the folder to be reachable with read, write and
 * search rights before any read or write goes ahead. Writes go through a temporary file that is
 * renamed over the value.
 */
#include "Registry.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrin {

namespace {

// A value name must be one path component, so it cannot leave the key's folder.
bool SafeName(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
           && name.find('\\') == std::string::npos;
}

} // namespace

FileRegistry::FileRegistry(std::string configDir)
    : m_configDir(std::move(configDir))
{
}

// Both separators split the path, and empty, "." and ".." parts are dropped: "A\\..\\B//C" maps to
// <config>/A/B/C, so no key resolves outside the config folder.
std::string FileRegistry::keyFolder(const std::string &keyPath) const
{
    std::string folder = m_configDir;
    std::string part;
    auto flush = [&] {
        if (!part.empty() && part != "." && part != "..")
            folder += "/" + part;
        part.clear();
    };
    for (char c : keyPath) {
        if (c == '\\' || c == '/')
            flush();
        else
            part += c;
    }
    flush();
    return folder;
}

bool FileRegistry::KeyExists(const std::string &keyPath)
{
    struct stat st
    {
    };
    // Both the stat and the access check must succeed: a plain file of the key's name, or a folder
    // this user cannot enter and write, counts as no key.
    return stat(keyFolder(keyPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode)
           && access(keyFolder(keyPath).c_str(), R_OK | W_OK | X_OK) == 0;
}

bool FileRegistry::CreateKey(const std::string &keyPath)
{
    const std::string folder = keyFolder(keyPath);
    // The config folder itself may not exist yet in a new home.
    for (std::size_t slash = 1; slash <= folder.size(); ++slash) {
        // Each prefix ending at a '/' is created in turn, and finally the whole path. Starting at
        // 1 skips the empty prefix before a leading '/'.
        if (slash == folder.size() || folder[slash] == '/') {
            // An existing prefix is not an error; whether the final folder is usable is settled by
            // KeyExists.
            if (mkdir(folder.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
    }
    return KeyExists(keyPath);
}

std::optional<std::string> FileRegistry::ReadValue(const std::string &keyPath, const std::string &name,
                                                   std::size_t maxLength)
{
    if (!SafeName(name) || !KeyExists(keyPath))
        return std::nullopt;
    // O_NOFOLLOW makes a symbolic link in place of the value file fail to open instead of being
    // read.
    const int fd = open((keyFolder(keyPath) + "/" + name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    // Reading one byte more than allowed reveals an oversized value: with maxLength 31 the buffer
    // holds 32 bytes, and a file of 32 or more bytes yields nullopt.
    std::string value(maxLength + 1, '\0');
    std::size_t got = 0;
    while (got < value.size()) {
        const ssize_t n = read(fd, value.data() + got, value.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += std::size_t(n);
    }
    close(fd);
    if (got > maxLength)
        return std::nullopt;
    value.resize(got);
    return value;
}

Store::WriteResult FileRegistry::WriteValue(const std::string &keyPath, const std::string &name,
                                            const std::string &text)
{
    if (!KeyExists(keyPath))
        return WriteResult::KeyFailed;
    if (!SafeName(name))
        return WriteResult::ValueFailed;
    // Written beside and renamed over, so a reader never sees half a value.
    const std::string target = keyFolder(keyPath) + "/" + name;
    // The process id in the temporary name keeps two processes writing the same value from sharing
    // one temporary file.
    const std::string temporary = keyFolder(keyPath) + "/." + name + "." + std::to_string(getpid()) + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return WriteResult::ValueFailed;
    bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    // The data is synced before the rename, so the renamed value is already on disk. Each step's
    // failure is kept in ok without skipping the later close.
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    // On any failure the temporary file is removed and the old value stays in place.
    if (!ok || rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        return WriteResult::ValueFailed;
    }
    return WriteResult::Written;
}

} // namespace tavrin
