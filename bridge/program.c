/* The unit-information face: one root unit holding the instance's factory
 * program list. */
#include <string.h>

#include "bridge/component.h"

/* Presents the instance's programs as one list attached to one unit. List details, counts and
   names are fetched from the core on each call with the handle stored in the face, and nothing is
   cached here. Queries and reference counts go to the owning record, so the face lives as long as
   the component. Requests for attributes, pitch names, bus lookup and program data get fixed
   refusals. initProgramInfo must fill in the face before these methods run. */
#define PROGRAMS ((ProgramInfoInterface*)self)

static tresult programs_query(void* self, const char* iid, void** obj) {
  return component_queryInterface(PROGRAMS->owner, iid, obj);
}
static uint32_t programs_add_ref(void* self) { return component_addRef(PROGRAMS->owner); }
static uint32_t programs_release(void* self) { return component_release(PROGRAMS->owner); }

static int32_t programs_unit_count(void* self) {
  (void)self;
  return 1;
}

static tresult programs_unit_info(void* self, int32_t unitIndex, Vst3UnitInfo* info) {
  /* Follows from the unit count of 1: index 0 is valid, while 1 or -1 is refused. */
  if (unitIndex != 0 || info == NULL) return kVst3InvalidArgument;
  Vst3ProgramListInfo list;
  /* Clears the list so that a field the core leaves unset reads as zero, not as stack contents. */
  memset(&list, 0, sizeof list);
  tresult r = CoreFactoryProgramListInfo(PROGRAMS->componentID, &list);
  /* Returns before info is touched, so a failure leaves the caller's structure as it was. */
  if (r != kVst3ResultOk) return r;
  memset(info, 0, sizeof *info);
  info->id = kVst3RootUnitId;
  info->parentUnitId = kVst3NoParentUnitId;
  /* The unit borrows the list's name. The size is that of the destination, so list.name must be at
     least as large. */
  memcpy(info->name, list.name, sizeof info->name);
  /* Ties the root unit to its list; the host can pass this id back to programs_name. */
  info->programListId = list.id;
  return kVst3ResultOk;
}

static int32_t programs_list_count(void* self) { return CoreFactoryProgramListCount(PROGRAMS->componentID); }

static tresult programs_list_info(void* self, int32_t listIndex, Vst3ProgramListInfo* info) {
  if (listIndex != 0 || info == NULL) return kVst3InvalidArgument;
  return CoreFactoryProgramListInfo(PROGRAMS->componentID, info);
}

static tresult programs_name(void* self, ProgramListID listId, int32_t programIndex, char16* name) {
  /* Only the buffer is checked here; the list id and program index go to the core as given. */
  if (name == NULL) return kVst3InvalidArgument;
  return CoreFactoryProgramName(PROGRAMS->componentID, listId, programIndex, name);
}

static tresult programs_attribute(void* self, ProgramListID listId, int32_t programIndex, FIDString attributeId,
                                  char16* attributeValue) {
  (void)self, (void)listId, (void)programIndex, (void)attributeId, (void)attributeValue;
  /* attributeValue is not written, so the caller must go by the result. */
  return kVst3ResultFalse;
}

static tresult programs_has_pitch_names(void* self, ProgramListID listId, int32_t programIndex) {
  (void)self, (void)listId, (void)programIndex;
  return kVst3ResultFalse;
}

static tresult programs_pitch_name(void* self, ProgramListID listId, int32_t programIndex, int16_t midiPitch,
                                   char16* name) {
  (void)self, (void)listId, (void)programIndex, (void)midiPitch, (void)name;
  return kVst3ResultFalse;
}

static UnitID programs_selected_unit(void* self) {
  (void)self;
  return kVst3RootUnitId;
}

static tresult programs_select_unit(void* self, UnitID unitId) {
  (void)self;
  /* Nothing is stored: the root unit is already the selected one, and another id is refused. */
  return unitId == kVst3RootUnitId ? kVst3ResultOk : kVst3InvalidArgument;
}

static tresult programs_unit_by_bus(void* self, MediaType type, BusDirection dir, int32_t busIndex, int32_t channel,
                                    UnitID* unitId) {
  (void)self, (void)type, (void)dir, (void)busIndex, (void)channel, (void)unitId;
  return kVst3ResultFalse;
}

static tresult programs_set_data(void* self, int32_t listOrUnitId, int32_t programIndex, Vst3IBStream* data) {
  (void)self, (void)listOrUnitId, (void)programIndex, (void)data;
  return kVst3NotImplemented;
}

/* Positional like the other vtables, so the order has to follow Vst3IUnitInfoVtbl. */
static const Vst3IUnitInfoVtbl programs_vtable = {
    programs_query,         programs_add_ref,      programs_release,     programs_unit_count,
    programs_unit_info,     programs_list_count,   programs_list_info,   programs_name,
    programs_attribute,     programs_has_pitch_names, programs_pitch_name, programs_selected_unit,
    programs_select_unit,   programs_unit_by_bus,  programs_set_data,
};

void initProgramInfo(ProgramInfoInterface* programs, Component* owner, uintptr_t handle) {
  programs->iface = &programs_vtable;
  /* No reference is taken: one held by the record's own face would keep the count from reaching
     zero. */
  programs->owner = owner;
  programs->componentID = handle;
}
