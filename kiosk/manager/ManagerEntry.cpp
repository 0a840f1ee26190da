/*
 * Opens manager mode. The login runs through runLogin, which starts as runManagerLogin, and the
 * menu is a modal TfmManage given the screens object, or a default IManagerScreens when none was
 * passed.
 */
#include "manager/ManagerEntry.h"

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
    return runLogin(parent);
}

void TManagerEntry::runManagerMenu(QWidget *parent)
{
    TfmManage menu(parent, m_screens);
    menu.exec();
}
