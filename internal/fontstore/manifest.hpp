// The caption font manifest: the list of caption font files that the shared font
// store keeps outside the source tree, one file a line as
//   <SHA-256 in hex> <size in bytes> <store path> <staged path>
// with blank lines and lines starting with "#" skipped. Store paths lie under the
// folder $MARLIN_FONT_DIR names; staged paths are where the files are copied into a
// checkout, ignored by version control. This build embeds the list but reads neither
// it nor the files at run time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/errors/errors.hpp"

namespace marlin::fontstore {

struct Entry {
  std::string SHA256;
  int64_t Size = 0;
  std::string Store;
  std::string Staged;

  friend bool operator==(const Entry&, const Entry&) = default;
};

// The entries of a manifest text, in its order. A line that does not have exactly
// four fields with a 64-character digest, or whose size is not a signed 64-bit
// decimal integer, fails with its line number (lines counted from 1, every line).
errors::Result<std::vector<Entry>> ParseManifest(std::string_view text);

// The embedded manifest, parsed on first use and kept; it not parsing is fatal.
const std::vector<Entry>& Manifest();

}  // namespace marlin::fontstore
