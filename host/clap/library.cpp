/*
 * Opens a plug-in library with dlopen, finds its entry table and reaches init, deinit and the
 * factory through it. inits_ counts the inits that succeeded, which the destructor pays back
 * before closing. Descriptors come out as copies, so they stay valid once the library is closed.
 */
#include "host/clap/library.hpp"

#include <dlfcn.h>

#include <stdexcept>
#include <utility>

namespace marlin::testhost::clap {

namespace {

std::string dlfailure(const std::string& what) {
  const char* why = dlerror();
  return what + ": " + (why ? why : "unknown dl error");
}

std::string text(const char* s) { return s ? s : ""; }

}  // namespace

Library::Library(std::string path) : path_(std::move(path)) {
  lib_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib_) throw std::runtime_error(dlfailure("dlopen " + path_));
  entry_ = static_cast<const clap_plugin_entry_t*>(dlsym(lib_, CLAP_ENTRY_SYMBOL));
  if (!entry_) {
    // Built before dlclose, which may replace the pending dlerror text. The destructor does not
    // run when a constructor throws, so the handle is closed here.
    std::string err = dlfailure(std::string(CLAP_ENTRY_SYMBOL) + " in " + path_);
    dlclose(lib_);
    throw std::runtime_error(err);
  }
}

Library::~Library() {
  while (inits_ > 0) Deinit();
  dlclose(lib_);
}

bool Library::Init() {
  if (!entry_->init || !entry_->init(path_.c_str())) return false;
  inits_++;
  return true;
}

// The count drops even when the table has no deinit, so the destructor's loop ends, and it does
// not go below zero.
void Library::Deinit() {
  if (entry_->deinit) entry_->deinit();
  if (inits_ > 0) inits_--;
}

const void* Library::GetFactory(const char* id) const {
  return entry_->get_factory ? entry_->get_factory(id) : nullptr;
}

const clap_plugin_factory_t* Library::Factory() const {
  return static_cast<const clap_plugin_factory_t*>(GetFactory(CLAP_PLUGIN_FACTORY_ID));
}

std::vector<Descriptor> Library::Descriptors() const {
  std::vector<Descriptor> out;
  const clap_plugin_factory_t* f = Factory();
  if (!f || !f->get_plugin_count || !f->get_plugin_descriptor) return out;
  uint32_t n = f->get_plugin_count(f);
  for (uint32_t i = 0; i < n; i++) {
    const clap_plugin_descriptor_t* d = f->get_plugin_descriptor(f, i);
    if (!d) break;
    out.push_back(CopyDescriptor(*d));
  }
  return out;
}

void* Library::Symbol(const char* name) const { return dlsym(lib_, name); }

Descriptor CopyDescriptor(const clap_plugin_descriptor_t& d) {
  Descriptor out{d.clap_version,  text(d.id),          text(d.name),    text(d.vendor),
                 text(d.url),     text(d.manual_url),  text(d.support_url), text(d.version),
                 text(d.description), {}};
  // features is an array ended by a null pointer; a null array gives an empty list.
  for (const char* const* f = d.features; f && *f; f++) out.features.emplace_back(*f);
  return out;
}

}  // namespace marlin::testhost::clap
