// quiverline-render: renders audio files through the Quiverline bundle, hosted
// through its VST3 interfaces as a host does.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/render/automation.hpp"
#include "tools/render/bundle.hpp"
#include "tools/render/failure.hpp"
#include "tools/render/options.hpp"
#include "tools/render/output.hpp"
#include "tools/render/plugin.hpp"
#include "tools/render/progress.hpp"
#include "tools/render/render.hpp"
#include "tools/render/source.hpp"
#include "tools/render/text.hpp"
#include "tools/render/values.hpp"

namespace quiverline::render {
namespace {

// Kept outside run because warn is handed to ResolveAutomation as a plain function pointer, which
// cannot carry the options along.
bool quiet = false;

// Messages go to standard error, so standard output holds just the text asked for by --help,
// --version or --list.
void say(const std::string& message) { std::fprintf(stderr, "quiverline-render: %s\n", message.c_str()); }
void warn(const std::string& message) {
  if (!quiet) say("warning: " + message);
}

void list(const HostedPlugin& plugin) {
  std::printf("%s\n\nParameters (plain values):\n", plugin.ClassName().c_str());
  for (const auto& p : plugin.Parameters()) {
    std::string name = p.title + (p.shortTitle != p.title && !p.shortTitle.empty() ? " (" + p.shortTitle + ")" : "");
    // The plug-in itself converts the ends of the normalised range, 0 and 1, so the printed limits
    // are in its own units.
    std::string range = Number(plugin.ToPlain(p, 0)) + " to " + Number(plugin.ToPlain(p, 1));
    // stepCount counts the steps between values: 11 steps make 12 values.
    if (p.stepCount > 0) range += ", " + std::to_string(p.stepCount + 1) + " values";
    // The joined strings are temporaries that live until the end of this statement, so their
    // c_str() pointers hold for the whole printf call.
    std::printf("  %-4u %-24s %s%s, default %s%s\n", p.id, name.c_str(), range.c_str(),
                p.units.empty() ? "" : (" " + p.units).c_str(), Number(plugin.ToPlain(p, p.defaultNormalized)).c_str(),
                p.IsProgramChange() ? ", selects a program" : "");
  }
  if (!plugin.Programs().empty()) {
    std::printf("\nPrograms:\n");
    for (size_t i = 0; i < plugin.Programs().size(); ++i) std::printf("  %-4zu %s\n", i, plugin.Programs()[i].c_str());
  }
}

// The changes the options ask for, all on the first sample: the program first, so
// that the values given next apply on top of it.
std::vector<Change> optionChanges(const Options& o, const HostedPlugin& plugin) {
  std::vector<Change> out;
  // The conversion comes in as a callable so that it runs inside the try, where a ValueError gains
  // the option's name and becomes a usage error. The same error from an automation file ends with
  // kExitInput instead.
  auto add = [&](const char* option, const th::ParameterDescription* p, auto normalized) {
    try {
      out.push_back({0, p->id, normalized(*p)});
    } catch (const ValueError& e) {
      throw Failure(kExitUsage, std::string(option) + ": " + e.what());
    }
  };
  auto plain = [&](const char* option, const char* title, double value) {
    const th::ParameterDescription* p = plugin.FindParameter(title);
    // The titles are fixed in this program, so a missing one is the plug-in's failure and not a
    // mistake on the command line.
    if (!p) throw Failure(kExitPlugin, std::string(option) + ": the plug-in has no " + title + " parameter");
    add(option, p, [&](const th::ParameterDescription& q) { return NormalizedFromPlain(plugin, q, value); });
  };
  if (o.program) {
    const th::ParameterDescription* p = plugin.ProgramParameter();
    if (!p) throw Failure(kExitUsage, "--program: the plug-in has no programs");
    add("--program", p, [&](const th::ParameterDescription& q) { return NormalizedFromText(plugin, q, *o.program); });
  }
  if (o.semitones) plain("--semitones", "Semitones", *o.semitones);
  if (o.stages) plain("--stages", "Stages", *o.stages);
  if (o.grain) plain("--grain", "Granularity", *o.grain);
  return out;
}

// Options, bundle, input, automation and format are all dealt with before the output is opened, so
// a mistake in one of them ends the run before a temporary file exists.
int run(int argc, char** argv) {
  Options o = ParseOptions(argc - 1, argv + 1);
  if (o.help) {
    // Answered before the bundle is looked for, so the help and the version also work where no
    // plug-in is installed.
    std::fputs(HelpText(BundleSearchText()).c_str(), stdout);
    return kExitOk;
  }
  if (o.version) {
    std::fputs(VersionText().c_str(), stdout);
    return kExitOk;
  }
  quiet = o.quiet;

  HostedPlugin plugin(o.bundle ? *o.bundle : FindBundle());
  if (o.list) {
    list(plugin);
    return kExitOk;
  }
  std::vector<Change> changes = optionChanges(o, plugin);

  std::unique_ptr<Source> source;
  if (o.demo) {
    source = std::make_unique<DemoSource>();
  } else {
    source = std::make_unique<SoundFileSource>(o.input);
  }
  const int rate = static_cast<int>(source->SampleRate());
  if (o.automation) {
    auto automation =
        ResolveAutomation(ReadAutomation(*o.automation), *o.automation, plugin, rate, source->Frames(), warn);
    // Appended after the options' changes, so at sample 0 the file's changes stand later in the
    // list.
    changes.insert(changes.end(), automation.begin(), automation.end());
  }
  int format = ChooseOutputFormat(o.format, source->Format(), source->Channels(), rate);

  // Writes go to a temporary file beside the output. Until Commit renames it, an exception from
  // any later step makes the destructor delete it and leaves an existing output as it was.
  OutputFile out(o.output, format, source->Channels(), rate);
  plugin.Start(rate, o.block);
  Progress progress(!o.quiet && Progress::StderrIsTerminal(), rate, source->Frames());
  try {
    int64_t done = Render(*source, plugin, std::move(changes), o.block, out, progress);
    progress.Finish(done);
  } catch (...) {
    // Comes before the rethrow because main then prints the error to standard error, where the
    // progress bar is drawn too.
    progress.Abandon();
    throw;
  }
  // Stopped before the commit, so that an exception thrown here still keeps the output from
  // appearing.
  plugin.Stop();
  out.Commit();
  return kExitOk;
}

}  // namespace
}  // namespace quiverline::render

// Catching here also makes sure the stack is unwound: with an uncaught exception the destructors,
// and with them the removal of the temporary file, might not run. Failure has to be caught first,
// as it is itself a std::exception and would otherwise lose its exit code.
int main(int argc, char** argv) {
  using namespace quiverline::render;
  try {
    return run(argc, argv);
  } catch (const Failure& f) {
    say(f.what());
    return f.Code();
  } catch (const std::exception& e) {
    say(e.what());
    // Errors that carry no exit code of their own, such as running out of memory, end with 1.
    return kExitOutput;
  }
}
