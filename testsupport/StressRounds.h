#pragma once
// Round counts of the stress tests. Each test names the rounds it runs in
// ctest (sized to finish well under a minute on two cores under the
// sanitizers); a long soak multiplies them by VANTOREL_STRESS_SCALE
// (scripts/stress.sh sets it).

namespace vantorel::testing {

// The environment variable that scales the rounds.
inline constexpr const char* kStressScaleVariable = "VANTOREL_STRESS_SCALE";

// ciRounds times VANTOREL_STRESS_SCALE, a whole number of at least 1; unset
// or empty means 1. Throws std::invalid_argument naming the variable and its
// value when the value is anything else or the product does not fit an int:
// a soak that silently ran the CI rounds would prove nothing.
int stressRounds(int ciRounds);

} // namespace vantorel::testing
