#pragma once

#include <QString>
#include <QStringList>

// A card network's client library, loaded by name with dlopen. The Windows names map as
// "C:\NICEVCAT\NVCAT.dll" -> <program folder>/NICEVCAT/libNVCAT.so and "ksnetcomm.dll" ->
// <program folder>/libksnetcomm.so: the drive goes, the folders stay, X.dll becomes libX.so.
// A library that cannot be loaded or lacks one of its exports counts as not loaded.
class ClientLibrary
{
public:
    explicit ClientLibrary(QString windowsName);
    ~ClientLibrary();
    ClientLibrary(const ClientLibrary &) = delete;
    ClientLibrary &operator=(const ClientLibrary &) = delete;

    static QString pathFor(const QString &windowsName);
    // Whether the library of `windowsName` is loaded in this process, by whichever adapter.
    static bool loadedInProcess(const QString &windowsName);

    // Loads and binds every export; False (and nothing stays loaded) on any failure.
    // A second load while loaded keeps the loaded library, so one unload frees it.
    bool load(const QStringList &exports);
    // False when nothing was loaded.
    bool unload();
    bool isLoaded() const { return m_handle != nullptr; }
    void *symbol(const char *name) const;
    QString path() const { return pathFor(m_windowsName); }
    QString lastError() const { return m_error; }

private:
    QString m_windowsName;
    void *m_handle = nullptr;
    QString m_error;
};
