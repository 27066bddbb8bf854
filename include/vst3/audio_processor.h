/* IAudioProcessor, IProcessContextRequirements and the records of one process
 * call: setup, bus buffers, transport context and the process data itself. */
#ifndef QUIVERLINE_VST3_AUDIO_PROCESSOR_H
#define QUIVERLINE_VST3_AUDIO_PROCESSOR_H

#include "vst3/events.h"
#include "vst3/funknown.h"
#include "vst3/parameter_changes.h"
#include "vst3/speakers.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Being static, these ids exist once per source file that includes the header, so compare them by
   their 16 bytes and not by address. */
static const char Vst3IID_IAudioProcessor[16] VST3_UNUSED = VST3_IID(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
static const char Vst3IID_IProcessContextRequirements[16] VST3_UNUSED =
    VST3_IID(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);

/* SymbolicSampleSizes */
enum { kVst3Sample32 = 0, kVst3Sample64 = 1 };
/* ProcessModes */
enum { kVst3Realtime = 0, kVst3Prefetch = 1, kVst3Offline = 2 };

/* getTailSamples answers; kVst3InfiniteTail does not fit an int enum. */
enum { kVst3NoTail = 0 };
/* Compare the unsigned answer of getTailSamples with this; held in an int32_t it would read as -1. */
#define kVst3InfiniteTail ((uint32_t)0xFFFFFFFFu)

/* ProcessContext.state: which fields are valid, plus the transport state. */
enum {
  /* Bits 1 to 3 report the transport itself; the bits from 8 up each vouch for fields of
     ProcessContext. They combine, so test them with &: playing with a valid tempo is 0x2 | 0x400 =
     0x402. */
  kVst3Playing = 1 << 1,
  kVst3CycleActive = 1 << 2,
  kVst3Recording = 1 << 3,
  kVst3SystemTimeValid = 1 << 8,
  kVst3ProjectTimeMusicValid = 1 << 9,
  kVst3TempoValid = 1 << 10,
  kVst3BarPositionValid = 1 << 11,
  kVst3CycleValid = 1 << 12,
  kVst3TimeSigValid = 1 << 13,
  kVst3SmpteValid = 1 << 14,
  kVst3ClockValid = 1 << 15,
  /* Bit 16 is skipped, so this is 0x20000 and not the next value after kVst3ClockValid. */
  kVst3ContTimeValid = 1 << 17,
  kVst3ChordValid = 1 << 18
};
/* FrameRate.flags */
enum { kVst3PullDownRate = 1, kVst3DropRate = 2 };
/* Chord.chordMask */
enum { kVst3ChordMask = 0x0FFF, kVst3ReservedMask = 0xF000 };
/* IProcessContextRequirements::getProcessContextRequirements bits */
enum {
  /* These bits are numbered apart from ProcessContext.state and must not be mixed with it: 0x400
     asks for the transport state here but means a valid tempo there. Combine them with |, so tempo
     plus transport state is 0x40 | 0x400 = 0x440. */
  kVst3NeedSystemTime = 0x1,
  kVst3NeedContinousTimeSamples = 0x2,
  kVst3NeedProjectTimeMusic = 0x4,
  kVst3NeedBarPositionMusic = 0x8,
  kVst3NeedCycleMusic = 0x10,
  kVst3NeedSamplesToNextClock = 0x20,
  kVst3NeedTempo = 0x40,
  kVst3NeedTimeSignature = 0x80,
  kVst3NeedChord = 0x100,
  kVst3NeedFrameRate = 0x200,
  kVst3NeedTransportState = 0x400
};

/* The three 32-bit fields end at byte 12; four bytes of padding follow, which puts sampleRate at
   16 and the size at 24. */
typedef struct Vst3ProcessSetup {
  int32_t processMode;
  int32_t symbolicSampleSize;
  int32_t maxSamplesPerBlock;
  SampleRate sampleRate;
} Vst3ProcessSetup;

typedef struct Vst3AudioBusBuffers {
  int32_t numChannels;
  /* In a stereo bus, 0x1 marks only the first channel silent and 0x3 both. The 64 bits reach
     channels 0 to 63. */
  uint64_t silenceFlags; /* bit n set: channel n is silent */
  union { /* numChannels channel pointers; which member depends on the sample size */
    /* Both members share one slot, so nothing in the bus itself tells which is meant; the
       symbolicSampleSize of the process data decides. */
    Sample32** channelBuffers32;
    Sample64** channelBuffers64;
  };
} Vst3AudioBusBuffers;

typedef struct Vst3Chord {
  uint8_t keyNote;
  uint8_t rootNote;
  /* Signed, so a set bit 15 makes the value negative when widened to int. Apply kVst3ChordMask
     before comparing: only the low 12 bits remain. */
  int16_t chordMask;
} Vst3Chord;

typedef struct Vst3FrameRate {
  uint32_t framesPerSecond;
  uint32_t flags;
} Vst3FrameRate;

typedef struct Vst3ProcessContext {
  /* Check the matching bit before reading an optional field. One bit can cover several:
     kVst3CycleValid goes with both cycle ends and kVst3TimeSigValid with both time signature
     numbers. sampleRate and projectTimeSamples have no bit of their own. */
  uint32_t state;
  double sampleRate;
  TSamples projectTimeSamples;
  int64_t systemTime; /* nanoseconds */
  TSamples continousTimeSamples; /* sic: the published field name */
  TQuarterNotes projectTimeMusic;
  TQuarterNotes barPositionMusic;
  TQuarterNotes cycleStartMusic;
  TQuarterNotes cycleEndMusic;
  double tempo; /* beats per minute */
  int32_t timeSigNumerator;
  int32_t timeSigDenominator;
  Vst3Chord chord;
  int32_t smpteOffsetSubframes;
  Vst3FrameRate frameRate;
  int32_t samplesToNextClock;
} Vst3ProcessContext;

/* outputParameterChanges, both event lists and processContext are optional:
 * test every pointer for NULL before use. */
typedef struct Vst3ProcessData {
  int32_t processMode;
  /* Selects the union member to read in the buses below: channelBuffers32 for kVst3Sample32,
     channelBuffers64 for kVst3Sample64. */
  int32_t symbolicSampleSize;
  /* Samples per channel in this call, at most the maxSamplesPerBlock given in the setup. */
  int32_t numSamples;
  int32_t numInputs;
  int32_t numOutputs;
  /* An array of numInputs bus records, each with its own channel count; outputs is the same with
     numOutputs. */
  Vst3AudioBusBuffers* inputs;
  Vst3AudioBusBuffers* outputs;
  Vst3IParameterChanges* inputParameterChanges;
  Vst3IParameterChanges* outputParameterChanges;
  Vst3IEventList* inputEvents;
  Vst3IEventList* outputEvents;
  Vst3ProcessContext* processContext;
} Vst3ProcessData;

/* Host and plug-in are built separately and pass these records by address, so both must agree on
   each offset. The checks stop the build if an edit, a packing option or a different type size
   moves a checked field. */
VST3_STATIC_ASSERT(sizeof(Vst3ProcessSetup) == 24, "ProcessSetup size");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessSetup, symbolicSampleSize) == 4, "ProcessSetup.symbolicSampleSize");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessSetup, maxSamplesPerBlock) == 8, "ProcessSetup.maxSamplesPerBlock");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessSetup, sampleRate) == 16, "ProcessSetup.sampleRate");

VST3_STATIC_ASSERT(sizeof(Vst3AudioBusBuffers) == 24, "AudioBusBuffers size");
VST3_STATIC_ASSERT(offsetof(Vst3AudioBusBuffers, silenceFlags) == 8, "AudioBusBuffers.silenceFlags");
/* The equal offsets here and on the next check confirm that the two pointer types overlay each
   other. */
VST3_STATIC_ASSERT(offsetof(Vst3AudioBusBuffers, channelBuffers32) == 16, "AudioBusBuffers.channelBuffers32");
VST3_STATIC_ASSERT(offsetof(Vst3AudioBusBuffers, channelBuffers64) == 16, "AudioBusBuffers.channelBuffers64");

VST3_STATIC_ASSERT(sizeof(Vst3Chord) == 4, "Chord size");
VST3_STATIC_ASSERT(offsetof(Vst3Chord, chordMask) == 2, "Chord.chordMask");
VST3_STATIC_ASSERT(sizeof(Vst3FrameRate) == 8, "FrameRate size");
VST3_STATIC_ASSERT(offsetof(Vst3FrameRate, flags) == 4, "FrameRate.flags");

/* state is followed by 4 bytes of padding before the first double. samplesToNextClock ends at 108,
   and 4 more bytes round the size up to 112, a multiple of 8. */
VST3_STATIC_ASSERT(sizeof(Vst3ProcessContext) == 112, "ProcessContext size");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessContext, sampleRate) == 8, "ProcessContext.sampleRate");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessContext, projectTimeSamples) == 16, "ProcessContext.projectTimeSamples");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessContext, systemTime) == 24, "ProcessContext.systemTime");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessContext, continousTimeSamples) == 32, "ProcessContext.continousTimeSamples");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessContext, projectTimeMusic) == 40, "ProcessContext.projectTimeMusic");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessContext, barPositionMusic) == 48, "ProcessContext.barPositionMusic");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessContext, cycleStartMusic) == 56, "ProcessContext.cycleStartMusic");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessContext, cycleEndMusic) == 64, "ProcessContext.cycleEndMusic");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessContext, tempo) == 72, "ProcessContext.tempo");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessContext, timeSigNumerator) == 80, "ProcessContext.timeSigNumerator");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessContext, timeSigDenominator) == 84, "ProcessContext.timeSigDenominator");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessContext, chord) == 88, "ProcessContext.chord");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessContext, smpteOffsetSubframes) == 92, "ProcessContext.smpteOffsetSubframes");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessContext, frameRate) == 96, "ProcessContext.frameRate");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessContext, samplesToNextClock) == 104, "ProcessContext.samplesToNextClock");

/* Five 32-bit fields take 20 bytes, padding brings that to 24, and seven 8-byte pointers end at
   80. With 4-byte pointers the check fails, so the header builds only for 64-bit targets. */
VST3_STATIC_ASSERT(sizeof(Vst3ProcessData) == 80, "ProcessData size");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessData, numSamples) == 8, "ProcessData.numSamples");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessData, numInputs) == 12, "ProcessData.numInputs");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessData, numOutputs) == 16, "ProcessData.numOutputs");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessData, inputs) == 24, "ProcessData.inputs");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessData, outputs) == 32, "ProcessData.outputs");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessData, inputParameterChanges) == 40, "ProcessData.inputParameterChanges");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessData, outputParameterChanges) == 48, "ProcessData.outputParameterChanges");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessData, inputEvents) == 56, "ProcessData.inputEvents");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessData, outputEvents) == 64, "ProcessData.outputEvents");
VST3_STATIC_ASSERT(offsetof(Vst3ProcessData, processContext) == 72, "ProcessData.processContext");

/* IAudioProcessor extends FUnknown directly: its own methods start at slot 3. */
typedef struct Vst3IAudioProcessorVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ tresult (*setBusArrangements)(void* self, SpeakerArrangement* inputs, int32_t numIns,
                                        SpeakerArrangement* outputs, int32_t numOuts);
  /* 4 */ tresult (*getBusArrangement)(void* self, BusDirection dir, int32_t index, SpeakerArrangement* arr);
  /* 5 */ tresult (*canProcessSampleSize)(void* self, int32_t symbolicSampleSize);
  /* 6 */ uint32_t (*getLatencySamples)(void* self);
  /* 7 */ tresult (*setupProcessing)(void* self, Vst3ProcessSetup* setup);
  /* 8 */ tresult (*setProcessing)(void* self, TBool state);
  /* 9 */ tresult (*process)(void* self, Vst3ProcessData* data);
  /* 10 */ uint32_t (*getTailSamples)(void* self);
} Vst3IAudioProcessorVtbl;

typedef struct Vst3IAudioProcessor {
  /* The table pointer must stay the first member: callers reach queryInterface, addRef and release
     through it without knowing which interface they hold. */
  const Vst3IAudioProcessorVtbl* vtbl;
} Vst3IAudioProcessor;

/* A separate interface with its own id, obtained through queryInterface. It repeats the three
   FUnknown slots because C has no inheritance, so its one method lands in slot 3. */
typedef struct Vst3IProcessContextRequirementsVtbl {
  /* 0 */ tresult (*queryInterface)(void* self, const char* iid, void** obj);
  /* 1 */ uint32_t (*addRef)(void* self);
  /* 2 */ uint32_t (*release)(void* self);
  /* 3 */ uint32_t (*getProcessContextRequirements)(void* self);
} Vst3IProcessContextRequirementsVtbl;

typedef struct Vst3IProcessContextRequirements {
  const Vst3IProcessContextRequirementsVtbl* vtbl;
} Vst3IProcessContextRequirements;

/* Three FUnknown slots plus eight methods make 11. A call goes by slot position and not by name,
   so the order of the entries must stay as it is; these checks cover the table's size and the
   place of process. */
VST3_STATIC_ASSERT(sizeof(Vst3IAudioProcessorVtbl) == 11 * sizeof(void*), "IAudioProcessor has 11 slots");
VST3_STATIC_ASSERT(offsetof(Vst3IAudioProcessorVtbl, process) == 9 * sizeof(void*), "process is slot 9");
VST3_STATIC_ASSERT(sizeof(Vst3IProcessContextRequirementsVtbl) == 4 * sizeof(void*),
                   "IProcessContextRequirements has 4 slots");

#ifdef __cplusplus
}
#endif

#endif
