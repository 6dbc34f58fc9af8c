// Seeds for tests that check a rule on random cases.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

namespace ostrimo::testing {

// The fixed seed, so every run checks the same cases and a failure can be replayed;
// OSTRIMO_TEST_SEED (a decimal number) replaces it to explore other cases. Print the
// seed with every failure (SCOPED_TRACE(seed_text(seed))).
inline std::uint64_t test_seed(std::uint64_t fixed) {
  const char* given = std::getenv("OSTRIMO_TEST_SEED");
  if (given == nullptr || *given == '\0') return fixed;
  char* end = nullptr;
  const unsigned long long seed = std::strtoull(given, &end, 10);
  return *end == '\0' ? seed : fixed;
}

inline std::string seed_text(std::uint64_t seed) {
  return "seed " + std::to_string(seed) + " (replay with OSTRIMO_TEST_SEED=" + std::to_string(seed) + ")";
}

}  // namespace ostrimo::testing
