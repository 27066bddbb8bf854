// The CLAP test host's own logic, reached the way a plug-in reaches it: streams
// that move fewer bytes than asked or fail, event lists (sorting, refusals), the
// host's extension table, thread identity, timer and fd bookkeeping and its hook.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

#include "host/clap/test_host.hpp"

namespace marlin::testhost::clap {
namespace {

// Values run 1, 2, 3 and so on, so a shifted or zero-filled byte shows up in a comparison, and
// cutting the vector to k bytes gives exactly what a stream should have moved after k. Values wrap
// to 0 at the 256th byte.
std::vector<uint8_t> Bytes(size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; i++) b[i] = static_cast<uint8_t>(i + 1);
  return b;
}

// Calls write with what is left until it answers 0 or -1 or all is written,
// as a plug-in's save loop does; returns the answers. At most 20 calls.
std::vector<int64_t> WriteAll(const clap_ostream_t* s, const std::vector<uint8_t>& data) {
  std::vector<int64_t> answers;
  size_t done = 0;
  while (done < data.size() && answers.size() < 20) {
    // Offers everything that is left rather than a fixed chunk, so the stream alone decides the
    // split: 10 bytes against a limit of 4 give 4, 4, 2.
    int64_t n = s->write(s, data.data() + done, data.size() - done);
    // Recorded before the check below, so the 0 or -1 that ended the loop is the last entry in the
    // list.
    answers.push_back(n);
    if (n <= 0) break;
    // An answer larger than what was asked takes done past the end. The loop condition then fails
    // before another pointer or remaining count is formed from it: 11 for 10 bytes ends after one
    // call.
    done += static_cast<size_t>(n);
  }
  return answers;
}

// Reads in calls of `ask` bytes until read answers 0 or -1; at most 20 calls.
std::vector<int64_t> ReadAll(const clap_istream_t* s, uint64_t ask, std::vector<uint8_t>* got) {
  std::vector<int64_t> answers;
  std::vector<uint8_t> buf(ask);
  // There is no known total to stop at, unlike in WriteAll, so a read that succeeds throughout
  // still needs one more call, and its answers end with 0.
  while (answers.size() < 20) {
    int64_t n = s->read(s, buf.data(), ask);
    answers.push_back(n);
    if (n <= 0) break;
    // Relies on n being at most ask, the size of buf; a larger answer would copy from beyond the
    // buffer.
    got->insert(got->end(), buf.begin(), buf.begin() + n);
  }
  return answers;
}

// A fault offset cuts the write that would cross it, and only the next call fails or stalls: with
// a limit of 4 and failure at 6, the calls move 4, then 2, then answer -1. The nonsense case
// answers 11 although 10 bytes were offered and stored, so the answer and the stored bytes are
// checked separately.
TEST(ClapHostStreams, WritesMoveWhatTheFaultsAllow) {
  const struct {
    const char* name;
    OutStreamFaults faults;
    std::vector<int64_t> answers;
    size_t stored;
  } cases[] = {
      {"whole", {}, {10}, 10},
      {"short writes", {.maxWrite = 4}, {4, 4, 2}, 10},
      {"fails part way", {.maxWrite = 4, .failAt = 6}, {4, 2, -1}, 6},
      {"fails at once", {.failAt = 0}, {-1}, 0},
      {"stalls", {.stallAt = 7}, {7, 0}, 7},
      {"answers nonsense", {.answer = 11}, {11}, 10},
  };
  for (const auto& c : cases) {
    OutStream s(c.faults);
    EXPECT_EQ(WriteAll(s.Stream(), Bytes(10)), c.answers) << c.name;
    std::vector<uint8_t> expected = Bytes(10);
    expected.resize(c.stored);
    EXPECT_EQ(s.Bytes(), expected) << c.name;
    // Failed and stalled calls are recorded too, one entry per answer. This has to be an assertion
    // that stops the test, since front() on an empty list is undefined.
    ASSERT_EQ(s.Calls().size(), c.answers.size()) << c.name;
    EXPECT_EQ(s.Calls().front().asked, 10u) << c.name;
  }
}

// Asking for exactly 10 bytes still takes a second call to learn that the stream has ended. With a
// limit of 3 the ten bytes arrive as 3, 3, 3, 1 and then 0.
TEST(ClapHostStreams, ReadsMoveWhatTheFaultsAllow) {
  const struct {
    const char* name;
    InStreamFaults faults;
    uint64_t ask;
    std::vector<int64_t> answers;
    size_t delivered;
  } cases[] = {
      {"whole, then the end", {}, 16, {10, 0}, 10},
      {"exact size, then the end", {}, 10, {10, 0}, 10},
      {"short reads", {.maxRead = 3}, 16, {3, 3, 3, 1, 0}, 10},
      {"fails part way", {.maxRead = 4, .failAt = 6}, 16, {4, 2, -1}, 6},
      {"fails at once", {.failAt = 0}, 16, {-1}, 0},
  };
  for (const auto& c : cases) {
    InStream s(Bytes(10), c.faults);
    std::vector<uint8_t> got;
    EXPECT_EQ(ReadAll(s.Stream(), c.ask, &got), c.answers) << c.name;
    std::vector<uint8_t> expected = Bytes(10);
    expected.resize(c.delivered);
    EXPECT_EQ(got, expected) << c.name;
    // The position counts delivered bytes only, so a read that answers -1 leaves it where the last
    // good read ended.
    EXPECT_EQ(s.Position(), c.delivered) << c.name;
  }
}

TEST(ClapHostStreams, NullBufferIsAnError) {
  OutStream out;
  EXPECT_EQ(out.Stream()->write(out.Stream(), nullptr, 4), -1);
  InStream in(Bytes(4));
  EXPECT_EQ(in.Stream()->read(in.Stream(), nullptr, 4), -1);
  EXPECT_EQ(in.Position(), 0u);
}

TEST(ClapHostEvents, SortByTimeKeepsTheOrderWithinASample) {
  // Three events share sample 0 and two share sample 64, added out of time order. A sort that did
  // not keep ties in place could put the value for parameter 2 ahead of the gesture that opens it.
  InputEvents in{ParamValue(64, 1, 0.5), GestureBegin(0, 2), ParamValue(0, 2, 3.0), GestureEnd(64, 2),
                 ParamMod(10, 1, 0.1), ParamValue(0, 3, 7.0)};
  in.SortByTime();
  const clap_input_events_t* list = in.List();
  ASSERT_EQ(list->size(list), 6u);
  const struct {
    uint32_t time;
    uint16_t type;
    clap_id id;
  } expected[] = {{0, CLAP_EVENT_PARAM_GESTURE_BEGIN, 2}, {0, CLAP_EVENT_PARAM_VALUE, 2},
                  {0, CLAP_EVENT_PARAM_VALUE, 3},         {10, CLAP_EVENT_PARAM_MOD, 1},
                  {64, CLAP_EVENT_PARAM_VALUE, 1},        {64, CLAP_EVENT_PARAM_GESTURE_END, 2}};
  for (uint32_t i = 0; i < 6; i++) {
    const clap_event_header_t* h = list->get(list, i);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->time, expected[i].time) << i;
    EXPECT_EQ(h->type, expected[i].type) << i;
    EXPECT_EQ(h->space_id, CLAP_CORE_EVENT_SPACE_ID) << i;
    // Every record starts with its id right after the header.
    EXPECT_EQ(reinterpret_cast<const clap_event_param_gesture_t*>(h)->param_id, expected[i].id) << i;
  }
  // The header's size must be that of the particular record, not of the largest one an Event can
  // hold, because a receiver uses it to tell how many bytes belong to the event.
  EXPECT_EQ(list->get(list, 0)->size, sizeof(clap_event_param_gesture_t));
  EXPECT_EQ(list->get(list, 1)->size, sizeof(clap_event_param_value_t));

  // Enough events for a sort to leave its small-range path, with many ties.
  InputEvents many;
  // Times cycle through 0, 2, 4, 1, 3, so each of the five samples gets 40 events, while the ids
  // rise in the order of adding.
  for (clap_id i = 0; i < 200; i++) many.Add(ParamValue((i * 7) % 5, i, 0.0));
  many.SortByTime();
  for (size_t i = 1; i < many.Events().size(); i++) {
    const Event& a = many.Events()[i - 1];
    const Event& b = many.Events()[i];
    // Since ids were added in rising order, rising ids within one time prove that ties kept their
    // order.
    ASSERT_TRUE(a.Time() < b.Time() || (a.Time() == b.Time() && a.value.param_id < b.value.param_id)) << i;
  }
}

TEST(ClapHostEvents, InputListAnswersNullForBadIndices) {
  InputEvents in{ParamValue(0, 1, 1.0), ParamValue(1, 1, 2.0)};
  // Index 1 holds a real event, yet the list must answer null for it; index 2 is the first one
  // past the end.
  in.failingIndex = 1;
  const clap_input_events_t* list = in.List();
  EXPECT_NE(list->get(list, 0), nullptr);
  EXPECT_EQ(list->get(list, 1), nullptr);
  EXPECT_EQ(list->get(list, 2), nullptr);
  EXPECT_EQ(list->get(list, UINT32_MAX), nullptr);
}

TEST(ClapHostEvents, OutputListCopiesAndRefuses) {
  OutputEvents out;
  out.capacity = 2;
  const clap_output_events_t* list = out.List();
  Event e = ParamValue(5, 4, 2.0);
  EXPECT_TRUE(list->try_push(list, &e.header));
  e.value.value = 3.0;  // the list holds a copy
  // Only the header is copied here, with no value behind it, so the list must refuse on the size
  // field before it reads a whole record. Eight bytes is less than even a header.
  clap_event_header_t tooSmall = e.header;
  tooSmall.size = 8;
  EXPECT_FALSE(list->try_push(list, &tooSmall));
  EXPECT_FALSE(list->try_push(list, nullptr));
  Event early = GestureEnd(1, 4);
  // Time 1 after time 5 is accepted: the list neither sorts nor rejects late events, and leaves
  // the finding to InTimeOrder below.
  EXPECT_TRUE(list->try_push(list, &early.header));
  EXPECT_FALSE(list->try_push(list, &e.header));  // full
  ASSERT_EQ(out.Events().size(), 2u);
  EXPECT_EQ(out.Events()[0].value.value, 2.0);
  // The three refusals are the undersized header, the null pointer and the push beyond the
  // capacity of 2.
  EXPECT_EQ(out.Refused(), 3u);
  EXPECT_FALSE(out.InTimeOrder());
  EXPECT_EQ(out.OfType(CLAP_EVENT_PARAM_GESTURE_END).size(), 1u);
}

TEST(ClapHostBuffers, BlocksPointAtTheBuffersAndCountTime) {
  StereoBuffers b(64);
  clap_process_t* p = b.Block(64);
  EXPECT_EQ(p->steady_time, 0);
  EXPECT_EQ(p->audio_outputs[0].data32[1], b.Output(1).data());
  EXPECT_NE(p->in_events, nullptr);
  EXPECT_EQ(p->out_events, b.OwnOutput().List());
  // Each block starts where the frames of the earlier ones end: 0, then 64, then 64 + 10 = 74.
  EXPECT_EQ(b.Block(10)->steady_time, 64);
  EXPECT_EQ(b.Block(1)->steady_time, 74);
  b.SetInPlace(true);
  p = b.Block(8);
  EXPECT_EQ(p->audio_outputs[0].data32[0], p->audio_inputs[0].data32[0]);
  EXPECT_EQ(b.Output(0).data(), b.Input(0).data());
  EXPECT_THROW(b.Block(65), std::invalid_argument);
}

// Asks through the raw host table, as a plug-in would, so each use also lands in the host's call
// log. The cast is unchecked: Ext must be the struct that belongs to id, and the result is null
// when the host does not offer it.
template <typename Ext>
const Ext* HostExtension(const Host& h, const char* id) {
  return static_cast<const Ext*>(h.Raw()->get_extension(h.Raw(), id));
}

TEST(ClapHost, OffersTheSwitchedOnExtensionsOnly) {
  HostOffers offers;
  offers.timerSupport = false;
  Host host(offers);
  const clap_host_t* h = host.Raw();
  EXPECT_EQ(std::string(h->name), "Quiverline test host");
  EXPECT_TRUE(clap_version_is_compatible(h->clap_version));
  for (const char* id : {CLAP_EXT_THREAD_CHECK, CLAP_EXT_PARAMS, CLAP_EXT_STATE, CLAP_EXT_LATENCY, CLAP_EXT_LOG,
                         CLAP_EXT_GUI, CLAP_EXT_POSIX_FD_SUPPORT}) {
    EXPECT_NE(h->get_extension(h, id), nullptr) << id;
  }
  EXPECT_EQ(h->get_extension(h, CLAP_EXT_TIMER_SUPPORT), nullptr);
  EXPECT_EQ(h->get_extension(h, "clap.thread-check.draft/0"), nullptr);
  EXPECT_EQ(h->get_extension(h, nullptr), nullptr);
  auto asked = host.CallsOf("get_extension");
  // Seven ids from the loop, then the timer, the draft id and the null one. Queries answered with
  // null are logged as well, which puts the timer at index 7.
  ASSERT_EQ(asked.size(), 10u);
  EXPECT_EQ(asked[7].text, CLAP_EXT_TIMER_SUPPORT);
  EXPECT_FALSE(asked[7].answer);
  EXPECT_TRUE(asked[0].answer);
  // No plug-in has begun its init: these came at create_plugin's time.
  EXPECT_TRUE(asked[0].beforeInit);
  host.InitStarting();
  h->request_restart(h);
  EXPECT_FALSE(host.CallsOf("request_restart").at(0).beforeInit);
}

TEST(ClapHost, ThreadCheckTellsTheMainThreadFromTheAudioThread) {
  Host host;
  auto* tc = HostExtension<clap_host_thread_check_t>(host, CLAP_EXT_THREAD_CHECK);
  ASSERT_NE(tc, nullptr);
  const clap_host_t* h = host.Raw();
  EXPECT_TRUE(tc->is_main_thread(h));
  EXPECT_FALSE(tc->is_audio_thread(h));
  // Both start at the opposite of what is expected, so a job that never ran would fail the checks.
  // Run returns only after the job is done, which makes reading them afterwards sound.
  bool main = true, audio = false;
  host.Audio().Run([&] {
    main = tc->is_main_thread(h);
    audio = tc->is_audio_thread(h);
    h->request_process(h);
  });
  EXPECT_FALSE(main);
  EXPECT_TRUE(audio);
  // A thread that is neither of the host's two must not pass for the audio thread merely because
  // it is not the main one.
  std::thread other([&] {
    main = tc->is_main_thread(h);
    audio = tc->is_audio_thread(h);
  });
  other.join();
  EXPECT_FALSE(main);
  EXPECT_FALSE(audio);
  // Two questions from each of three threads; the count covers answers of false as well as true.
  EXPECT_EQ(host.ThreadChecks(), 6u);
  HostCall call = host.CallsOf("request_process").at(0);
  EXPECT_TRUE(call.onAudioThread);
  EXPECT_FALSE(call.onMainThread);
}

TEST(ClapHost, AudioThreadPassesExceptionsBack) {
  Host host;
  EXPECT_THROW(host.Audio().Run([] { throw std::runtime_error("in the job"); }), std::runtime_error);
  int ran = 0;
  // The thread must survive the exception and still take the next job.
  host.Audio().Run([&] { ran++; });
  EXPECT_EQ(ran, 1);
  // A job that hands the audio thread more work, as a lifecycle helper called
  // from inside a render loop does, runs it there instead of waiting on itself.
  std::thread::id outer, inner;
  host.Audio().Run([&] {
    outer = std::this_thread::get_id();
    host.Audio().Run([&] { inner = std::this_thread::get_id(); });
  });
  EXPECT_EQ(inner, outer);
  // Needed besides the check above, which would also hold if both jobs had run on the calling
  // thread.
  EXPECT_EQ(outer, host.Audio().Id());
}

TEST(ClapHost, TimersAndFdsAreKeptOnlyWhileRegistered) {
  Host host;
  const clap_host_t* h = host.Raw();
  auto* timers = HostExtension<clap_host_timer_support_t>(host, CLAP_EXT_TIMER_SUPPORT);
  auto* fds = HostExtension<clap_host_posix_fd_support_t>(host, CLAP_EXT_POSIX_FD_SUPPORT);
  ASSERT_TRUE(timers && fds);

  clap_id a = CLAP_INVALID_ID, b = CLAP_INVALID_ID;
  ASSERT_TRUE(timers->register_timer(h, 30, &a));
  ASSERT_TRUE(timers->register_timer(h, 16, &b));
  EXPECT_NE(a, b);
  EXPECT_NE(a, CLAP_INVALID_ID);
  EXPECT_FALSE(timers->register_timer(h, 30, nullptr));
  EXPECT_TRUE(timers->unregister_timer(h, a));
  EXPECT_FALSE(timers->unregister_timer(h, a));
  ASSERT_EQ(host.Timers().size(), 1u);
  EXPECT_EQ(host.Timers()[0].id, b);
  EXPECT_EQ(host.Timers()[0].periodMs, 16u);
  // From here the host turns down even a well-formed registration, and the refused timer must not
  // appear in the list.
  host.SetAnswers({.registerTimer = false});
  clap_id c = CLAP_INVALID_ID;
  EXPECT_FALSE(timers->register_timer(h, 30, &c));
  EXPECT_EQ(host.Timers().size(), 1u);

  EXPECT_TRUE(fds->register_fd(h, 7, CLAP_POSIX_FD_READ));
  EXPECT_FALSE(fds->register_fd(h, 7, CLAP_POSIX_FD_READ));
  EXPECT_FALSE(fds->register_fd(h, -1, CLAP_POSIX_FD_READ));
  EXPECT_TRUE(fds->modify_fd(h, 7, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR));
  EXPECT_FALSE(fds->modify_fd(h, 8, CLAP_POSIX_FD_READ));
  ASSERT_EQ(host.Fds().size(), 1u);
  // Modifying replaces the flags of the existing entry instead of adding a second one for the same
  // descriptor.
  EXPECT_EQ(host.Fds()[0].flags, static_cast<uint32_t>(CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR));
  EXPECT_TRUE(fds->unregister_fd(h, 7));
  EXPECT_FALSE(fds->unregister_fd(h, 7));
  EXPECT_TRUE(host.Fds().empty());
  // Without an attached plug-in there is nothing to fire.
  EXPECT_FALSE(host.FireFd(7, CLAP_POSIX_FD_READ));
  // Timer b is still registered at this point, so the zero does not come from an empty list.
  EXPECT_EQ(host.FireTimers(), 0u);
}

TEST(ClapHost, HookSeesEachCallAndMayUseTheHost) {
  Host host;
  const clap_host_t* h = host.Raw();
  auto* params = HostExtension<clap_host_params_t>(host, CLAP_EXT_PARAMS);
  auto* log = HostExtension<clap_host_log_t>(host, CLAP_EXT_LOG);
  auto* gui = HostExtension<clap_host_gui_t>(host, CLAP_EXT_GUI);
  ASSERT_TRUE(params && log && gui);
  // The three extension lookups above are in the log already; without clearing, the count would
  // end at 7 and the indices below would be off by three.
  host.ClearLog();
  std::vector<std::string> seen;
  size_t logged = 0;
  host.SetHook([&](const HostCall& c) {
    seen.push_back(c.method);
    logged = host.Calls().size();  // the host's lock is not held here
  });
  params->rescan(h, CLAP_PARAM_RESCAN_VALUES);
  params->clear(h, 3, CLAP_PARAM_CLEAR_ALL);
  log->log(h, CLAP_LOG_WARNING, "odd");
  host.SetAnswers({.requestResize = false});
  EXPECT_FALSE(gui->request_resize(h, 554, 186));
  EXPECT_EQ(seen, (std::vector<std::string>{"params.rescan", "params.clear", "log", "gui.request_resize"}));
  // The hook overwrites this on every call, so 4 after the last one means a call is in the log
  // before its hook runs.
  EXPECT_EQ(logged, 4u);
  auto calls = host.Calls();
  EXPECT_EQ(calls[0].flags, static_cast<uint32_t>(CLAP_PARAM_RESCAN_VALUES));
  EXPECT_EQ(calls[1].id, 3u);
  EXPECT_EQ(calls[2].flags, static_cast<uint32_t>(CLAP_LOG_WARNING));
  EXPECT_EQ(calls[2].text, "odd");
  EXPECT_EQ(calls[3].width, 554u);
  EXPECT_FALSE(calls[3].answer);
  EXPECT_TRUE(calls[3].onMainThread);
}

}  // namespace
}  // namespace marlin::testhost::clap
