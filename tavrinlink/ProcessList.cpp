#include "ProcessList.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <strings.h>
#include <unistd.h>

extern char **environ;

namespace tavrin {

namespace {

std::string Argv0BaseName(const std::string &cmdlineFile)
{
    const int fd = open(cmdlineFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (n <= 0)
        return {}; // kernel threads and zombies have no command line
    buffer[n] = '\0';
    std::string argv0(buffer); // up to the first NUL
    // The name after the last separator, either kind, as a Windows path would have it.
    const auto slash = argv0.find_last_of("/\\");
    return slash == std::string::npos ? argv0 : argv0.substr(slash + 1);
}

} // namespace

CTavrinProcMan::CTavrinProcMan(std::string procRoot) : m_procRoot(std::move(procRoot)) {}

int CTavrinProcMan::Refresh()
{
    m_entries.clear();
    DIR *dir = opendir(m_procRoot.c_str());
    if (!dir)
        return 0;
    while (const dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (!*name || !std::all_of(name, name + std::strlen(name), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            continue;
        std::string base = Argv0BaseName(m_procRoot + "/" + name + "/cmdline");
        if (base.size() > 259)
            base.resize(259);
        m_entries.push_back({unsigned(std::strtoul(name, nullptr, 10)), std::move(base)});
    }
    closedir(dir);
    return 1;
}

long CTavrinProcMan::FindProcess(const std::string &name) const
{
    for (const Entry &e : m_entries) {
        if (!e.name.empty() && strcasecmp(e.name.c_str(), name.c_str()) == 0)
            return long(e.pid);
    }
    return -1;
}

int CTavrinProcMan::IsRunning(const std::string &name)
{
    Refresh();
    return FindProcess(name) != -1 ? 1 : 0;
}

ProgramLauncher::ProgramLauncher(std::string installDir, BridgeLog &log, Clock &clock)
    : m_installDir(std::move(installDir)), m_log(log), m_clock(clock)
{
}

int ProgramLauncher::LaunchProgram(const std::string &fileName, const std::string &arguments, int waitMs)
{
    const std::string path = m_installDir + "/" + fileName;
    {
        CTavrinProcMan processes;
        if (processes.IsRunning(fileName))
            return 1;
    }
    const std::string started = Stamp14(m_clock.localTime());
    m_log.WriteLog("%s START](%d)[%s]", fileName.c_str(), 285, started.c_str());

    // No shell: the arguments are split at blanks.
    std::vector<std::string> words{path};
    std::istringstream split(arguments);
    for (std::string word; split >> word;)
        words.push_back(word);
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, m_installDir.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group, so the kiosk's terminal signals do not reach the daemon.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);

    if (failed) {
        m_log.WriteLog("%s START FAIL!!](%d)[%s]", fileName.c_str(), 318, started.c_str());
        return 0;
    }
    m_log.WriteLog("%s START SUCCESS!!](%d)[%s]", fileName.c_str(), 312, started.c_str());
    m_clock.sleepMs(waitMs);
    return 1;
}

} // namespace tavrin
