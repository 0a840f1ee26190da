#pragma once

#include "checkout/MainServices.h"

class TKioskStartup;

// The main window's view of the devices and web clients that start-up created.
class TKioskDevices : public IKioskDevices
{
public:
    explicit TKioskDevices(TKioskStartup &startup)
        : m_startup(startup)
    {
    }

    void PlayVoice(int n) override;
    void TimeOutReset() override;
    void TimeOutRestart() override;
    void stopHighlightTimer() override;
    void restartHighlightTimer() override;
    // Cash reset "$01,4,1,1,1,1" while the link is up; DLE EOT 2 to the receipt printer.
    void clearDevices() override;
    idle::ReceiptPrinterState receiptPrinter() const override;
    QString GetCompNo() override;
    bool SMS_MSG_Send(const QString &text) override;

private:
    TKioskStartup &m_startup;
};

// Everything the main window is given at start-up: these devices and the manager login.
MainServices kioskMainServices(TKioskStartup &startup);
