#include <QApplication>

#include "core/Log.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("BRIOLA_K"));
    SetErrorLog(QStringLiteral("kiosk started"));
    return 0;
}
