/* The VST3 C interface for Linux x86-64: every declaration header in one include.
 *
 * Usable from C11 and C++. Naming:
 *   - scalar types keep their VST3 names: tresult, TBool, char16 (uint16_t in
 *     both languages), TUID, ParamID, ParamValue, SpeakerArrangement, ...
 *   - an interface's method table is Vst3<Interface>Vtbl (e.g. Vst3IComponentVtbl),
 *     with slots in order, FUnknown's three first, `void* self` as the first
 *     parameter of every method; the object a pointer to the interface points at
 *     is Vst3<Interface> (e.g. Vst3IComponent), whose only field is `vtbl`;
 *   - records are Vst3<Record> (Vst3ProcessData, Vst3AudioBusBuffers, ...), laid
 *     out naturally with no packing, with their sizes and offsets asserted;
 *   - interface IDs are Vst3IID_<Interface>, 16 bytes in Linux order; compare
 *     them with vst3_iid_equal;
 *   - integer constants are kVst3<Name> after the published kName (kVst3ResultOk,
 *     kVst3Audio, kVst3CanAutomate); where a published name exists twice it
 *     carries its group (kVst3ParamNoFlags, kVst3FactoryNoFlags) and speaker
 *     arrangements are kVst3Arr<Name> (kVst3ArrStereo). Values beyond int32
 *     (speaker bits, kVst3NoParamId, kVst3InfiniteTail) are typed macros;
 *   - string constants are VST3_ macros (VST3_PLATFORM_TYPE_X11_EMBED_WINDOW_ID).
 */
#ifndef QUIVERLINE_VST3_VST3_H
#define QUIVERLINE_VST3_VST3_H

#include "vst3/types.h"
#include "vst3/funknown.h"
#include "vst3/factory.h"
#include "vst3/stream.h"
#include "vst3/component.h"
#include "vst3/speakers.h"
#include "vst3/parameter_changes.h"
#include "vst3/events.h"
#include "vst3/audio_processor.h"
#include "vst3/plug_view.h"
#include "vst3/edit_controller.h"
#include "vst3/unit_info.h"
#include "vst3/midi_mapping.h"
#include "vst3/run_loop.h"
#include "vst3/connection_point.h"
#include "vst3/host_application.h"
#include "vst3/other_iids.h"

#endif
