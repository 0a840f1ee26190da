#pragma once

// How long a screen waits for the cash machine to answer a stop or pay-out command: a limit
// counted from the first such command, inside which the failed command is resent. A machine
// that stays silent past it, or a link that is down when a command is due, is a give-up:
// what was taken in counts as owed. Servers.ini, section "KIOSK", "CashReplyWaitMs"
// (default 60000); tests shorten it.
struct CashWaitRule
{
    int limitMs = 60000;
};
CashWaitRule cashWaitRuleSetting();
