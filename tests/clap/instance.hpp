// The built Quiverline.clap through the CLAP test host: the library opened and
// initialised, a recording host and one instance created and initialised on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/clap/buffers.hpp"
#include "host/clap/events.hpp"
#include "host/clap/host.hpp"
#include "host/clap/library.hpp"
#include "host/clap/plugin.hpp"
#include "host/clap/streams.hpp"

namespace quiverline_clap_tests {

namespace th = marlin::testhost::clap;

inline constexpr const char* kPluginID = "com.hollowmere.quiverline";

// The plug-in's parameter IDs, as its VST3 build numbers them.
enum : clap_id { kSemitones = 0, kGranularity = 1, kStages = 2, kMix = 3, kProgram = 4 };

class ClapInstance {
 public:
  explicit ClapInstance(th::HostOffers offers = {}) : library(QUIVERLINE_CLAP_BUNDLE), host(offers) {
    EXPECT_TRUE(library.Init());
    plugin = th::Plugin::Create(library.Factory(), host, kPluginID);
    EXPECT_TRUE(plugin);
    if (plugin) {
      EXPECT_TRUE(plugin->Init());
    }
  }

  // params.get_value, or NaN when it fails.
  double Value(clap_id id) const {
    double v = 0;
    if (!plugin->Params()->get_value(plugin->Raw(), id, &v)) return std::numeric_limits<double>::quiet_NaN();
    return v;
  }

  // text_to_value, or NaN when the plug-in refuses the text.
  double Parse(clap_id id, const char* text) const {
    double v = 0;
    if (!plugin->Params()->text_to_value(plugin->Raw(), id, text, &v)) return std::numeric_limits<double>::quiet_NaN();
    return v;
  }

  std::vector<uint8_t> Save() {
    th::OutStream out;
    EXPECT_TRUE(plugin->Save(out));
    return out.Bytes();
  }

  // Destroyed before the library, as a host does.
  th::Library library;
  th::Host host;
  std::unique_ptr<th::Plugin> plugin;

  ~ClapInstance() { plugin.reset(); }
};

}  // namespace quiverline_clap_tests
