#pragma once

#include <QString>

// The program folder (PG_PATH): the executable's folder, or KIOSK_PG_PATH when set.
namespace Paths {

QString PG_PATH();                            // always ends with '/'
void setProgramFolder(const QString &folder); // tests and the demo
QString programFile(const QString &relative); // PG_PATH + relative, '\\' taken as '/'

// Looks a relative path up under the program folder without regard to letter case
// (the same folder is written "K_DownLoad" and "K_Download"). Returns the existing
// path, or the plain joined path when nothing matches.
QString findFile(const QString &relative);

} // namespace Paths
