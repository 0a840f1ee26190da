#pragma once

#include <QString>

// Puts the Vorla library's settings file "VORLA_ENV.ini" of the program folder into kiosk form:
// first time ("KIOSK_POS" exactly "N" or missing) KIOSK_POS=Y and the five time keys "90";
// always KIOSK_RESOLUTION E/H and ONLY_QR_YN Y/N by useVORLAQR.
void writeVorlaEnv(bool useVORLAQR);

// Library file of the Vorla mobile payment in the program folder.
QString vorlaLibraryPath();

// The Vorla library's daily job: loads the library from the program folder only, calls its
// export NfcDailyRun when present and unloads it. A missing library or export is skipped.
void VorlaDailyRun();
