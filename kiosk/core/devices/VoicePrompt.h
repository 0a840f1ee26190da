#pragma once

// The voice prompts by number (SoundPlayer::SoundPlay): one WAV file per language under
// "wav", named by soundFileName(). The names say what the demo recordings say; there is no
// prompt 207 or 229.
namespace Voice {
inline constexpr int InsertCard = 201;
inline constexpr int InsertCardIntoReader = 202;
inline constexpr int CardApproved = 203;
inline constexpr int ReadingCard = 204;
inline constexpr int CheckingCardPayment = 205;
inline constexpr int CashApproved = 206;
inline constexpr int EnterCashReceiptNumber = 208;
inline constexpr int InsertCash = 209;
inline constexpr int Cancelled = 210;
inline constexpr int TakeChange = 211;
inline constexpr int KeepCardInserted = 212;
inline constexpr int TimeUp = 213;
inline constexpr int PrintingReceipt = 214;
inline constexpr int ErrorCallStaff = 215;
inline constexpr int InsertCardAgain = 216;
inline constexpr int SignOnScreen = 217;
inline constexpr int ChooseInstallment = 218;
inline constexpr int PaymentRequest = 219; // the file depends on the cash machine and Vorla settings
inline constexpr int ChooseMenu = 220;     // "choose your menu", or "take your ticket" with TICKET_OPTION 1
inline constexpr int EnterPhoneNumber = 221;
inline constexpr int ChoosePaymentMethod = 222;
inline constexpr int EnterCouponNumber = 223;
inline constexpr int EnterCarNumber = 224;
inline constexpr int CardReceiptPrinted = 225;
inline constexpr int ReceiptPrinted = 226;
inline constexpr int ChooseAndAdd = 227; // set menu: choose every step
inline constexpr int PressAdd = 228;     // set menu: every step chosen
inline constexpr int OrderNumberAndCardReceiptPrinted = 230;
inline constexpr int OrderNumberPrinted = 231;
inline constexpr int CheckOrderNumberCardReceipt = 232; // the pager variants of 230 and 231
inline constexpr int CheckOrderNumber = 233;
inline constexpr int Touch = 234;    // the short sound of a touch ("BarcodeOK")
inline constexpr int NotFound = 235; // a code that matched nothing ("BarcodeFail")
} // namespace Voice
