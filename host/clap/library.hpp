// A loaded .clap library: the shared object opened with dlopen and reached only
// through its exported clap_entry table.
#pragma once

#include <string>
#include <vector>

#include "clap/clap.h"

namespace marlin::testhost::clap {

// A descriptor's fields copied out of the library; null strings read as empty.
struct Descriptor {
  clap_version_t clapVersion{};
  std::string id;
  std::string name;
  std::string vendor;
  std::string url;
  std::string manualUrl;
  std::string supportUrl;
  std::string version;
  std::string description;
  std::vector<std::string> features;
};

class Library {
 public:
  // Opens the library and finds clap_entry; throws std::runtime_error with
  // dlerror's text when either fails. Does not call init.
  explicit Library(std::string path);
  // Calls deinit once for every init that answered true, then closes the library.
  ~Library();

  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  const clap_plugin_entry_t* Entry() const { return entry_; }
  const std::string& Path() const { return path_; }

  // entry->init with the library's path.
  bool Init();
  void Deinit();

  // entry->get_factory(id), or the plug-in factory.
  const void* GetFactory(const char* id) const;
  const clap_plugin_factory_t* Factory() const;

  // The factory's descriptors in index order, stopping at the first null one.
  std::vector<Descriptor> Descriptors() const;

  // Any dynamic symbol of the library, or null.
  void* Symbol(const char* name) const;

 private:
  std::string path_;
  void* lib_ = nullptr;
  const clap_plugin_entry_t* entry_ = nullptr;
  int inits_ = 0;
};

Descriptor CopyDescriptor(const clap_plugin_descriptor_t& d);

}  // namespace marlin::testhost::clap
