// A loaded VST3 module: the bundle's shared library opened with dlopen, reached only
// through its three exported entry points.
#pragma once

#include <cstdint>
#include <string>

#include "vst3/vst3.h"

namespace marlin::testhost {

// The bundle's folder for this processor's code, as the VST3 bundle format names it
// (and cmake/Processor.cmake for the build's bundles).
#if defined(__x86_64__)
inline constexpr const char* kBundleArchitecture = "x86_64-linux";
#elif defined(__aarch64__)
inline constexpr const char* kBundleArchitecture = "aarch64-linux";
#else
#error "no VST3 bundle folder is defined for this processor"
#endif

// <bundle>/Contents/<kBundleArchitecture>/<name>.so for <bundle> = .../<name>.vst3.
std::string BundleBinary(const std::string& bundleDir);

class Module {
 public:
  // Loads the bundle's library and resolves the entry points; throws
  // std::runtime_error with dlerror's text when either fails.
  explicit Module(const std::string& bundleDir);
  ~Module();

  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // GetPluginFactory: the factory with one more reference, owned by the caller.
  Vst3IPluginFactory* GetPluginFactory() const;
  bool ModuleEntry() const;
  bool ModuleExit() const;

  // Any dynamic symbol of the library, or null.
  void* Symbol(const char* name) const;
  const std::string& Path() const { return path_; }

 private:
  using GetFactoryFn = void* (*)();
  // The exports return C bool; reading the byte keeps a value other than 0 or 1
  // from being undefined behaviour on this side.
  using EntryFn = uint8_t (*)(void*);
  using ExitFn = uint8_t (*)();

  std::string path_;
  void* lib_ = nullptr;
  GetFactoryFn getFactory_ = nullptr;
  EntryFn entry_ = nullptr;
  ExitFn exit_ = nullptr;
};

}  // namespace marlin::testhost
