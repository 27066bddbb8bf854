/*
 * Stores value points per parameter and exposes them to the plug-in through two C method tables,
 * one for the list and one for its queues. Both the test's Add and the plug-in's addParameterData
 * find or create a queue through QueueFor, and points are then appended by
 * HostParamValueQueue::Add. Reference calls on a queue go to the owning HostParameterChanges.
 * Nothing is locked, so use from two threads must not overlap.
 */
#include "host/parameter_changes.hpp"

namespace marlin::testhost {

const Vst3IParamValueQueueVtbl HostParamValueQueue::vtbl = {
    &HostParamValueQueue::queryInterface, &HostParamValueQueue::addRef,
    &HostParamValueQueue::release,        &HostParamValueQueue::getParameterId,
    &HostParamValueQueue::getPointCount,  &HostParamValueQueue::getPoint,
    &HostParamValueQueue::addPoint,
};

const Vst3IParameterChangesVtbl HostParameterChanges::vtbl = {
    &HostParameterChanges::queryInterface,    &HostParameterChanges::addRef,
    &HostParameterChanges::release,           &HostParameterChanges::getParameterCount,
    &HostParameterChanges::getParameterData,  &HostParameterChanges::addParameterData,
};

// The owner is kept as a plain pointer with no reference added. Counting it would form a cycle,
// since the owner holds the queues, and neither would be freed.
HostParamValueQueue::HostParamValueQueue(HostParameterChanges* owner, ParamID id) : owner_(owner), id_(id) {}

int32_t HostParamValueQueue::Add(int32_t sampleOffset, double value) {
  points_.push_back({sampleOffset, value});
  return static_cast<int32_t>(points_.size() - 1);
}

tresult HostParamValueQueue::queryInterface(void* self, const char* iid, void** obj) {
  auto* q = Face<HostParamValueQueue>::Of(self);
  if (vst3_iid_equal(iid, Vst3IID_FUnknown) || vst3_iid_equal(iid, Vst3IID_IParamValueQueue)) {
    *obj = &q->face_;
    // Counts the owner, so a reference to a queue keeps the whole list object alive.
    q->owner_->AddRef();
    return kVst3ResultOk;
  }
  *obj = nullptr;
  return kVst3NoInterface;
}

uint32_t HostParamValueQueue::addRef(void* self) { return Face<HostParamValueQueue>::Of(self)->owner_->AddRef(); }

// If this takes the shared count to 0, the owner is deleted and this queue with it.
uint32_t HostParamValueQueue::release(void* self) { return Face<HostParamValueQueue>::Of(self)->owner_->Release(); }

ParamID HostParamValueQueue::getParameterId(void* self) { return Face<HostParamValueQueue>::Of(self)->id_; }

int32_t HostParamValueQueue::getPointCount(void* self) {
  return static_cast<int32_t>(Face<HostParamValueQueue>::Of(self)->points_.size());
}

tresult HostParamValueQueue::getPoint(void* self, int32_t index, int32_t* sampleOffset, ParamValue* value) {
  auto* q = Face<HostParamValueQueue>::Of(self);
  // A bad index is answered before the output pointers are looked at.
  if (index < 0 || index >= static_cast<int32_t>(q->points_.size())) return kVst3ResultFalse;
  if (!sampleOffset || !value) return kVst3InvalidArgument;
  *sampleOffset = q->points_[static_cast<size_t>(index)].sampleOffset;
  *value = q->points_[static_cast<size_t>(index)].value;
  return kVst3ResultOk;
}

tresult HostParamValueQueue::addPoint(void* self, int32_t sampleOffset, ParamValue value, int32_t* index) {
  int32_t i = Face<HostParamValueQueue>::Of(self)->Add(sampleOffset, value);
  // The index pointer is optional; the first point added to an empty queue gets 0.
  if (index) *index = i;
  return kVst3ResultOk;
}

HostParamValueQueue& HostParameterChanges::QueueFor(ParamID id) {
  for (auto& q : queues_) {
    if (q->ID() == id) return *q;
  }
  // Reached just for a new ID, so an ID has one queue and the list is in order of first use.
  // Growth moves the unique_ptrs, not the queues, so references returned earlier stay valid.
  queues_.push_back(std::make_unique<HostParamValueQueue>(this, id));
  return *queues_.back();
}

const HostParamValueQueue* HostParameterChanges::At(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return queues_[static_cast<size_t>(index)].get();
}

const HostParamValueQueue* HostParameterChanges::Find(ParamID id) const {
  for (const auto& q : queues_) {
    if (q->ID() == id) return q.get();
  }
  return nullptr;
}

tresult HostParameterChanges::queryInterface(void* self, const char* iid, void** obj) {
  auto* c = Face<HostParameterChanges>::Of(self);
  if (vst3_iid_equal(iid, Vst3IID_FUnknown) || vst3_iid_equal(iid, Vst3IID_IParameterChanges)) {
    *obj = &c->face_;
    c->AddRef();
    return kVst3ResultOk;
  }
  *obj = nullptr;
  return kVst3NoInterface;
}

uint32_t HostParameterChanges::addRef(void* self) { return Face<HostParameterChanges>::Of(self)->AddRef(); }

uint32_t HostParameterChanges::release(void* self) { return Face<HostParameterChanges>::Of(self)->Release(); }

int32_t HostParameterChanges::getParameterCount(void* self) { return Face<HostParameterChanges>::Of(self)->Count(); }

Vst3IParamValueQueue* HostParameterChanges::getParameterData(void* self, int32_t index) {
  auto* c = Face<HostParameterChanges>::Of(self);
  if (index < 0 || index >= c->Count()) return nullptr;
  // The pointer is borrowed: no reference is added for the caller.
  return c->queues_[static_cast<size_t>(index)]->Queue();
}

Vst3IParamValueQueue* HostParameterChanges::addParameterData(void* self, const ParamID* id, int32_t* index) {
  auto* c = Face<HostParameterChanges>::Of(self);
  if (!id) return nullptr;
  HostParamValueQueue& q = c->QueueFor(*id);
  if (index) {
    // QueueFor gives no position, so the queue is looked up by address. With queues for IDs 7 and
    // 9, asking for 9 gives 1, while asking for 12 appends a queue and gives 2.
    for (int32_t i = 0; i < c->Count(); ++i) {
      if (c->queues_[static_cast<size_t>(i)].get() == &q) *index = i;
    }
  }
  return q.Queue();
}

}  // namespace marlin::testhost
