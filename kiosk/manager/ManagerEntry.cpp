#include "manager/ManagerEntry.h"

#include "core/settings/StaffLanguage.h"
#include "manager/ManagerScreens.h"
#include "manager/TfmLOGIN.h"
#include "manager/TfmManage.h"

TManagerEntry::TManagerEntry(std::shared_ptr<IManagerScreens> screens)
    : runLogin(runManagerLogin)
    , m_screens(screens ? std::move(screens) : std::make_shared<IManagerScreens>())
{
}

bool TManagerEntry::login(QWidget *parent)
{
    const StaffLanguage staff;
    return runLogin(parent);
}

void TManagerEntry::runManagerMenu(QWidget *parent)
{
    // The menu, every screen it opens and their papers in the store's language.
    const StaffLanguage staff;
    TfmManage menu(parent, m_screens);
    menu.exec();
}
