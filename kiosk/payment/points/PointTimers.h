#pragma once

// Every timer interval of the points dialogs and the completion screen, in one place so
// that tests can shorten them (set before the screen is created).
struct PointTimers
{
    // points and coupon dialog
    int useClearMs = 5000; // clears the number display after a failed search
    int useVoiceMs = 1000; // voice prompt 221 after opening
    int useCloseMs = 3000; // closes with mrOk after a use
    // completion screen
    int completeCloseMs = 10000;    // closes the screen; restarted by a digit key
    int completeSavedMs = 3000;     // closes after a saving
    int completePrintMs = 1000;     // automatic print and voice prompt after showing
    int completeBlinkMs = 1000;     // take-away instruction on and off
    int completeLateTouchMs = 3000; // after closing by itself, every touch is dropped (the next question)
    // by keys, the closing wait starts once the screen's words were said; a voice that never
    // gets them said (a stuck engine) holds the screen no longer than this
    int completeHeardLimitMs = 90000;
};

PointTimers &pointTimers();
