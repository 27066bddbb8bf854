// The bundle's data files (manifest.ttl, the plug-in's .ttl and its presets), written
// at build time from what the product reports, so that they cannot drift from it: each
// control port's name, range, default, unit, steps and option names from the parameter
// its ID names, and one preset per factory program with the values that applying the
// program to a fresh processor sets. What no processor tells (port symbols, LV2 units,
// the plug-in's class) comes with the description here, kept beside the product's
// PluginDescription.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lv2/plugin.hpp"
#include "pkg/errors/errors.hpp"
#include "pkg/framework/param/parameter.hpp"
#include "pkg/framework/plugin/info.hpp"
#include "pkg/framework/plugin/processor.hpp"

namespace marlin::lv2 {

struct AudioPortText {
  const char* Symbol;
  const char* Name;
};

// The adapter's stereo input and output (lv2/plugin.hpp), in port order.
inline constexpr std::array<AudioPortText, kFirstControlPort> kAudioPorts = {{
    {"in_l", "In L"},
    {"in_r", "In R"},
    {"out_l", "Out L"},
    {"out_r", "Out R"},
}};

struct ControlPortText {
  const char* Symbol = nullptr;
  // The URI of the port's LV2 unit where the parameter names none; null: the
  // parameter's own unit, if it has one.
  const char* Unit = nullptr;
};

struct OutputPortText {
  const char* Symbol = nullptr;
  const char* Comment = nullptr;
  const char* Unit = nullptr;  // the URI of an LV2 unit, or null
  bool NotOnGUI = false;
  // The value the port carries, as a parameter-shaped cell of the processor: the
  // port takes its name, range and default.
  std::function<const framework::param::Parameter&(const framework::plugin::Processor&)> Value;
};

struct BundleDescription {
  const PluginDescription* Plugin = nullptr;
  // The name, the maker (the bundle's maintainer) and the version "major.minor.patch".
  framework::plugin::Info Info;
  const char* Class = nullptr;  // the URI of the plug-in's LV2 class
  const char* Comment = nullptr;
  const char* UIURI = nullptr;  // null: the bundle has no UI
  // One per Plugin->ControlPorts and Plugin->OutputPorts, in the same order.
  std::vector<ControlPortText> ControlPorts;
  std::vector<OutputPortText> OutputPorts;
};

// The bundle's file names: the libraries the manifest points at and the two data files
// beside manifest.ttl.
struct BundleFiles {
  std::string Binary;
  std::string UIBinary;  // unused without a UI
  std::string PluginData;
  std::string Presets;
};

// The URI of the preset of the factory program with this name: the plug-in's URI,
// "#preset-" and the name in lower case, each run of other characters than letters
// and digits made one "-". Hosts keep preset URIs in their sessions.
std::string PresetURI(const char* pluginURI, const std::string& programName);

// Writes manifest.ttl and the two data files into dir, made if missing. Nothing is
// written when the description cannot be expressed (a bad symbol, a unit without an
// LV2 name, a stepped parameter off the integers, a processor that cannot be made).
errors::Error WriteBundleData(const BundleDescription& description, const BundleFiles& files,
                              const std::filesystem::path& dir);

}  // namespace marlin::lv2
