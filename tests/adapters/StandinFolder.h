#pragma once

#include "core/runtime/Cp949.h"
#include "support/AdapterTestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QList>

// A program folder with the scripted client stand-ins installed under the clients' names.
class StandinFolder : public StandinProgramFolder
{
public:
    // Store failures and start-up warnings show message boxes: they must answer at once.
    StandinFolder()
    {
        if (!qEnvironmentVariableIsSet("KIOSK_TEST_MSGBOX"))
            qputenv("KIOSK_TEST_MSGBOX", "OK");
    }

    static constexpr const char *kTavrin = "libtavrinlink";
    static constexpr const char *kNice = "NICEVCAT/libNVCAT";

    void installTavrin() const { install(kTavrin, TAVRIN_STANDIN); }
    void installNice() const { install(kNice, NICE_STANDIN); }

    static QByteArray golden(const QString &name)
    {
        return readFile(sourceFile(QStringLiteral("tests/adapters/golden/") + name));
    }
};
