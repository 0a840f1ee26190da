/*
 * Puts the Vorla library's settings file into kiosk form and runs the library's daily job.
 * writeVorlaEnv edits "VORLA_ENV.ini" as located by Paths::findFile, while VorlaDailyRun loads the
 * library only by its absolute program-folder path and unloads it after the one call.
 */
#include "core/settings/VorlaEnv.h"

#include "core/settings/IniFile.h"
#include "core/runtime/Log.h"
#include "core/runtime/Paths.h"

#include <QFileInfo>

#include <dlfcn.h>

void writeVorlaEnv(bool useVORLAQR)
{
    IniFile ini(Paths::findFile(QStringLiteral("VORLA_ENV.ini")));
    const QString common = QStringLiteral("COMMON");
    const QString kiosk = QStringLiteral("KIOSK");
    // Because "N" is also the default, a missing key counts as a first run too; once KIOSK_POS
    // holds "Y", later calls leave the five time keys as they stand.
    if (ini.readString(common, QStringLiteral("KIOSK_POS"), QStringLiteral("N")) == QLatin1String("N")) {
        ini.writeString(common, QStringLiteral("KIOSK_POS"), QStringLiteral("Y"));
        for (const char *key :
             {"KIOSK_PAY_AUTO", "KIOSK_NFC_TIME", "KIOSK_BAR_TIME", "KIOSK_PAY_AUTH_TIME", "KIOSK_PAY_COMPLETE_TIME"})
            ini.writeString(kiosk, QLatin1String(key), QStringLiteral("90"));
    }
    ini.writeString(kiosk, QStringLiteral("KIOSK_RESOLUTION"), useVORLAQR ? QStringLiteral("E") : QStringLiteral("H"));
    ini.writeString(common, QStringLiteral("ONLY_QR_YN"), useVORLAQR ? QStringLiteral("Y") : QStringLiteral("N"));
    // A failed save is only logged; the caller learns nothing of it.
    if (!ini.save())
        SetErrorLog(QStringLiteral("VORLA_ENV.ini: cannot write %1").arg(ini.fileName()));
}

QString vorlaLibraryPath()
{
    return Paths::programFile(QStringLiteral("libVorlaNfc.so"));
}

void VorlaDailyRun()
{
    // Only the program folder's copy, by absolute path: a library planted in the current
    // folder or on the search path must never be run.
    const QString path = QFileInfo(vorlaLibraryPath()).absoluteFilePath();
    if (!QFileInfo::exists(path))
        return;
    // RTLD_NOW resolves every symbol at load, so a library with unresolved symbols fails here and
    // the job is skipped; RTLD_LOCAL keeps its symbols out of later lookups.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return;
    using DailyRun = int (*)();
    if (auto run = reinterpret_cast<DailyRun>(dlsym(handle, "NfcDailyRun")))
        run();
    // Reached whether or not the export exists, so the handle is closed on both paths.
    dlclose(handle);
}
