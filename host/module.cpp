/*
 * Opens a bundle's library and resolves its three exports on construction, leaving the ModuleEntry
 * and ModuleExit calls to the owner.
 */
#include "host/module.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

namespace marlin::testhost {

std::string BundleBinary(const std::string& bundleDir) {
  std::filesystem::path bundle(bundleDir);
  // For "/x/Foo.vst3/" the filename is empty; the parent is "/x/Foo.vst3", whose stem Foo names
  // the library.
  if (!bundle.has_filename()) bundle = bundle.parent_path();  // a trailing slash
  return (bundle / "Contents" / kBundleArchitecture / bundle.stem()).string() + ".so";
}

namespace {

std::string dlfailure(const std::string& what) {
  const char* why = dlerror();
  return what + ": " + (why ? why : "unknown dl error");
}

}  // namespace

Module::Module(const std::string& bundleDir) : path_(BundleBinary(bundleDir)) {
  lib_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib_) throw std::runtime_error(dlfailure("dlopen " + path_));
  getFactory_ = reinterpret_cast<GetFactoryFn>(dlsym(lib_, "GetPluginFactory"));
  entry_ = reinterpret_cast<EntryFn>(dlsym(lib_, "ModuleEntry"));
  exit_ = reinterpret_cast<ExitFn>(dlsym(lib_, "ModuleExit"));
  if (!getFactory_ || !entry_ || !exit_) {
    // The text is taken before dlclose, which may change what dlerror reports. A throwing
    // constructor skips the destructor, so the library is closed here.
    std::string err = dlfailure("entry points of " + path_);
    dlclose(lib_);
    throw std::runtime_error(err);
  }
}

// References to plug-in objects must be released before this, since their code may be unmapped.
Module::~Module() { dlclose(lib_); }

Vst3IPluginFactory* Module::GetPluginFactory() const { return static_cast<Vst3IPluginFactory*>(getFactory_()); }

bool Module::ModuleEntry() const { return entry_(lib_) != 0; }

bool Module::ModuleExit() const { return exit_() != 0; }

void* Module::Symbol(const char* name) const { return dlsym(lib_, name); }

}  // namespace marlin::testhost
