// The library's one export, and Quiverline as the CLAP adapter sees it: the product's
// class, with its editor, and the texts only a CLAP host asks for.
#include "clap/clap.h"
#include "clap/entry.hpp"
#include "plugins/pitch/quiverline/editor/editor_x11_linux.hpp"
#include "plugins/pitch/quiverline/product.hpp"

namespace marlin::clap {

const PluginDescription& Description() {
  // Never destroyed: hosts may call in from their exit handlers.
  static const auto* d = [] {
    auto cls = std::make_shared<quiverline::quiverlineClass>(quiverline::newEditor);
    static const framework::plugin::Info info = cls->GetInfo();
    return new PluginDescription{
        info.ID.c_str(),
        info.Name.c_str(),
        info.Vendor.c_str(),
        "",
        info.Version.c_str(),
        "A granular pitch shifter with four factory programs.",
        {CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_PITCH_SHIFTER, CLAP_PLUGIN_FEATURE_STEREO},
        std::move(cls),
    };
  }();
  return *d;
}

}  // namespace marlin::clap

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry = {
    CLAP_VERSION_INIT,
    marlin::clap::EntryInit,
    marlin::clap::EntryDeinit,
    marlin::clap::EntryGetFactory,
};
