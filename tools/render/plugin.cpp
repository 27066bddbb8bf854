/*
 * Loads a VST3 bundle, creates one instance of its first audio effect class and drives it through
 * the method tables. open acquires things in a fixed order and records in flags how far it got;
 * close undoes exactly that in reverse, both for the destructor and for a constructor that fails
 * halfway. Process belongs between Start and Stop, while the parameter lookups and conversions
 * need only a constructed object. A step the plug-in refuses ends in a Failure with kExitPlugin.
 */
#include "tools/render/plugin.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>

#include "tools/render/failure.hpp"
#include "tools/render/text.hpp"

namespace quiverline::render {

namespace {

// The size test must come first, because std::equal reads as many characters of b as a has. The
// casts keep negative char values out of tolower, where they would be undefined.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

Failure refused(const std::string& what, tresult result) {
  return Failure(kExitPlugin, "the plug-in refused " + what + " (result " + std::to_string(result) + ")");
}

}  // namespace

HostedPlugin::HostedPlugin(const std::string& bundle) {
  try {
    open(bundle);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so whatever open
    // acquired before the failure is released here.
    close();
    throw;
  }
}

HostedPlugin::~HostedPlugin() { close(); }

void HostedPlugin::open(const std::string& bundle) {
  const std::string cannot = "cannot load the bundle " + Quoted(bundle) + ": ";
  std::error_code ec;
  // With an error code this call answers false instead of throwing, so a path that cannot be
  // examined gets the same message as a missing one.
  if (!std::filesystem::is_directory(bundle, ec)) throw Failure(kExitPlugin, cannot + "no such folder");
  try {
    module_ = std::make_unique<th::Module>(bundle);
  } catch (const std::exception& e) {
    throw Failure(kExitPlugin, cannot + e.what());
  }
  // A Linux host calls ModuleEntry after loading the library and ModuleExit before
  // unloading it.
  if (!module_->ModuleEntry()) throw Failure(kExitPlugin, cannot + "its ModuleEntry answered false");
  // Set only after ModuleEntry succeeded, so that close calls ModuleExit only as its counterpart.
  entered_ = true;
  factory_ = std::make_unique<th::Factory>(*module_);
  if (!*factory_) throw Failure(kExitPlugin, cannot + "GetPluginFactory returned no factory");

  std::optional<th::ClassID> cid;
  // The loop ends at the first class of the audio category; classes that give no information or
  // belong to another category are passed over.
  for (int32_t i = 0, n = factory_->CountClasses(); i < n && !cid; ++i) {
    auto info = factory_->ClassInfo(i);
    if (!info || th::FieldText(info->category, sizeof info->category) != VST3_CATEGORY_AUDIO_MODULE) continue;
    cid = th::ClassIDOf(*info);
    className_ = th::FieldText(info->name, sizeof info->name);
  }
  if (!cid) throw Failure(kExitPlugin, cannot + "it offers no audio effect class");
  instance_ = th::CreateInstance(*factory_, *cid);
  if (!instance_)
    throw Failure(kExitPlugin, cannot + "no instance with a processor and a controller of " + Quoted(className_));
  Vst3IComponent* c = instance_.component.get();
  if (tresult r = c->vtbl->initialize(c, nullptr); r != kVst3ResultOk) throw refused("to initialize", r);
  // From here on close owes the component a terminate call; after a refused initialize it makes
  // none.
  initialized_ = true;

  parameters_ = th::DescribeParameters(instance_.controller.get());
  // programParameter_ points into parameters_, so that vector must not change once this loop has
  // run.
  for (const auto& p : parameters_) {
    if (p.IsProgramChange()) {
      programParameter_ = &p;
      break;
    }
  }
  auto units = instance_.component.Query<Vst3IUnitInfo>(Vst3IID_IUnitInfo);
  if (programParameter_ && units) {
    // Only the list attached to the program parameter's own unit is kept. Without unit information
    // or a matching list, programs_ stays empty although the parameter exists.
    auto listID = th::UnitProgramList(units.get(), programParameter_->unitId);
    for (auto& list : th::DescribeProgramLists(units.get())) {
      if (listID && list.id == *listID) programs_ = std::move(list.programs);
    }
  }
}

// The order matters: the instance's code lives in the loaded library, so the instance and factory
// go before ModuleExit, and the module goes last. Clearing each flag makes a repeated call skip
// what is already undone.
void HostedPlugin::close() {
  Stop();
  if (initialized_) instance_.component->vtbl->terminate(instance_.component.get());
  initialized_ = false;
  instance_ = {};
  factory_.reset();
  if (entered_) module_->ModuleExit();
  entered_ = false;
  module_.reset();
}

const th::ParameterDescription* HostedPlugin::FindParameter(std::string_view name) const {
  // Three separate passes give titles precedence over short titles, and those over IDs: "7" finds
  // a parameter titled "7" before the one whose ID is 7. The pointer returned refers to an element
  // of parameters_ and lives no longer than this object.
  for (const auto& p : parameters_) {
    if (sameIgnoringCase(p.title, name)) return &p;
  }
  for (const auto& p : parameters_) {
    if (sameIgnoringCase(p.shortTitle, name)) return &p;
  }
  for (const auto& p : parameters_) {
    // The ID is compared as decimal text, so "007" does not find ID 7.
    if (std::to_string(p.id) == name) return &p;
  }
  return nullptr;
}

double HostedPlugin::ToPlain(const th::ParameterDescription& p, double normalized) const {
  Vst3IEditController* ec = instance_.controller.get();
  return ec->vtbl->normalizedParamToPlain(ec, p.id, normalized);
}

double HostedPlugin::ToNormalized(const th::ParameterDescription& p, double plain) const {
  Vst3IEditController* ec = instance_.controller.get();
  return ec->vtbl->plainParamToNormalized(ec, p.id, plain);
}

void HostedPlugin::Start(double sampleRate, int32_t maxBlock) {
  Vst3IComponent* c = instance_.component.get();
  Vst3IAudioProcessor* ap = instance_.processor.get();
  if (c->vtbl->getBusCount(c, kVst3Audio, kVst3Input) < 1 || c->vtbl->getBusCount(c, kVst3Audio, kVst3Output) < 1) {
    throw Failure(kExitPlugin, "the plug-in has no audio input or no audio output");
  }
  // Hosts offer stereo; a plug-in that keeps its own arrangement is fine as long as
  // that is stereo too.
  SpeakerArrangement in = kVst3ArrStereo, out = kVst3ArrStereo;
  if (ap->vtbl->setBusArrangements(ap, &in, 1, &out, 1) != kVst3ResultOk) {
    // Starting from 0 means that a bus whose arrangement the plug-in does not fill in fails the
    // stereo test below.
    SpeakerArrangement haveIn = 0, haveOut = 0;
    ap->vtbl->getBusArrangement(ap, kVst3Input, 0, &haveIn);
    ap->vtbl->getBusArrangement(ap, kVst3Output, 0, &haveOut);
    if (haveIn != kVst3ArrStereo || haveOut != kVst3ArrStereo) {
      throw Failure(kExitPlugin, "the plug-in does not process stereo");
    }
  }
  c->vtbl->activateBus(c, kVst3Audio, kVst3Input, 0, 1);
  c->vtbl->activateBus(c, kVst3Audio, kVst3Output, 0, 1);
  if (tresult r = ap->vtbl->canProcessSampleSize(ap, kVst3Sample32); r != kVst3ResultOk) {
    throw refused("32-bit samples", r);
  }
  // VST3 accepts a new setup only while the component is inactive, so this precedes setActive.
  // maxBlock becomes the upper limit for the frames of each later process call.
  Vst3ProcessSetup setup = th::MakeProcessSetup(sampleRate, maxBlock, kVst3Offline);
  if (tresult r = ap->vtbl->setupProcessing(ap, &setup); r != kVst3ResultOk) {
    throw refused("to process at " + Number(sampleRate) + " Hz in blocks of " + std::to_string(maxBlock), r);
  }
  if (tresult r = c->vtbl->setActive(c, 1); r != kVst3ResultOk) throw refused("to become active", r);
  // Set before setProcessing is tried, so that a refusal there still leaves Stop to deactivate the
  // component.
  active_ = true;
  // setProcessing is optional for a plug-in: kNotImplemented means it needs no call.
  tresult r = ap->vtbl->setProcessing(ap, 1);
  if (r != kVst3ResultOk && r != kVst3NotImplemented) throw refused("to start processing", r);
  processing_ = true;
}

void HostedPlugin::Process(Vst3ProcessData* data) {
  Vst3IAudioProcessor* ap = instance_.processor.get();
  if (tresult r = ap->vtbl->process(ap, data); r != kVst3ResultOk) throw refused("a process call", r);
}

// Undoes Start in reverse: processing ends before the component becomes inactive. The flags allow
// a call at any time, including before Start, after a Start that threw halfway, or twice in a row.
void HostedPlugin::Stop() {
  if (processing_) instance_.processor->vtbl->setProcessing(instance_.processor.get(), 0);
  processing_ = false;
  if (active_) instance_.component->vtbl->setActive(instance_.component.get(), 0);
  active_ = false;
}

}  // namespace quiverline::render
