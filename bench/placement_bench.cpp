// Whether the grain engine's cost depends on where its memory lands, or on what
// runs beside it. A host creates each instance in a fresh process, at whatever
// addresses its allocator and the stack randomisation give, on whichever processor
// the scheduler picks. This program times the same work with one thing changed at
// a time, so that a spread between instances can be traced to its cause.
//
// Each measurement runs two channels the way the processor does (configured alike
// before every block, the pair call, subnormals flushed; 48 kHz, grain 2447
// samples, +2 semitones) over two seconds of audio, best of five passes after one
// that warms up, and reports x real time of the thread's CPU time.
//
//   placement_bench [stages=5] [placements=64] [block=512] [sweeps] [pause_ms=50]
//
// sweeps is a comma list (default: all placement sweeps, not time or busy):
//   own    both channels' buffers moved together over 4 KiB
//   apart  the right channel's buffers moved against the left's over 4 KiB
//   host   the host's input and output buffers moved against the engine's
//   inout  the host's output moved against its input
//   stack  the stack under the process call moved over 4 KiB
//   time   one placement again and again (placements times, pause_ms apart), with
//          the AVX2 kernel and a scalar control beside it: a change over time that
//          no placement explains
//   busy   every sweep with a thread on another processor storing at random into
//          32 KiB all along, as a neighbour on the same physical core would
// The engine's allocations are cut in order from an arena, 16-byte aligned like
// malloc's, so that a pad moves what follows it exactly; each placement prints as
// x@L/D: x real time, the left buffer's offset in its 4 KiB page, and the right
// buffer's distance from the left one modulo 4 KiB.
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "internal/tarngranular/channel.hpp"
#include "plugins/pitch/quiverline/subnormals.hpp"

// While the arena is active, every allocation is cut from it in order, 16-byte
// aligned, and never given back.
namespace arena {
char* base = nullptr;
bool active = false;
size_t used = 0;
size_t capacity = 0;
}  // namespace arena

void* operator new(size_t n) {
  if (arena::active) {
    const size_t at = (arena::used + 15) & ~size_t{15};
    if (at + n <= arena::capacity) {
      arena::used = at + n;
      return arena::base + at;
    }
  }
  void* p = std::malloc(n ? n : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void operator delete(void* p) noexcept {
  if (arena::base != nullptr && static_cast<char*>(p) >= arena::base && static_cast<char*>(p) < arena::base + arena::capacity) return;
  std::free(p);
}
void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

using marlin::tarngranular::Channel;

constexpr int64_t kCapacity = 48001;
constexpr int64_t kRate = 48000;
constexpr int64_t kSize = 2447;
constexpr int64_t kSeconds = 2;

double cpuNow() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct placement {
  size_t ownPad = 0;    // bytes of arena before the left channel
  size_t apartPad = 0;  // bytes of arena between the left and the right channel
  size_t inShift = 0;   // floats the host's input starts past its allocation
  size_t outShift = 0;  // floats the host's output starts past its allocation
  size_t stackPad = 0;  // bytes of stack under the process calls
};

struct run {
  int64_t stages;
  int64_t block;
  const float* in[2];
  float* out[2];
  Channel* left;
  Channel* right;
};

__attribute__((noinline)) void processAll(const run& r) {
  const int64_t frames = kSeconds * kRate;
  for (int64_t done = 0; done < frames; done += r.block) {
    const int64_t n = std::min(r.block, frames - done);
    r.left->Configure(kSize, r.stages, 2.0);
    r.right->Configure(kSize, r.stages, 2.0);
    Channel::ProcessPair(*r.left, *r.right, r.in[0] + done, r.in[1] + done, r.out[0] + done, r.out[1] + done, n);
    quiverline::flushSubnormals(std::span<float>(r.out[0] + done, static_cast<size_t>(n)));
    quiverline::flushSubnormals(std::span<float>(r.out[1] + done, static_cast<size_t>(n)));
  }
}

__attribute__((noinline)) void processOnStack(const run& r, size_t pad) {
  // The pad is touched so that the stack really moves under the calls.
  volatile char* below = static_cast<volatile char*>(__builtin_alloca(pad + 1));
  below[0] = 0;
  processAll(r);
  below[pad] = 0;
}

struct measured {
  double x = 0;       // x real time
  size_t left = 0;    // the left buffer's offset in its page
  size_t apart = 0;   // the right buffer's distance from the left one, modulo 4 KiB
};

measured timePlacement(int64_t stages, int64_t block, Channel::InstructionSet set, const placement& p,
                       const std::vector<float>& signal) {
  const int64_t frames = kSeconds * kRate;
  const size_t room = static_cast<size_t>(frames) + 2048;
  std::vector<float> inL(room), inR(room), outL(room), outR(room);
  std::copy(signal.begin(), signal.begin() + frames, inL.begin() + static_cast<long>(p.inShift));
  std::copy(signal.begin() + frames, signal.begin() + 2 * frames, inR.begin() + static_cast<long>(p.inShift));

  static std::vector<char> space(size_t{4} << 20);
  arena::base = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(space.data()) + 4095) & ~uintptr_t{4095});
  arena::capacity = space.size() - 4096;
  arena::used = p.ownPad;
  arena::active = true;
  auto left = std::make_unique<Channel>();
  left->Reserve(kCapacity);
  arena::used += p.apartPad;
  auto right = std::make_unique<Channel>();
  right->Reserve(kCapacity);
  arena::active = false;
  left->Use(set);
  right->Use(set);

  measured m;
  const auto at = [](const Channel& c) { return reinterpret_cast<uintptr_t>(c.Buffer().data()); };
  m.left = at(*left) % 4096;
  m.apart = (at(*right) - at(*left)) % 4096;
  run r{stages, block, {inL.data() + p.inShift, inR.data() + p.inShift},
        {outL.data() + p.outShift, outR.data() + p.outShift}, left.get(), right.get()};
  for (int pass = 0; pass < 6; ++pass) {
    const double t0 = cpuNow();
    processOnStack(r, p.stackPad);
    const double t = cpuNow() - t0;
    if (pass > 0) m.x = std::max(m.x, static_cast<double>(kSeconds) / t);
  }
  return m;
}

void report(const char* name, std::vector<double> xs) {
  std::sort(xs.begin(), xs.end());
  std::printf("\n%-6s fastest %.0f median %.0f slowest %.0f slowest/fastest %.2f\n", name, xs.back(), xs[xs.size() / 2],
              xs.front(), xs.front() / xs.back());
}

void sweep(const char* name, int64_t stages, int64_t block, int64_t placements, const std::vector<float>& signal,
           placement (*place)(size_t step)) {
  std::vector<double> xs;
  std::printf("%-6s", name);
  for (int64_t i = 0; i < placements; ++i) {
    const measured m = timePlacement(stages, block, Channel::Best(), place(static_cast<size_t>(i * 4096 / placements)), signal);
    xs.push_back(m.x);
    std::printf(" %.0f@%zu/%zu", m.x, m.left, m.apart);
    std::fflush(stdout);
  }
  report(name, xs);
}

// A fixed piece of scalar arithmetic that touches no memory: a control for changes
// of the machine's speed that are not particular to the engine. Millions of its
// steps per second of the thread's CPU time.
double controlSpeed() {
  const double t0 = cpuNow();
  double a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int64_t i = 0; i < 2000000; ++i) {
    for (double& v : a) v = v * 0.999999 + 1e-7;
    benchmark::DoNotOptimize(a);
  }
  return 16.0 / (cpuNow() - t0);
}

// Stores at random places of 32 KiB until told to stop, on a processor other than
// the one the program started on: the load and store traffic of a neighbour.
void busyNeighbour(std::atomic<bool>& stop, int cpu) {
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
  constexpr uint32_t bytes = 32 << 10;
  std::vector<uint8_t> room(bytes);
  volatile uint8_t* at = room.data();
  uint32_t x = 1;
  while (!stop.load(std::memory_order_relaxed)) {
    for (int i = 0; i < 4096; ++i) {
      x = x * 1664525u + 1013904223u;
      at[x & (bytes - 1)] = static_cast<uint8_t>(at[x & (bytes - 1)] + 1);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t stages = argc > 1 ? std::atoll(argv[1]) : 5;
  const int64_t placements = argc > 2 ? std::max<int64_t>(1, std::atoll(argv[2])) : 64;
  const int64_t block = argc > 3 ? std::max<int64_t>(1, std::atoll(argv[3])) : 512;
  const char* only = argc > 4 ? argv[4] : "own,apart,host,inout,stack";
  const long pauseMs = argc > 5 ? std::atol(argv[5]) : 50;
  const auto want = [&](const char* n) { return std::strstr(only, n) != nullptr; };

  // Pinned to the processor it starts on, so that the neighbour is elsewhere.
  const int home = sched_getcpu();
  cpu_set_t mine;
  CPU_ZERO(&mine);
  CPU_SET(home, &mine);
  pthread_setaffinity_np(pthread_self(), sizeof mine, &mine);
  std::atomic<bool> stop{false};
  std::thread neighbour;
  if (want("busy")) {
    const int other = home == 0 ? 1 : 0;
    neighbour = std::thread(busyNeighbour, std::ref(stop), other);
    std::printf("neighbour storing on processor %d, engine on %d\n", other, home);
  }

  std::vector<float> signal(static_cast<size_t>(2 * kSeconds * kRate));
  uint32_t seed = 1;
  for (float& v : signal) {
    seed = seed * 1664525u + 1013904223u;
    v = static_cast<float>(static_cast<int32_t>(seed)) * (0.5f / 2147483648.0f);
  }
  std::printf("stages %lld, block %lld, %lld placements, x real time (CPU time of the thread)\n", static_cast<long long>(stages),
              static_cast<long long>(block), static_cast<long long>(placements));

  if (want("own")) sweep("own", stages, block, placements, signal, [](size_t s) { return placement{.ownPad = s}; });
  if (want("apart")) sweep("apart", stages, block, placements, signal, [](size_t s) { return placement{.apartPad = s}; });
  if (want("host")) {
    sweep("host", stages, block, placements, signal, [](size_t s) { return placement{.inShift = s / 4, .outShift = s / 4}; });
  }
  if (want("inout")) sweep("inout", stages, block, placements, signal, [](size_t s) { return placement{.outShift = s / 4}; });
  if (want("stack")) sweep("stack", stages, block, placements, signal, [](size_t s) { return placement{.stackPad = s}; });
  if (want("time")) {
    const bool avx2 = Channel::Supports(Channel::InstructionSet::Avx2);
    std::vector<double> xs;
    std::printf("time   engine/avx2/control");
    for (int64_t i = 0; i < placements; ++i) {
      const double x = timePlacement(stages, block, Channel::Best(), placement{}, signal).x;
      const double y = avx2 ? timePlacement(stages, block, Channel::InstructionSet::Avx2, placement{}, signal).x : 0;
      xs.push_back(x);
      std::printf(" %.0f/%.0f/%.0f", x, y, controlSpeed());
      std::fflush(stdout);
      timespec pause{pauseMs / 1000, (pauseMs % 1000) * 1000000};
      nanosleep(&pause, nullptr);
    }
    report("time", xs);
  }
  stop = true;
  if (neighbour.joinable()) neighbour.join();
  return 0;
}
