#pragma once

#include "core/settings/Language.h"

#include <QString>

// Staff screens and papers in the store's own language (DEFAULT_LANGUAGE), whatever the
// last customer chose: while one lives, the shown language, its picture prefix and the
// tables are the store's. At its end the customer's choice is back for the next customer,
// unless the settings were derived anew meanwhile (a save of the settings sets the shown
// language to the default).
class StaffLanguage
{
public:
    StaffLanguage();
    ~StaffLanguage();
    StaffLanguage(const StaffLanguage &) = delete;
    StaffLanguage &operator=(const StaffLanguage &) = delete;

private:
    int m_customer;
    QString m_prefix;
    TLanguage m_tables;
    int m_derivations;
};

// Called where the settings are derived (start-up, each save of the settings).
void noteSettingsDerived();
