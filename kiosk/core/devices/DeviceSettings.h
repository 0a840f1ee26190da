#pragma once

#include "core/devices/CashLink.h"
#include "core/devices/NetKitchenPrinters.h"
#include "core/devices/OrderNoticeLink.h"
#include "core/devices/SerialDevices.h"
#include "core/devices/SoundPlayer.h"

// The device classes' configuration taken from the program-wide settings (GetiniInfo).
// The TCP ports honour the test overrides of DevicePorts.
CashLinkConfig cashLinkConfigFromSettings();
OrderNoticeConfig orderNoticeConfigFromSettings();
NetKitchenConfig netKitchenConfigFromSettings();
SerialPortSettings serialPortSettingsFromSettings();
SerialRuntimeConfig serialRuntimeConfigFromSettings();
SoundConfig soundConfigFromSettings();
int orderTimeOutFromSettings();
