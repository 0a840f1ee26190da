#pragma once

#include "ordering/MainServices.h"

class CashLink;
class HighlightTimer;
class SerialDevices;
class SoundPlayer;

// The main window's devices: voice prompts, the inactivity count, the touch highlight and
// the order clear's prompts to the cash machine and the receipt printer. Any may be null.
class KioskDeviceLinks : public IKioskDevices
{
public:
    KioskDeviceLinks(CashLink *cash, SerialDevices *serial, SoundPlayer *sound = nullptr,
                     HighlightTimer *highlight = nullptr)
        : m_cash(cash), m_serial(serial), m_sound(sound), m_highlight(highlight) {}

    void PlayVoice(int n) override;
    void TimeOutReset() override;
    void stopHighlightTimer() override;
    void restartHighlightTimer() override;
    // Cash reset "$01,4,1,1,1,1" while the link is up; DLE EOT 2 to the receipt printer.
    void clearDevices() override;

private:
    CashLink *m_cash;
    SerialDevices *m_serial;
    SoundPlayer *m_sound;
    HighlightTimer *m_highlight;
};
