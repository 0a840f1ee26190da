#pragma once

#include <QString>

// What a card network keeps between its exchanges, one for the program: the name of its client
// library, which every exchange of it loads, and in a network's own subclass whatever else lasts
// beyond one exchange (a library loaded once for the whole run, a call given up that may still
// answer, the agent the dialogs listen to, whose turn it is at the client). A network whose
// exchanges each load the library for themselves and keep nothing else (the loader counts the
// loads: the last unload frees it) has this base alone.
//
// The network table owns every network's client (adapters/VanNetworks.cpp) for the program's
// whole run: each is made before the table's rows and never taken down, since a library may stay
// loaded to the end and a call given up may answer long after its exchange is gone. A network's
// row names its client and hands it to each adapter it makes; an adapter keeps only its own
// exchange's request and answer.
class VanClient
{
public:
    explicit VanClient(QString libraryName)
        : m_libraryName(std::move(libraryName))
    {
    }
    virtual ~VanClient() = default;
    VanClient(const VanClient &) = delete;
    VanClient &operator=(const VanClient &) = delete;

    // The client library as the Windows program names it (ClientLibrary maps it to its file).
    const QString &libraryName() const { return m_libraryName; }

private:
    QString m_libraryName;
};
