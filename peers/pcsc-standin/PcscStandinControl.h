#pragma once
// Control exports of the scripted PC/SC library (libpcsc-standin.so). A test opens the same
// file with dlopen (the kiosk's dlopen then shares its state) and calls these to script it.
// Readers start absent; a plugged reader starts empty.
#include <cstddef>

extern "C" {
void pcscStandin_reset();
void pcscStandin_setEstablishResult(long result); // SCardEstablishContext answers this
void pcscStandin_setStatusResult(long result);    // 0: normal; else every wait fails at once
void pcscStandin_plugReader(const char *name);
void pcscStandin_pullReader(const char *name);
// The card on a reader: `state` SCARD_STATE_* bits (PRESENT, MUTE, INUSE, EMPTY...), its ATR.
void pcscStandin_setCard(const char *name, unsigned long state, const unsigned char *atr, unsigned long atrLength);
void pcscStandin_reportAgain(const char *name); // the next wait reports the same state
long pcscStandin_waitCount();                   // SCardGetStatusChange calls so far
int pcscStandin_openContexts();                 // established and not yet released
int pcscStandin_activeWaits();                  // calls inside SCardGetStatusChange now
unsigned long pcscStandin_longestWait();        // the longest time-out a wait was called with
}
