#pragma once

// The doubles that are no finite number, which JSON cannot hold: for the tests of the readers,
// writers and formatters that meet them.

#include <limits>

namespace tmsl::test {

inline constexpr double kInf = std::numeric_limits<double>::infinity();
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace tmsl::test
