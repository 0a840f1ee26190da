#pragma once

// The points service the setting "PointGB" selects; any other value means none. The numbers
// are stored in Morvent.ini as they stand.
namespace PointService {
inline constexpr int Member = 14;   // the maker's membership web service
inline constexpr int Touching = 15; // the Touching stamp and points service
} // namespace PointService
