// The host's IParameterChanges with one IParamValueQueue per parameter. Tests fill
// the queues with Add in exactly the order they want the plug-in to read; the
// plug-in's own addParameterData/addPoint (output changes) append the same way.
// The queues live inside the changes object and share its reference count.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "host/host_object.hpp"
#include "vst3/vst3.h"

namespace marlin::testhost {

class HostParameterChanges;

struct ParamPoint {
  int32_t sampleOffset = 0;
  double value = 0;
};

class HostParamValueQueue {
 public:
  HostParamValueQueue(HostParameterChanges* owner, ParamID id);

  Vst3IParamValueQueue* Queue() { return reinterpret_cast<Vst3IParamValueQueue*>(&face_); }
  ParamID ID() const { return id_; }
  const std::vector<ParamPoint>& Points() const { return points_; }
  // Appends a point as given, unsorted; returns its index.
  int32_t Add(int32_t sampleOffset, double value);

 private:
  static const Vst3IParamValueQueueVtbl vtbl;

  static tresult queryInterface(void* self, const char* iid, void** obj);
  static uint32_t addRef(void* self);
  static uint32_t release(void* self);
  static ParamID getParameterId(void* self);
  static int32_t getPointCount(void* self);
  static tresult getPoint(void* self, int32_t index, int32_t* sampleOffset, ParamValue* value);
  static tresult addPoint(void* self, int32_t sampleOffset, ParamValue value, int32_t* index);

  Face<HostParamValueQueue> face_{&vtbl, this};
  HostParameterChanges* owner_;
  ParamID id_;
  std::vector<ParamPoint> points_;
};

class HostParameterChanges : public HostObject {
 public:
  Vst3IParameterChanges* Changes() { return reinterpret_cast<Vst3IParameterChanges*>(&face_); }

  // The queue for the parameter, created at the end of the list on first use.
  HostParamValueQueue& QueueFor(ParamID id);
  // Adds one point to the parameter's queue.
  void Add(ParamID id, int32_t sampleOffset, double value) { QueueFor(id).Add(sampleOffset, value); }

  int32_t Count() const { return static_cast<int32_t>(queues_.size()); }
  // The queue at index, or null.
  const HostParamValueQueue* At(int32_t index) const;
  // The queue of a parameter, or null when there is none.
  const HostParamValueQueue* Find(ParamID id) const;
  void Clear() { queues_.clear(); }

 private:
  friend class HostParamValueQueue;
  static const Vst3IParameterChangesVtbl vtbl;

  static tresult queryInterface(void* self, const char* iid, void** obj);
  static uint32_t addRef(void* self);
  static uint32_t release(void* self);
  static int32_t getParameterCount(void* self);
  static Vst3IParamValueQueue* getParameterData(void* self, int32_t index);
  static Vst3IParamValueQueue* addParameterData(void* self, const ParamID* id, int32_t* index);

  Face<HostParameterChanges> face_{&vtbl, this};
  // Queues keep their addresses while more are added: the plug-in holds them.
  std::vector<std::unique_ptr<HostParamValueQueue>> queues_;
};

}  // namespace marlin::testhost
