#include "manager/ManagerEntry.h"

#include "manager/TfmLOGIN.h"

bool TManagerEntry::login(QWidget *parent)
{
    return runManagerLogin(parent);
}
