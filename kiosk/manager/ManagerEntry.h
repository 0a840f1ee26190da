#pragma once

#include "ordering/MainServices.h"

// Manager mode as the order screen's two-corner entry sees it: the login, then the manager
// menu (TfmManage, of the manager-mode screens; nothing until they exist).
class TManagerEntry : public IManagerMode
{
public:
    bool login(QWidget *parent) override;
};
