#pragma once

// Numbers of the texts that the screens and printouts take by name.
// Order messages (sMSG_ARRAY).
constexpr int DSP_MSG_MENU_SELECT = 1;
constexpr int DSP_MSG_SOLDOUT = 17;
constexpr int DSP_MSG_SOLDOUT_STRING = 20;
constexpr int DSP_MSG_WON_STRING = 21;
constexpr int DSP_MSG_SETMENU_SELECT = 28;
constexpr int DSP_MSG_SETMENU_BTN_MSG = 29;
// Common messages (sMSG_ARRAY_COMMON).
constexpr int DSP_MSG_COMMON_CHARGETICKET = 70;
constexpr int DSP_MSG_PRINT_ORDNO = 125;
constexpr int DSP_MSG_PRINT_HALL = 128;
constexpr int DSP_MSG_PRINT_TAKEOUT = 129;
constexpr int DSP_MSG_COMMON_MANAGER_CALL = 142;
constexpr int DSP_MSG_PRINT_KITBILL = 143;
constexpr int DSP_MSG_COMMON_ADD_PAKINGFEE = 146;
constexpr int DSP_MSG_COMMON_SETMENU_ORDER = 149;
constexpr int DSP_MSG_COMMON_SETMENU_SELECT_N_TOP = 150;
constexpr int DSP_MSG_COMMON_SELECT_OPTION = 155;
// Screen labels (sDSP_ARRAY_LABEL).
constexpr int DSP_LABEL_MAIN_QTY = 5;
constexpr int DSP_LABEL_MAIN_AMT = 6;
constexpr int DSP_LABEL_MAIN_TITLE = 7;
