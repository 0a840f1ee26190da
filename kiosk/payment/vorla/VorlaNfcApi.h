#pragma once

// C interface of the Vorla mobile-payment library libVorlaNfc.so. Every text is a
// NUL-terminated string in CP949. In place of a window handle the run gets a callback and a
// context: the library calls `answer(context, code)` from any thread of its own with 1000
// (the run ended, the code set as "ASyncEndEventID") or 1001/1002 (reader notices).
// GetVorlaData's text stays valid until the next call into the library.
#ifdef __cplusplus
extern "C" {
#endif

typedef void (*VorlaAnswerFn)(void *context, int code);

typedef int (*NfcDailyRunFn)(void);
typedef int (*NfcInitFn)(void);
typedef int (*SetVorlaDataFn)(const char *key, const char *value);
typedef int (*NfcASyncRunFn)(VorlaAnswerFn answer, void *context);
typedef const char *(*GetVorlaDataFn)(const char *key);
typedef int (*NfcSendASyncEndFn)(void);

#ifdef __cplusplus
}
#endif
