#pragma once
// Our C interface in place of the KIS agent control `TKisPosAgent`: the library
// libKisPosAgent.so in the program folder ("KisPosAgent.dll" in the client's naming).
//
// Text encoding: every text property is UTF-16 in the machine's byte order (char16_t),
// zero-terminated. The adapter converts its 8-bit (CP949) request fields to UTF-16 before
// setting them and reads the answers back the same way.
//
// Properties are addressed by the control's dispatch identifiers (KisDispId). Small-integer
// properties (`inAgentPort`, `outRtn`) have their own setter and getter.
#include <cstdint>

extern "C" {

typedef struct KisPosAgent KisPosAgent;

enum KisDispId {
    KIS_inAgentIP = 1,
    KIS_inAgentPort = 2,
    KIS_inTranCode = 3,
    KIS_inInstallment = 4,
    KIS_inTranAmt = 5,
    KIS_inVatAmt = 6,
    KIS_inSvcAmt = 7,
    KIS_inOrgAuthDate = 8,
    KIS_inOrgAuthNo = 9,
    KIS_outReplyCode = 12,
    KIS_outCardNo = 14,
    KIS_outAuthNo = 20,
    KIS_outReplyDate = 21,
    KIS_outAccepterCode = 24,
    KIS_outAccepterName = 25,
    KIS_outIssuerCode = 26,
    KIS_outIssuerName = 27,
    KIS_outMerchantRegNo = 28,
    KIS_outRtn = 30,
    KIS_outReplyMsg1 = 31,
    KIS_outReplyMsg2 = 32,
    KIS_inCashAuthId = 36,
    KIS_inSignYN = 37,
    KIS_inSignFileName = 38,
};

// Creates one control; nullptr when it cannot be made.
typedef KisPosAgent *(*KisPosAgent_Create_t)(void);
// Frees the control; the pointer is invalid afterwards.
typedef void (*KisPosAgent_Free_t)(KisPosAgent *agent);
// Sets a text property; 0 when accepted.
typedef int32_t (*KisPosAgent_PutText_t)(KisPosAgent *agent, int32_t dispId, const char16_t *value);
// Sets a small-integer property; 0 when accepted.
typedef int32_t (*KisPosAgent_PutShort_t)(KisPosAgent *agent, int32_t dispId, int16_t value);
// Copies a text property into `buffer` (at most size - 1 units and a zero); returns the
// property's whole length in UTF-16 units, or -1 for an unknown property.
typedef int32_t (*KisPosAgent_GetText_t)(KisPosAgent *agent, int32_t dispId, char16_t *buffer, int32_t size);
// Reads a small-integer property.
typedef int16_t (*KisPosAgent_GetShort_t)(KisPosAgent *agent, int32_t dispId);
// The methods `Init` and `KIS_Approval`: 0 on success.
typedef int16_t (*KisPosAgent_Init_t)(KisPosAgent *agent);
typedef int16_t (*KisPosAgent_KIS_Approval_t)(KisPosAgent *agent);

} // extern "C"
