#pragma once

#include "checkout/MainServices.h"

#include <functional>
#include <memory>

class IManagerScreens;

// Manager mode as the order screen's two-corner entry sees it: the login, then the manager
// menu with the screens it opens.
class TManagerEntry : public IManagerMode
{
public:
    explicit TManagerEntry(std::shared_ptr<IManagerScreens> screens = nullptr);

    // The login dialog; tests answer it themselves.
    std::function<bool(QWidget *)> runLogin;
    bool login(QWidget *parent) override;
    void runManagerMenu(QWidget *parent) override;

private:
    std::shared_ptr<IManagerScreens> m_screens;
};
