#pragma once
// Our C interface in place of the Smartro control `TSmtSndRcvVCAT`: the library
// libSmtSndRcvVCAT.so in the program folder ("SmtSndRcvVCAT.dll" in the client's naming).
//
// Text encoding: every text is UTF-16 in the machine's byte order (char16_t), zero-terminated,
// as the control's wide texts are.
//
// Events: the control reports `OnRcvState` (with the state code), `OnTermComplete` and
// `OnTermExit` through the callback given to SmtVCat_Create. The callback may run on any
// thread of the control; the receiver must not call back into the control from inside it
// (least of all SmtVCat_Free). After SmtVCat_Free returns no further callback comes.
#include <cstdint>

extern "C" {

typedef struct SmtVCat SmtVCat;

enum SmtVCatEvent {
    SMT_OnRcvState = 1,     // `state` holds the agent's state code
    SMT_OnTermComplete = 2, // the answer of the request handle is ready; `state` is empty
    SMT_OnTermExit = 3,     // the agent ended the transaction; `state` is empty
};

typedef void (*SmtVCatEventFn)(void *context, int32_t event, const char16_t *state);

typedef SmtVCat *(*SmtVCat_Create_t)(SmtVCatEventFn onEvent, void *context);
typedef void (*SmtVCat_Free_t)(SmtVCat *control);
// `InitData`: clears the control's request fields.
typedef void (*SmtVCat_InitData_t)(SmtVCat *control);
// `SetTRData`: one numbered request field; 1 when accepted.
typedef int32_t (*SmtVCat_SetTRData_t)(SmtVCat *control, int32_t field, const char16_t *value);
// `SendToVCat`: sends the request to the agent; the request handle (negative: not sent).
typedef int32_t (*SmtVCat_SendToVCat_t)(SmtVCat *control, const char16_t *address, int32_t port, int32_t waitLimit);
// `GetResDataCount`: answer field `field` of request `handle` into `buffer` (at most size - 1
// units and a zero); returns the field's whole length in UTF-16 units, -1 when there is none.
typedef int32_t (*SmtVCat_GetResDataCount_t)(SmtVCat *control, int32_t handle, int32_t field, char16_t *buffer,
                                             int32_t size);

} // extern "C"
