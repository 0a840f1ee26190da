#pragma once

// The values of the setting `VANGB` ("VanGB" in Morvent.ini), which selects the card network;
// stored as they stand. vanNetworkFor() maps them to the adapters; any other value selects none.
namespace VanGroup {
inline constexpr int KSNET = 1;
inline constexpr int FirstData = 2;
inline constexpr int NICE = 3;
inline constexpr int JTNet = 4;
inline constexpr int KIS = 6; // KIS answers to three values
inline constexpr int KIS16 = 16;
inline constexpr int KIS26 = 26;
inline constexpr int DAOU = 9;
inline constexpr int Tavrin = 10;
inline constexpr int Smartro = 11;
inline constexpr int KOVAN = 12;
// No network here, but the Vorla amount rule still treats it as it treats JTNet (the tax-free
// part stays in the amount).
inline constexpr int Unassigned7 = 7;
} // namespace VanGroup
