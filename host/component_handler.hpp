// The host's IComponentHandler, optionally also IComponentHandler2, recording every
// call made on it (reference counting included) in one ordered log.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "host/host_object.hpp"
#include "vst3/vst3.h"

namespace marlin::testhost {

struct HandlerCall {
  std::string method;  // "addRef", "release", "queryInterface", "beginEdit", "performEdit", "endEdit",
                       // "restartComponent", "setDirty", "requestOpenEditor", "startGroupEdit",
                       // "finishGroupEdit"
  uint32_t id = 0;     // beginEdit, performEdit, endEdit
  double value = 0;    // performEdit
  int32_t flags = 0;   // restartComponent's flags, setDirty's state
  std::string text{};  // queryInterface: the IID as hex; requestOpenEditor: the name
};

class HostComponentHandler : public HostObject {
 public:
  explicit HostComponentHandler(bool offerHandler2 = false);

  // The face to hand to setComponentHandler.
  Vst3IComponentHandler* Handler() { return reinterpret_cast<Vst3IComponentHandler*>(&handler_); }
  Vst3IComponentHandler2* Handler2() { return reinterpret_cast<Vst3IComponentHandler2*>(&handler2_); }

  // What the edit calls and setDirty answer; kResultOk by default.
  void SetEditResult(tresult r) { editResult_ = r; }
  void SetDirtyResult(tresult r) { dirtyResult_ = r; }
  // Runs inside each beginEdit, performEdit and endEdit, after it is logged and before
  // it answers: a host that reacts to an edit within the call (re-entering the plug-in).
  void SetEditHook(std::function<void(const HandlerCall&)> hook) { editHook_ = std::move(hook); }
  // Runs inside each restartComponent, after it is logged: a host that reads the
  // plug-in's parameters again before it answers.
  void SetRestartHook(std::function<void(int32_t flags)> hook) { restartHook_ = std::move(hook); }

  std::vector<HandlerCall> Calls() const;
  // The method names of the log in order.
  std::vector<std::string> Methods() const;
  // The log without addRef, release and queryInterface.
  std::vector<HandlerCall> Notifications() const;
  void ClearLog();

 private:
  using HandlerFace = Face<HostComponentHandler>;

  static const Vst3IComponentHandlerVtbl handlerVtbl;
  static const Vst3IComponentHandler2Vtbl handler2Vtbl;

  static tresult queryInterface(void* self, const char* iid, void** obj);
  static uint32_t addRef(void* self);
  static uint32_t release(void* self);
  static tresult beginEdit(void* self, ParamID id);
  static tresult performEdit(void* self, ParamID id, ParamValue value);
  static tresult endEdit(void* self, ParamID id);
  static tresult restartComponent(void* self, int32_t flags);
  static tresult setDirty(void* self, TBool state);
  static tresult requestOpenEditor(void* self, FIDString name);
  static tresult startGroupEdit(void* self);
  static tresult finishGroupEdit(void* self);

  void record(HandlerCall call);
  tresult edit(HandlerCall call);

  HandlerFace handler_;
  HandlerFace handler2_;
  bool offerHandler2_;
  tresult editResult_ = kVst3ResultOk;
  tresult dirtyResult_ = kVst3ResultOk;
  std::function<void(const HandlerCall&)> editHook_;
  std::function<void(int32_t)> restartHook_;
  mutable std::mutex mu_;
  std::vector<HandlerCall> calls_;
};

}  // namespace marlin::testhost
