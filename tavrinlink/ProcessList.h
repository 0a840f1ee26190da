#pragma once
// Which programs run, and starting the daemon's programs from their install folder.

#include "BridgeLog.h"
#include "Clock.h"

#include <string>
#include <vector>

namespace tavrin {

// The running processes, named by the base name of argv[0] (the kernel's short name cuts
// both daemon programs to the same 15 bytes).
class CTavrinProcMan
{
public:
    struct Entry
    {
        unsigned pid;
        std::string name;
    };
    explicit CTavrinProcMan(std::string procRoot = "/proc");
    virtual ~CTavrinProcMan() = default;

    int Refresh();                                   // 1 taken, 0 not taken
    long FindProcess(const std::string &name) const; // first pid of that name (no case), or -1
    int IsRunning(const std::string &name);          // refreshes; 1 when found
    const std::vector<Entry> &entries() const { return m_entries; }

private:
    std::string m_procRoot;
    std::vector<Entry> m_entries;
};

class Launcher
{
public:
    virtual ~Launcher() = default;
    // 1 when the program already runs or was started, 0 when it cannot be started.
    virtual int LaunchProgram(const std::string &fileName, const std::string &arguments, int waitMs) = 0;
};

class ProgramLauncher final : public Launcher
{
public:
    ProgramLauncher(std::string installDir, BridgeLog &log, Clock &clock);
    int LaunchProgram(const std::string &fileName, const std::string &arguments, int waitMs) override;

private:
    std::string m_installDir;
    BridgeLog &m_log;
    Clock &m_clock;
};

} // namespace tavrin
