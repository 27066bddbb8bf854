// The checks every format's floating-point mode test makes: the samples of each host
// mode are the plain mode's, and the host gets its own mode back after each call.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/float_modes.hpp"

namespace marlin::testsupport {

// After a call into the plug-in from a thread in mode: the mode is the host's again.
// Status flags may rise.
inline void ExpectHostModeBack(ControlWord mode) {
  const ControlWord after = framework::process::ReadFloatControl();
#if defined(__x86_64__) || defined(__i386__)
  EXPECT_EQ(after & ~framework::process::kControlStatusFlags, mode);
#else
  EXPECT_EQ(after, mode);
#endif
}

// The samples render(word) gives in each host mode must be the plain mode's, bit for bit.
template <typename Render>
void ExpectEveryModeRendersThePlainSamples(Render&& render) {
  const auto modes = HostFloatModes();
  const std::vector<float> plain = render(modes[0].word);
  for (size_t m = 1; m < modes.size(); ++m) {
    SCOPED_TRACE(modes[m].name);
    const std::vector<float> other = render(modes[m].word);
    ASSERT_EQ(other.size(), plain.size());
    size_t differing = 0;
    for (size_t i = 0; i < plain.size(); ++i) differing += std::memcmp(&plain[i], &other[i], sizeof(float)) != 0;
    EXPECT_EQ(differing, 0u);
  }
}

}  // namespace marlin::testsupport
