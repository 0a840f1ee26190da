#pragma once
// Byte-level rules of the bridge's frames: error answers, the cash-receipt check, log masking.

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavrin {

constexpr std::size_t kAreaSize = 131072;  // request area and answer area
constexpr std::size_t kBlockSize = 262160; // used part of the shared block (0x40010)
constexpr std::size_t kBlockRequestOffset = 16;
constexpr std::size_t kBlockAnswerOffset = 131088; // 0x20010
constexpr std::size_t kCallerAnswerSize = 2048;    // the kiosk's answer buffer
constexpr std::size_t kHeaderSize = 68;            // STX, length, header, closing FS
constexpr std::uint8_t STX = 0x02, ETX = 0x03, FS = 0x1C;

// Error answer for code 1..9 ("R001".."R009") after request (len bytes, may be short or null).
// Writes at most 256 bytes into out; returns the frame length.
std::size_t BuildErrorAnswer(int code, const std::uint8_t *request, std::size_t len, std::uint8_t *out);

// 1 when the request may go to the daemon, 0 when its cash-receipt identity is malformed.
int CheckCashReceiptRequest(const std::uint8_t *request, std::size_t len);

// The frame as logged: up to len or its first NUL, with the cash-receipt identity of a
// request (field 2 after the header) or the card field of an answer (field 6) masked.
std::string MaskFrameForLog(const std::uint8_t *frame, std::size_t len, bool isAnswer);

// All but the last four characters as asterisks.
std::string MaskKeepLast4(const std::string &value);

// The fields staff need to find a transaction whose outcome is unknown, identity masked.
std::string IdentifyingFields(const std::uint8_t *request, std::size_t len);

// Zeros, then 0xFF, then zeros; the stores are not optimised away.
void Wipe(void *area, std::size_t len);

} // namespace tavrin
