/*
 * Receives the plug-in's edit, restart, dirty and group calls through two C method tables and
 * keeps them in one ordered log. The table functions are static: they recover the object from the
 * face pointer, record the call and then answer. The three edit calls share one path that also
 * runs a hook, and restartComponent has a hook of its own. The mutex guards the log alone, so set
 * hooks and results before the plug-in can call from another thread.
 */
#include "host/component_handler.hpp"

#include "host/factory.hpp"

namespace marlin::testhost {

// Slots are filled by position and must follow the table type's order. beginEdit and endEdit share
// a signature, so swapping them would still compile.
const Vst3IComponentHandlerVtbl HostComponentHandler::handlerVtbl = {
    &HostComponentHandler::queryInterface, &HostComponentHandler::addRef,
    &HostComponentHandler::release,        &HostComponentHandler::beginEdit,
    &HostComponentHandler::performEdit,    &HostComponentHandler::endEdit,
    &HostComponentHandler::restartComponent,
};

const Vst3IComponentHandler2Vtbl HostComponentHandler::handler2Vtbl = {
    &HostComponentHandler::queryInterface,    &HostComponentHandler::addRef,
    &HostComponentHandler::release,           &HostComponentHandler::setDirty,
    &HostComponentHandler::requestOpenEditor, &HostComponentHandler::startGroupEdit,
    &HostComponentHandler::finishGroupEdit,
};

HostComponentHandler::HostComponentHandler(bool offerHandler2)
    : handler_{&handlerVtbl, this}, handler2_{&handler2Vtbl, this}, offerHandler2_(offerHandler2) {}

tresult HostComponentHandler::queryInterface(void* self, const char* iid, void** obj) {
  auto* h = HandlerFace::Of(self);
  // Logged before the match, so refused interfaces show up too.
  h->record({"queryInterface", 0, 0, 0, Hex(iid)});
  // FUnknown yields handler_ even when asked through handler2_, so the object has a single
  // identity pointer.
  if (vst3_iid_equal(iid, Vst3IID_FUnknown) || vst3_iid_equal(iid, Vst3IID_IComponentHandler)) {
    *obj = &h->handler_;
  } else if (h->offerHandler2_ && vst3_iid_equal(iid, Vst3IID_IComponentHandler2)) {
    *obj = &h->handler2_;
  } else {
    *obj = nullptr;
    return kVst3NoInterface;
  }
  // Counts the reference handed out without logging an addRef, since the plug-in made no such
  // call.
  h->AddRef();
  return kVst3ResultOk;
}

uint32_t HostComponentHandler::addRef(void* self) {
  auto* h = HandlerFace::Of(self);
  h->record({"addRef"});
  return h->AddRef();
}

uint32_t HostComponentHandler::release(void* self) {
  auto* h = HandlerFace::Of(self);
  // Must come before Release, which deletes the object when the count reaches 0.
  h->record({"release"});
  return h->Release();
}

tresult HostComponentHandler::beginEdit(void* self, ParamID id) { return HandlerFace::Of(self)->edit({"beginEdit", id}); }

tresult HostComponentHandler::performEdit(void* self, ParamID id, ParamValue value) {
  return HandlerFace::Of(self)->edit({"performEdit", id, value});
}

tresult HostComponentHandler::endEdit(void* self, ParamID id) { return HandlerFace::Of(self)->edit({"endEdit", id}); }

tresult HostComponentHandler::edit(HandlerCall call) {
  record(call);
  // The log's lock is already free here, so the hook may read the log or cause nested edits, which
  // are logged after this one. editResult_ is read afterwards, so a hook can still change the
  // answer.
  if (editHook_) editHook_(call);
  return editResult_;
}

tresult HostComponentHandler::restartComponent(void* self, int32_t flags) {
  auto* h = HandlerFace::Of(self);
  h->record({"restartComponent", 0, 0, flags});
  if (h->restartHook_) h->restartHook_(flags);
  return kVst3ResultOk;
}

tresult HostComponentHandler::setDirty(void* self, TBool state) {
  auto* h = HandlerFace::Of(self);
  h->record({"setDirty", 0, 0, state});
  return h->dirtyResult_;
}

tresult HostComponentHandler::requestOpenEditor(void* self, FIDString name) {
  auto* h = HandlerFace::Of(self);
  // A null name is logged as empty, because a std::string can't be built from a null pointer.
  h->record({"requestOpenEditor", 0, 0, 0, name ? name : ""});
  return kVst3ResultOk;
}

tresult HostComponentHandler::startGroupEdit(void* self) {
  HandlerFace::Of(self)->record({"startGroupEdit"});
  return kVst3ResultOk;
}

tresult HostComponentHandler::finishGroupEdit(void* self) {
  HandlerFace::Of(self)->record({"finishGroupEdit"});
  return kVst3ResultOk;
}

void HostComponentHandler::record(HandlerCall call) {
  std::lock_guard lock(mu_);
  calls_.push_back(std::move(call));
}

std::vector<HandlerCall> HostComponentHandler::Calls() const {
  std::lock_guard lock(mu_);
  return calls_;
}

std::vector<std::string> HostComponentHandler::Methods() const {
  std::vector<std::string> out;
  // Calls() returns a copy, so the loop runs without the lock.
  for (const auto& c : Calls()) out.push_back(c.method);
  return out;
}

std::vector<HandlerCall> HostComponentHandler::Notifications() const {
  std::vector<HandlerCall> out;
  for (auto& c : Calls()) {
    if (c.method != "addRef" && c.method != "release" && c.method != "queryInterface") out.push_back(c);
  }
  return out;
}

void HostComponentHandler::ClearLog() {
  std::lock_guard lock(mu_);
  calls_.clear();
}

}  // namespace marlin::testhost

