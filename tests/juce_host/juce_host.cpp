// quiverline_juce_host: drives the Quiverline bundle through JUCE 7's VST3 host,
// the hosting code that many real applications ship, headless under Xvfb.
//
//   quiverline_juce_host [--require STAGES] <path/to/Quiverline.vst3>
//
// Stages, in the order they run: scan, instantiate, buses, parameters,
// programs, process, liveprogram, state, editor. Every stage runs when what it needs passed, and
// prints one line: ok, FAIL or skipped with the reason. Only the stages named by
// --require (comma-separated, or "all"; default all) decide the exit code, so the
// test suite can demand exactly what the plug-in supports so far.
//
// Exit codes: 0 all required stages passed, 1 a required stage failed or was
// skipped, 2 bad command line.
//
// JUCE needs its application shell: a plain main() skips the X error handlers
// that JUCE installs, and the first X error under Xvfb then aborts the process.
// So the checks run from initialise() on the message thread, like a host's.

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr double kSampleRate = 48000.0;
constexpr int kBlockSize = 512;
constexpr int kChannels = 2;
constexpr double kProcessSeconds = 3.0;

// A plain enum, because the values index the name, result and requirement arrays; stageCount gives
// their size. A new stage needs its name at the same position in stageNames.
enum Stage { scan, instantiate, buses, parameters, programs, process, liveprogram, state, editor, stageCount };

// These words are both what --require accepts and what the report prints, in the order of Stage.
const std::array<const char*, stageCount> stageNames {
    "scan", "instantiate", "buses", "parameters", "programs", "process", "liveprogram", "state", "editor"
};

// Only ok satisfies a required stage or another stage's need. A skipped stage therefore counts
// against the run just as a failed one does.
enum class Outcome { notRun, ok, failed, skipped };

struct StageResult
{
    Outcome outcome = Outcome::notRun;
    juce::String detail;
};

// A stage's verdict: fail() with the first problem found, or ok() with a summary.
struct Verdict
{
    bool passed;
    juce::String detail;
};

Verdict ok (juce::String detail = {})   { return { true, std::move (detail) }; }
Verdict fail (juce::String detail)      { return { false, std::move (detail) }; }

juce::String fromString128 (const Steinberg::Vst::String128 text)
{
    // The SDK and JUCE use different 16-bit types for UTF-16 units, hence the cast. The text is
    // read up to its terminating zero.
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

juce::String quoted (const juce::String& s)
{
    return "\"" + s + "\"";
}

// Lets events queued by the plug-in or by JUCE (parameter dispatch to the edit
// controller, restartComponent notifications) be delivered, as a host's idle
// loop would between user actions.
void pumpMessages()
{
    // This blocks for about 50 ms while messages are dispatched, and must be called on the message
    // thread. The polling loops further down use it as their unit of time.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

// The VST3 edit controller behind a JUCE instance, to read back what the plug-in
// itself holds rather than JUCE's cached copy of it.
class Controller
{
public:
    // Asks the component itself for the controller interface, so it works for a plug-in whose
    // component and controller are one object. For others the pointer stays null and valid()
    // returns false.
    explicit Controller (juce::AudioPluginInstance& instance)
    {
        struct Visitor : juce::ExtensionsVisitor
        {
            // A borrowed pointer, used just within this constructor. The reference that has to be
            // given back is the one queryInterface adds.
            Steinberg::Vst::IComponent* component = nullptr;
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        } visitor;

        instance.getExtensions (visitor);

        void* face = nullptr;
        if (visitor.component != nullptr
            && visitor.component->queryInterface (Steinberg::Vst::IEditController_iid, &face) == Steinberg::kResultOk)
            controller = static_cast<Steinberg::Vst::IEditController*> (face);
    }

    ~Controller()
    {
        if (controller != nullptr)
            controller->release();
    }

    // The object owns one reference, so a copy would release it twice.
    Controller (const Controller&) = delete;
    Controller& operator= (const Controller&) = delete;

    // Check this first: parameterInfos() and value() use the pointer without testing it.
    bool valid() const { return controller != nullptr; }

    // Indices the plug-in gives no information for are left out, so a position in this list need
    // not equal the parameter's index. Callers match by id.
    std::vector<Steinberg::Vst::ParameterInfo> parameterInfos() const
    {
        std::vector<Steinberg::Vst::ParameterInfo> infos;
        const auto count = controller->getParameterCount();
        for (Steinberg::int32 i = 0; i < count; ++i)
        {
            Steinberg::Vst::ParameterInfo info {};
            if (controller->getParameterInfo (i, info) == Steinberg::kResultOk)
                infos.push_back (info);
        }
        return infos;
    }

    // The normalised value, read from the plug-in at the moment of the call and not from JUCE's
    // parameter object.
    double value (Steinberg::Vst::ParamID id) const { return controller->getParamNormalized (id); }

private:
    Steinberg::Vst::IEditController* controller = nullptr;
};

std::optional<Steinberg::Vst::ParameterInfo> programParameter (const Controller& controller)
{
    for (const auto& info : controller.parameterInfos())
        if ((info.flags & Steinberg::Vst::ParameterInfo::kIsProgramChange) != 0)
            return info;
    return std::nullopt;
}

juce::HostedAudioProcessorParameter* hostedParameter (juce::AudioProcessorParameter* p)
{
    // Gives null for a parameter that is not of the hosted kind; callers check for that before
    // asking for its id.
    return dynamic_cast<juce::HostedAudioProcessorParameter*> (p);
}

// Processes silent blocks on a thread of its own, as a host's audio thread does, until
// it is destroyed; blocks counts them.
class AudioThread
{
public:
    explicit AudioThread (juce::AudioPluginInstance& p)
        : thread ([this, &p]
          {
              // The buffers live on the audio thread and are reused, so the loop itself allocates
              // nothing per block.
              juce::AudioBuffer<float> buffer (kChannels, kBlockSize);
              juce::MidiBuffer midi;
              while (running)
              {
                  // processBlock writes its output into the same buffer. Without clearing, the
                  // last output would be the next input.
                  buffer.clear();
                  p.processBlock (buffer, midi);
                  ++blocks;
                  // A 512-sample block at 48 kHz lasts about 10.7 ms, so with a 2 ms pause the
                  // thread can run faster than real time, while leaving the message thread time to
                  // work.
                  std::this_thread::sleep_for (std::chrono::milliseconds (2));
              }
          })
    {
    }

    ~AudioThread()
    {
        // The loop sees the flag after its current block, and join waits for that. The plug-in
        // instance must therefore outlive this object, since the thread uses it by reference.
        running = false;
        thread.join();
    }

    std::atomic<int> blocks { 0 };

private:
    std::atomic<bool> running { true };
    // Declared last on purpose of order: members are initialised as declared, so blocks and
    // running hold their values before the thread starts and reads them.
    std::thread thread;
};

class HostChecks
{
public:
    HostChecks (juce::File bundleToCheck, std::array<bool, stageCount> requiredStages)
        : bundle (std::move (bundleToCheck)), required (requiredStages) {}

    int run()
    {
        runStage (scan, {}, [this] { return checkScan(); });
        runStage (instantiate, { scan }, [this] { return checkInstantiate(); });
        runStage (buses, { instantiate }, [this] { return checkBuses(); });
        runStage (parameters, { instantiate }, [this] { return checkParameters(); });
        runStage (programs, { instantiate }, [this] { return checkPrograms(); });
        // Needs the stereo layout that the buses stage sets, because its buffers have two
        // channels.
        runStage (process, { buses }, [this] { return checkProcess(); });
        // Needs process because that stage calls prepareToPlay and leaves the instance prepared.
        // The editor stage also runs an audio thread and depends on it for the same reason.
        runStage (liveprogram, { process }, [this] { return checkLiveProgram(); });
        runStage (state, { instantiate }, [this] { return checkState(); });
        runStage (editor, { process }, [this] { return checkEditor(); });

        // Resources are released here, after the last stage, and not in the process stage, because
        // later stages go on processing with the same instance.
        if (first != nullptr)
            first->releaseResources();
        first.reset();

        juce::StringArray missing;
        juce::StringArray requiredNames;
        for (int s = 0; s < stageCount; ++s)
        {
            // Stages that were not required are passed over, whatever their outcome; they have
            // already been reported.
            if (! required[(size_t) s])
                continue;
            requiredNames.add (stageNames[(size_t) s]);
            if (results[(size_t) s].outcome != Outcome::ok)
                missing.add (stageNames[(size_t) s]);
        }

        if (missing.isEmpty())
        {
            print ("juce_host: PASS (required: " + requiredNames.joinIntoString (", ") + ")");
            return 0;
        }
        print ("juce_host: FAIL (required stages not passed: " + missing.joinIntoString (", ") + ")");
        return 1;
    }

private:
    template <typename Check>
    void runStage (Stage stage, std::initializer_list<Stage> needs, Check check)
    {
        // A reference into the results array, which report() and later stages read. The result
        // must be stored before report() is called.
        auto& result = results[(size_t) stage];
        for (auto need : needs)
        {
            // The first unmet need ends the stage, and skips carry on down the chain: if scan
            // fails, instantiate is skipped with "needs scan" and buses with "needs instantiate".
            if (results[(size_t) need].outcome != Outcome::ok)
            {
                result = { Outcome::skipped, juce::String ("needs ") + stageNames[(size_t) need] };
                report (stage);
                return;
            }
        }

        const auto verdict = check();
        result = { verdict.passed ? Outcome::ok : Outcome::failed, verdict.detail };
        report (stage);
    }

    void report (Stage stage) const
    {
        const auto& result = results[(size_t) stage];
        juce::String word = result.outcome == Outcome::ok ? "ok" : result.outcome == Outcome::failed ? "FAIL" : "skipped";
        // Marks a failure or skip that does not affect the exit code, so a reader of the log can
        // tell it from one that does.
        if (result.outcome != Outcome::ok && ! required[(size_t) stage])
            word += " (not required)";
        print (juce::String ("stage ") + stageNames[(size_t) stage] + ": " + word
               + (result.detail.isEmpty() ? juce::String() : ": " + result.detail));
    }

    static void print (const juce::String& line)
    {
        std::printf ("%s\n", line.toRawUTF8());
        // Output to a pipe is buffered in blocks. Flushing per line keeps the finished stages in
        // the log if the plug-in brings the process down later.
        std::fflush (stdout);
    }

    //==============================================================================
    Verdict checkScan()
    {
        // The bundle is expected to be a folder, so a missing path or a plain file is reported
        // here before JUCE tries to load it.
        if (! bundle.isDirectory())
            return fail ("no bundle folder at " + bundle.getFullPathName());

        juce::OwnedArray<juce::PluginDescription> types;
        format.findAllTypesForFile (types, bundle.getFullPathName());

        if (types.size() != 1)
            return fail (juce::String (types.size()) + " plug-in types found in " + bundle.getFullPathName() + ", expected 1");

        // Kept for createInstance(), which builds both the first instance and the second one in
        // the state stage from it.
        description = *types[0];
        print ("  type: name " + quoted (description.name) + ", vendor " + quoted (description.manufacturerName)
               + ", category " + quoted (description.category) + ", version " + quoted (description.version)
               + ", format " + description.pluginFormatName + ", id " + description.createIdentifierString()
               + ", channels " + juce::String (description.numInputChannels) + " in / "
               + juce::String (description.numOutputChannels) + " out");

        if (description.name != "Quiverline")
            return fail ("plug-in name is " + quoted (description.name) + ", expected \"Quiverline\"");
        if (description.manufacturerName != "Hollowmere")
            return fail ("vendor is " + quoted (description.manufacturerName) + ", expected \"Hollowmere\"");
        return ok ("one type, \"Quiverline\" by \"Hollowmere\"");
    }

    std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::String& error)
    {
        // On failure this returns null and fills in error. Both instances get the same rate and
        // block size, which keeps their states comparable.
        return format.createInstanceFromDescription (description, kSampleRate, kBlockSize, error);
    }

    Verdict checkInstantiate()
    {
        juce::String error;
        // The instance stays in first until the end of run(). Later stages use it without a null
        // check, relying on their needs to lead back to this stage.
        first = createInstance (error);
        if (first == nullptr)
            return fail ("instance not created: " + error);
        if (first->getName() != "Quiverline")
            return fail ("instance is named " + quoted (first->getName()));
        return ok ("instance " + quoted (first->getName()) + " created at " + juce::String (kSampleRate, 0)
                   + " Hz, " + juce::String (kBlockSize) + "-sample blocks");
    }

    Verdict checkBuses()
    {
        auto& p = *first;
        // The buses are listed before anything is judged, so the log shows what the plug-in
        // offered even when the stage fails.
        for (const bool isInput : { true, false })
        {
            for (int i = 0; i < p.getBusCount (isInput); ++i)
            {
                const auto* bus = p.getBus (isInput, i);
                print (juce::String ("  ") + (isInput ? "input" : "output") + " bus " + juce::String (i) + ": "
                       + quoted (bus->getName()) + ", " + bus->getCurrentLayout().getDescription()
                       + (bus->isEnabled() ? "" : ", disabled"));
            }
        }

        if (p.getBusCount (true) != 1 || p.getBusCount (false) != 1)
            return fail (juce::String (p.getBusCount (true)) + " input and " + juce::String (p.getBusCount (false))
                         + " output buses, expected 1 and 1");

        // Both directions are put into one layout and asked for together, so the plug-in accepts
        // or refuses the combination as a whole.
        juce::AudioProcessor::BusesLayout stereo;
        stereo.inputBuses.add (juce::AudioChannelSet::stereo());
        stereo.outputBuses.add (juce::AudioChannelSet::stereo());
        if (! p.setBusesLayout (stereo))
            return fail ("stereo in / stereo out layout refused");
        // Acceptance is not taken on trust: the totals must really be two and two, as later stages
        // pass two-channel buffers.
        if (p.getTotalNumInputChannels() != kChannels || p.getTotalNumOutputChannels() != kChannels)
            return fail (juce::String (p.getTotalNumInputChannels()) + " in / " + juce::String (p.getTotalNumOutputChannels())
                         + " out channels after choosing stereo");
        return ok ("stereo in, stereo out");
    }

    Verdict checkParameters()
    {
        const auto& params = first->getParameters();
        if (params.isEmpty())
            return fail ("no parameters");

        juce::StringArray names;
        for (auto* p : params)
        {
            const auto name = p->getName (128);
            const auto value = p->getValue();
            const auto text = p->getText (value, 128);
            auto* hosted = hostedParameter (p);
            // Printed before the checks, so the parameter that fails one is the last in the log. A
            // parameter without a hosted id shows "?" there.
            print ("  parameter " + juce::String (p->getParameterIndex()) + ": id "
                   + (hosted != nullptr ? hosted->getParameterID() : juce::String ("?")) + ", " + quoted (name)
                   + ", label " + quoted (p->getLabel()) + ", value " + juce::String (value) + " " + quoted (text)
                   + ", default " + juce::String (p->getDefaultValue()) + ", steps " + juce::String (p->getNumSteps())
                   + (p->isAutomatable() ? ", automatable" : ""));

            if (name.isEmpty())
                return fail ("parameter " + juce::String (p->getParameterIndex()) + " has no name");
            if (names.contains (name))
                return fail ("two parameters are named " + quoted (name));
            names.add (name);
            // Written as a negated range test so that NaN fails as well: comparisons with NaN are
            // false, and the negation turns that into a failure.
            if (! (value >= 0.0f && value <= 1.0f) || ! (p->getDefaultValue() >= 0.0f && p->getDefaultValue() <= 1.0f))
                return fail ("parameter " + quoted (name) + " has a value or default outside [0, 1]");
            if (text.isEmpty())
                return fail ("parameter " + quoted (name) + " shows an empty text for its value");
        }
        return ok (juce::String (params.size()) + " parameters: " + names.joinIntoString (", "));
    }

    Verdict checkPrograms()
    {
        auto& p = *first;
        const auto count = p.getNumPrograms();
        for (int i = 0; i < count; ++i)
            print ("  program " + juce::String (i) + ": " + quoted (p.getProgramName (i)));

        // The loop above does nothing for a count of zero, which is caught here before count - 1
        // is used as a target.
        if (count < 1)
            return fail ("no programs");
        for (int i = 0; i < count; ++i)
            if (p.getProgramName (i).isEmpty())
                return fail ("program " + juce::String (i) + " has no name");

        const Controller controller (p);
        if (! controller.valid())
            return fail ("the component has no edit controller face");
        const auto programParam = programParameter (controller);
        if (! programParam)
            return fail ("no program-change parameter");

        // Remembered so that the selection can be put back at the end, and range-checked because
        // getProgramName() is called with it.
        const auto initial = p.getCurrentProgram();
        if (initial < 0 || initial >= count)
            return fail ("current program " + juce::String (initial) + " out of range");

        // Select the last program the way JUCE hosts do, through the program-change
        // parameter, and check that the plug-in itself holds the selection.
        const auto target = count - 1;
        p.setCurrentProgram (target);
        pumpMessages();
        // Program n has the normalised value n / (count - 1): with eight programs the last is 7 /
        // 7 = 1.0. A single program would divide by zero, so 0.0 is used for it.
        const auto expected = count > 1 ? (double) target / (double) (count - 1) : 0.0;
        const auto held = controller.value (programParam->id);
        // Both sides are compared: the program JUCE reports and the value the plug-in holds. The
        // 1e-6 leaves room for a value that passed through a float.
        if (p.getCurrentProgram() != target || std::abs (held - expected) > 1e-6)
            return fail ("selecting program " + juce::String (target) + " left program " + juce::String (p.getCurrentProgram())
                         + ", plug-in value " + juce::String (held));

        // Puts the first selection back, so the process stage starts from the program the plug-in
        // came up with.
        p.setCurrentProgram (initial);
        pumpMessages();
        if (p.getCurrentProgram() != initial)
            return fail ("selecting program " + juce::String (initial) + " again left program " + juce::String (p.getCurrentProgram()));

        return ok (juce::String (count) + " programs, current " + quoted (p.getProgramName (initial))
                   + ", switching through the program parameter works");
    }

    // A few seconds of a two-tone signal in 512-sample blocks. At its defaults the
    // plug-in mixes a shifted signal into the dry one, so an output identical to
    // the input means the audio never reached it.
    Verdict checkProcess()
    {
        auto& p = *first;
        p.setNonRealtime (false);
        p.prepareToPlay (kSampleRate, kBlockSize);

        // Processing happens in place, so a second buffer keeps the input for the comparison
        // afterwards.
        juce::AudioBuffer<float> buffer (kChannels, kBlockSize);
        juce::AudioBuffer<float> input (kChannels, kBlockSize);
        juce::MidiBuffer midi;

        // 3 s x 48000 / 512 = 281.25, rounded up to 282 blocks. A second is 93.75 blocks, cut to
        // 93, so the tail measured for RMS begins at block 189.
        const auto blocks = (int) std::ceil (kProcessSeconds * kSampleRate / kBlockSize);
        const auto lastSecondFrom = blocks - (int) (kSampleRate / kBlockSize);
        // One frequency per channel, so the two channels do not carry the same signal.
        const std::array<double, kChannels> frequencies { 440.0, 660.0 };
        double maxDifference = 0.0, energy = 0.0, peak = 0.0;
        // Counts samples across blocks, so the sine goes on without a phase jump at block borders.
        // A jump would put clicks into the test signal.
        long long frame = 0;

        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < kChannels; ++c)
                for (int i = 0; i < kBlockSize; ++i)
                    input.setSample (c, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi
                                                                    * frequencies[(size_t) c] * (double) (frame + i) / kSampleRate)));
            buffer.makeCopyOf (input, true);
            midi.clear();

            p.processBlock (buffer, midi);

            for (int c = 0; c < kChannels; ++c)
            {
                for (int i = 0; i < kBlockSize; ++i)
                {
                    const double out = buffer.getSample (c, i);
                    // This has to come before the maxima: std::max (a, b) keeps a when b is NaN,
                    // so a NaN sample would leave no trace in the peak or the difference.
                    if (! std::isfinite (out))
                        return fail ("non-finite sample in block " + juce::String (b) + ", channel " + juce::String (c));
                    maxDifference = std::max (maxDifference, std::abs (out - (double) input.getSample (c, i)));
                    peak = std::max (peak, std::abs (out));
                    // Energy is summed over the tail alone, so a plug-in that gives some sound at
                    // first and then falls silent does not pass.
                    if (b >= lastSecondFrom)
                        energy += out * out;
                }
            }
            frame += kBlockSize;
        }

        // The divisor is the number of samples summed: 93 blocks x 512 x 2 channels = 95,232.
        const auto rms = std::sqrt (energy / ((double) (blocks - lastSecondFrom) * kBlockSize * kChannels));
        const auto summary = juce::String (blocks) + " blocks (" + juce::String (kProcessSeconds, 1) + " s); peak "
                             + juce::String (peak, 4) + ", last-second RMS " + juce::String (rms, 4)
                             + ", largest change from the input " + juce::String (maxDifference, 4);
        // Silence is tested first because it would pass the next check: a silent output differs
        // from the input by up to 0.5. For scale, the untouched tones have an RMS of about 0.35.
        if (rms < 1e-3)
            return fail ("silent output: " + summary);
        if (maxDifference < 1e-4)
            return fail ("output equals the input, the plug-in left the audio untouched: " + summary);
        return ok (summary);
    }

    // A program chosen while an audio thread runs, as in a playing session: the
    // plug-in applies it on the audio thread, and JUCE's own parameter objects (what
    // its automation, display and saved sessions use) must come to show the values
    // the plug-in holds after a few turns of the message loop.
    Verdict checkLiveProgram()
    {
        auto& p = *first;
        const Controller controller (p);
        if (! controller.valid())
            return fail ("the component has no edit controller face");
        const auto count = p.getNumPrograms();
        if (count < 2)
            return fail ("fewer than two programs to switch between");

        // Links the plug-in's parameter ids to JUCE's parameter objects. JUCE gives the id as
        // decimal text, read as a 64-bit number because an unsigned 32-bit id can exceed the int
        // range.
        std::map<Steinberg::Vst::ParamID, juce::AudioProcessorParameter*> byID;
        for (auto* param : p.getParameters())
            if (auto* hosted = hostedParameter (param))
                byID[(Steinberg::Vst::ParamID) hosted->getParameterID().getLargeIntValue()] = param;
        const auto infos = controller.parameterInfos();

        // Processing starts with this line. The object is declared after controller and the id
        // map, so on return it is destroyed first and the thread has ended before they go.
        AudioThread audio (p);
        auto& blocks = audio.blocks;

        const auto waitForBlocks = [&] (int n)
        {
            // Waits for n blocks more than now, while messages keep flowing. It gives up after 100
            // turns of 50 ms, about 5 s, so a stalled audio thread cannot hang the run; in that
            // case it returns with fewer blocks done.
            const auto until = blocks.load() + n;
            for (int turn = 0; turn < 100 && blocks.load() < until; ++turn)
                pumpMessages();
        };

        // Where JUCE's parameter objects show other values than the plug-in holds.
        const auto mismatches = [&]
        {
            juce::StringArray out;
            for (const auto& info : infos)
            {
                const auto found = byID.find (info.id);
                // A parameter without a matching JUCE object has nothing to compare and is passed
                // over.
                if (found == byID.end())
                    continue;
                // Narrowed to float because JUCE's parameter holds a float. Comparing at the same
                // precision avoids differences that are mere rounding.
                const auto held = (float) controller.value (info.id);
                const auto shown = found->second->getValue();
                if (std::abs (shown - held) > 1e-6f)
                    out.add (quoted (fromString128 (info.title)) + " shows " + juce::String (shown, 6) + ", plug-in holds "
                             + juce::String (held, 6));
            }
            return out;
        };

        const auto verdict = [&]
        {
            // An edit under the current program first, so that entering another one
            // changes more than its own defaults would.
            const auto from = p.getCurrentProgram();
            // Takes the next program and wraps round: with three programs and number 2 current, (2
            // + 1) % 3 gives 0. With at least two programs this differs from the current one.
            const auto target = (from + 1) % count;
            for (const auto& info : infos)
            {
                const auto found = byID.find (info.id);
                // Looks for the first continuous control that JUCE exposes. The loop stops after
                // one edit, which is enough to leave the program's own values.
                if ((info.flags & Steinberg::Vst::ParameterInfo::kIsProgramChange) != 0 || info.stepCount > 0
                    || found == byID.end())
                    continue;
                found->second->setValueNotifyingHost (0.3f);
                break;
            }
            // Gives the edit time to go through the audio thread before the program changes, so
            // that the two do not arrive together.
            waitForBlocks (4);

            // Taken after the edit, so the count below measures what the program change did and
            // not the edit.
            std::map<Steinberg::Vst::ParamID, float> before;
            for (const auto& [id, param] : byID)
                before[id] = param->getValue();

            p.setCurrentProgram (target);
            juce::StringArray left;
            // The update may take several trips between audio and message thread, so up to 20
            // rounds are allowed. The first round without a mismatch ends the wait.
            for (int turn = 0; turn < 20; ++turn)
            {
                waitForBlocks (1);
                left = mismatches();
                if (left.isEmpty())
                    break;
            }
            if (! left.isEmpty())
                return fail ("program " + quoted (p.getProgramName (target)) + " chosen while processing; after "
                             + juce::String (blocks.load()) + " blocks JUCE still shows: " + left.joinIntoString ("; "));

            int moved = 0;
            for (const auto& [id, param] : byID)
                if (param->getValue() != before[id])
                    ++moved;
            // The program parameter itself and at least one control.
            if (moved < 2)
                return fail ("choosing " + quoted (p.getProgramName (target)) + " changed only " + juce::String (moved)
                             + " parameter values; the check would prove nothing");
            return ok ("program " + quoted (p.getProgramName (target)) + " chosen while processing: JUCE's parameters show "
                       "the plug-in's values (" + juce::String (moved) + " changed)");
        }();

        return verdict;
    }

    // Moves every parameter away from its default, saves the state, restores it
    // into a second instance and compares the values both plug-in instances hold.
    Verdict checkState()
    {
        auto& a = *first;
        const Controller controllerA (a);
        if (! controllerA.valid())
            return fail ("the component has no edit controller face");

        // The same list serves both instances: values are saved and later compared by position in
        // it, and looked up by id.
        const auto infos = controllerA.parameterInfos();
        if (infos.empty())
            return fail ("no parameters to carry in the state");

        std::map<Steinberg::Vst::ParamID, juce::AudioProcessorParameter*> byID;
        for (auto* p : a.getParameters())
            if (auto* hosted = hostedParameter (p))
                byID[(Steinberg::Vst::ParamID) hosted->getParameterID().getLargeIntValue()] = p;

        // The program comes before the single parameters, since choosing one afterwards could
        // overwrite the values set below.
        if (a.getNumPrograms() > 1)
            a.setCurrentProgram (a.getNumPrograms() - 1);

        for (const auto& info : infos)
        {
            const auto found = byID.find (info.id);
            // The program was chosen above and must not be moved again, and read-only values are
            // not the host's to set.
            if ((info.flags & (Steinberg::Vst::ParameterInfo::kIsProgramChange | Steinberg::Vst::ParameterInfo::kIsReadOnly)) != 0
                || found == byID.end())
                continue;

            // A value on a step for stepped parameters, so that the plug-in keeps it as sent.
            auto target = std::abs (info.defaultNormalizedValue - 0.3) > 0.1 ? 0.3 : 0.7;
            // Rounds to the nearest step: with stepCount 4, 0.3 becomes round (1.2) / 4 = 0.25,
            // and 0.7 becomes round (2.8) / 4 = 0.75.
            if (info.stepCount > 0)
                target = std::round (target * info.stepCount) / info.stepCount;
            found->second->setValueNotifyingHost ((float) target);
        }
        pumpMessages();

        // processBlock needs a prepared instance, which a passed process stage guarantees. Since
        // state itself needs just instantiate, this step is left out otherwise.
        if (results[(size_t) process].outcome == Outcome::ok)
        {
            // Let the changes also reach the processing side, as they would in a running host.
            juce::AudioBuffer<float> buffer (kChannels, kBlockSize);
            juce::MidiBuffer midi;
            buffer.clear();
            a.processBlock (buffer, midi);
            pumpMessages();
        }

        std::vector<double> saved;
        int moved = 0;
        for (const auto& info : infos)
        {
            // The values are read back from the plug-in and not taken from the targets, so any
            // rounding or limiting it applied is part of what must be restored.
            saved.push_back (controllerA.value (info.id));
            if (std::abs (saved.back() - info.defaultNormalizedValue) > 1e-9)
                ++moved;
        }
        if (moved == 0)
            return fail ("no parameter left its default after being set; the comparison would prove nothing");

        juce::MemoryBlock stateA;
        a.getStateInformation (stateA);
        if (stateA.getSize() == 0)
            return fail ("empty state");

        juce::String error;
        // A new instance starts with its own defaults, so a match afterwards has to come from the
        // restored state. It is not prepared for playback, so the restore works here without
        // processing.
        auto b = createInstance (error);
        if (b == nullptr)
            return fail ("second instance not created: " + error);
        b->setStateInformation (stateA.getData(), (int) stateA.getSize());
        pumpMessages();

        const Controller controllerB (*b);
        if (! controllerB.valid())
            return fail ("the second component has no edit controller face");

        juce::StringArray mismatches;
        for (size_t i = 0; i < infos.size(); ++i)
        {
            const auto restored = controllerB.value (infos[i].id);
            // Both values are doubles straight from the plug-ins, so the tolerance can be far
            // tighter than the 1e-6 used where JUCE's floats take part.
            if (std::abs (restored - saved[i]) > 1e-9)
                mismatches.add (quoted (fromString128 (infos[i].title)) + " saved " + juce::String (saved[i], 9)
                                + " restored " + juce::String (restored, 9));
        }
        // Compared through JUCE as well, because the loop above looks at the controllers' values
        // alone.
        if (a.getCurrentProgram() != b->getCurrentProgram())
            mismatches.add ("program saved " + juce::String (a.getCurrentProgram()) + " restored " + juce::String (b->getCurrentProgram()));

        juce::MemoryBlock stateB;
        // Saved again while the second instance still exists. A difference between the two blocks
        // does not fail the stage; it is mentioned in the summary.
        b->getStateInformation (stateB);
        b.reset();

        if (! mismatches.isEmpty())
            return fail ("restored values differ: " + mismatches.joinIntoString ("; "));
        return ok (juce::String (stateA.getSize()) + "-byte state; " + juce::String (infos.size()) + " parameter values ("
                   + juce::String (moved) + " away from default) restored exactly"
                   + (stateA == stateB ? ", and the restored instance saves the same state" : ", though the restored instance saves a different state"));
    }

    // Opens the plug-in's editor in a window of its own, as a host does, checks the size
    // of the plug-in's X11 window at scale 1 and 2, and closes it again, all while an
    // audio thread keeps processing blocks.
    Verdict checkEditor()
    {
        auto& p = *first;
        if (! p.hasEditor())
            return fail ("the plug-in offers no editor");

        // Started before the editor is created and ended after it is gone, so opening, scaling and
        // closing all overlap with processing.
        AudioThread audio (p);
        auto& blocks = audio.blocks;

        const auto verdict = [&]
        {
            // The pointer owns the editor, so an early failure return closes it too, before the
            // audio thread and the instance.
            std::unique_ptr<juce::AudioProcessorEditor> window (p.createEditorIfNeeded());
            if (window == nullptr)
                return fail ("createEditorIfNeeded gave no editor");
            // Gives the editor a native top-level window, which the plug-in's own X11 window needs
            // as a parent.
            window->addToDesktop (0);
            window->setVisible (true);
            pumpMessages();

            // Measured after a turn of the message loop, so that windows and sizes requested so
            // far have had time to reach the X server.
            const auto atOne = pluginWindowSize();
            if (atOne != std::pair { 277, 93 })
                return fail ("the editor window is " + describe (atOne) + " at scale 1, expected 277 x 93");

            // The expected size doubles exactly: 277 x 2 = 554 and 93 x 2 = 186.
            window->setScaleFactor (2.0f);
            pumpMessages();
            const auto atTwo = pluginWindowSize();
            if (atTwo != std::pair { 554, 186 })
                return fail ("the editor window is " + describe (atTwo) + " at scale 2, expected 554 x 186");

            // Taken right before closing. If the count is still the same after the close and one
            // turn of messages, processing stood still meanwhile.
            const auto before = blocks.load();
            window.reset();
            pumpMessages();
            // A size of 0 x 0 stands for no such window. It shows that the plug-in's window went
            // away together with the editor.
            if (pluginWindowSize() != std::pair { 0, 0 })
                return fail ("the editor window is still there after closing the editor");
            if (blocks.load() == before)
                return fail ("no audio was processed while the editor closed");
            return ok ("editor window 277 x 93 at scale 1, 554 x 186 at scale 2, closed while "
                       + juce::String (blocks.load()) + " blocks were processed");
        }();

        return verdict;
    }

    static juce::String describe (std::pair<int, int> size)
    {
        return size.first == 0 ? juce::String ("missing") : juce::String (size.first) + " x " + juce::String (size.second);
    }

    // The size of the plug-in's own X11 window, found by its title anywhere in the
    // window tree; 0 x 0 when there is none.
    static std::pair<int, int> pluginWindowSize()
    {
        // A connection of its own to the default display, so the answer comes from the X server
        // and not from JUCE's idea of the window. xcb_connect does not return null, so failure is
        // tested separately, and the connection is closed in both cases.
        xcb_connection_t* conn = xcb_connect (nullptr, nullptr);
        std::pair<int, int> found { 0, 0 };
        if (xcb_connection_has_error (conn) == 0)
        {
            // The search starts at the root of the first screen.
            const auto root = xcb_setup_roots_iterator (xcb_get_setup (conn)).data->root;
            found = findWindow (conn, root);
        }
        xcb_disconnect (conn);
        return found;
    }

    static std::pair<int, int> findWindow (xcb_connection_t* conn, xcb_window_t window)
    {
        static const std::string title = "Quiverline Editor";
        // The length of 64 counts 32-bit units, so up to 256 bytes of title are read. A window
        // that vanished meanwhile gives no reply and is not treated as a match.
        if (auto* name = xcb_get_property_reply (conn, xcb_get_property (conn, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64), nullptr))
        {
            // The property data has no terminating zero, so the string is built with its length,
            // and before the reply that holds the data is freed.
            const std::string value (static_cast<const char*> (xcb_get_property_value (name)), (size_t) xcb_get_property_value_length (name));
            std::free (name);
            if (value == title)
            {
                // If the window disappears between the title and the geometry request, this stays
                // 0 x 0 and the window is taken as missing.
                std::pair<int, int> size { 0, 0 };
                if (auto* geometry = xcb_get_geometry_reply (conn, xcb_get_geometry (conn, window), nullptr))
                {
                    size = { geometry->width, geometry->height };
                    std::free (geometry);
                }
                return size;
            }
        }
        std::pair<int, int> found { 0, 0 };
        if (auto* tree = xcb_query_tree_reply (conn, xcb_query_tree (conn, window), nullptr))
        {
            // The list points into the tree reply, so the reply can be freed only after the loop.
            // The loop ends at the first child branch that gives a nonzero width.
            const auto* children = xcb_query_tree_children (tree);
            for (int i = 0; i < xcb_query_tree_children_length (tree) && found.first == 0; ++i)
                found = findWindow (conn, children[i]);
            std::free (tree);
        }
        return found;
    }

    //==============================================================================
    juce::File bundle;
    std::array<bool, stageCount> required;
    std::array<StageResult, stageCount> results {};
    // Declared before first, so that even without the reset in run() the instance would be
    // destroyed before the format that created it.
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> first;
};

void printUsage()
{
    std::fprintf (stderr,
                  "usage: quiverline_juce_host [--require STAGES] <path/to/Quiverline.vst3>\n"
                  "  STAGES: comma-separated list of scan, instantiate, buses, parameters, programs,\n"
                  "          process, liveprogram, state, editor, or \"all\" (the default)\n");
}

std::optional<std::array<bool, stageCount>> parseStages (const juce::String& list)
{
    std::array<bool, stageCount> chosen {};
    // Spaces around names are trimmed, so "scan, editor" works, and "all" may stand among other
    // names. One unknown name rejects the whole list, so a misspelt stage cannot quietly go
    // unchecked.
    for (auto name : juce::StringArray::fromTokens (list, ",", {}))
    {
        name = name.trim();
        if (name == "all")
        {
            chosen.fill (true);
            continue;
        }
        bool known = false;
        for (int s = 0; s < stageCount; ++s)
        {
            if (name == stageNames[(size_t) s])
            {
                chosen[(size_t) s] = true;
                known = true;
            }
        }
        if (! known)
        {
            std::fprintf (stderr, "quiverline_juce_host: unknown stage \"%s\"\n", name.toRawUTF8());
            return std::nullopt;
        }
    }
    return chosen;
}

int runFromCommandLine (const juce::StringArray& args)
{
    std::array<bool, stageCount> required {};
    // Without --require, everything counts.
    required.fill (true);
    juce::String bundlePath;

    for (int i = 0; i < args.size(); ++i)
    {
        // As the last argument, --require has no list to read. It then falls through to the final
        // branch, which prints the usage and returns 2.
        if (args[i] == "--require" && i + 1 < args.size())
        {
            auto parsed = parseStages (args[++i]);
            if (! parsed)
                return 2;
            // Replaces the earlier choice, so when the option is repeated the last list counts.
            required = *parsed;
        }
        else if (args[i] == "--help" || args[i] == "-h")
        {
            printUsage();
            return 2;
        }
        else if (bundlePath.isEmpty() && ! args[i].startsWith ("--"))
        {
            bundlePath = args[i];
        }
        else
        {
            printUsage();
            return 2;
        }
    }
    if (bundlePath.isEmpty())
    {
        printUsage();
        return 2;
    }

    // A relative path is resolved against the working directory; an absolute one is used as it is.
    const auto bundle = juce::File::getCurrentWorkingDirectory().getChildFile (bundlePath);
    // The object is a temporary, so the plug-in format and anything left of the instance are gone
    // before the result is passed on.
    return HostChecks (bundle, required).run();
}

class HostApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override    { return "quiverline_juce_host"; }
    const juce::String getApplicationVersion() override { return "1.0"; }
    // Lets several runs go on at once. Otherwise JUCE would hand the second command line to the
    // running process and end the new one.
    bool moreThanOneInstanceAllowed() override          { return true; }

    void initialise (const juce::String&) override
    {
        // The complete run takes place inside this call. The exit code has to be set before
        // quit(), which asks the message loop to end.
        setApplicationReturnValue (runFromCommandLine (getCommandLineParameterArray()));
        quit();
    }

    void shutdown() override {}
    void systemRequestedQuit() override { quit(); }
    void anotherInstanceStarted (const juce::String&) override {}
};

} // namespace

// Supplies main(), which starts JUCE and its message loop and then calls initialise().
START_JUCE_APPLICATION (HostApplication)
