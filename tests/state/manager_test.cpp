// The state stream of a small registry: the bytes it saves, the exact error of every
// step that can fail, and the rule that a failed load changes no parameter.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/param/builder.hpp"
#include "pkg/framework/param/registry.hpp"
#include "pkg/framework/state/io.hpp"
#include "pkg/framework/state/manager.hpp"
#include "pkg/errors/kinds.hpp"

namespace marlin::framework::state {
namespace {

// A state stream built field by field.
struct stream {
  // The append methods return the stream itself, so a test chains them in file order and takes b
  // at the end.
  std::vector<uint8_t> b;

  // Adds just the characters, with no length and no terminator: raw("abc") is three bytes.
  stream& raw(std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
    return *this;
  }
  // Least significant byte first whatever the host's own order: 0x01020304 becomes 04 03 02 01.
  stream& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  stream& u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  // Twelve bytes: the id, then the bit pattern of the double, so that a NaN goes in unchanged too.
  stream& entry(uint32_t id, double v) { return u32(id).u64(std::bit_cast<uint64_t>(v)); }
  // Magic, version and count.
  static stream head(uint32_t version, int32_t count) {
    stream s;
    // The count is signed so that a test can ask for a negative one: -1 is stored as FF FF FF FF.
    // The head comes to 6 + 4 + 4 = 14 bytes.
    s.raw("MARLIN").u32(version).u32(static_cast<uint32_t>(count));
    return s;
  }
};

// Three parameters at 0.25, 0.5 and 0.75.
struct Fixture {
  std::shared_ptr<param::Registry> registry = param::NewRegistry();
  std::vector<uint8_t> loaded;  // what the custom loader read
  // Calls of the custom loader. It tells a loader that ran on an empty block from one that never
  // ran, since loaded is empty in both cases.
  int loads = 0;

  Fixture() {
    const uint32_t ids[] = {10, 20, 30};
    for (int k = 0; k < 3; ++k) {
      // Appended rather than "p" + to_string: GCC 12 warns falsely (-Wrestrict) on
      // that operator+ inlined at -O2 for aarch64.
      std::string name = "p";
      name += std::to_string(ids[k]);
      // Multiples of 0.25 are exact in binary, so the tests can compare these values with ==.
      auto p = param::New(ids[k], name).Default(0.25 * (k + 1)).Build();
      // EXPECT rather than ASSERT: a fatal assertion returns from its function, which GoogleTest
      // does not allow in a constructor.
      EXPECT_FALSE(registry->Add(p));
    }
  }

  std::vector<double> values() const {
    return {registry->Get(10)->GetNormalized(), registry->Get(20)->GetNormalized(),
            registry->Get(30)->GetNormalized()};
  }

  // A manager whose custom loader keeps up to `take` bytes (all with -1).
  Manager withLoader(int64_t take = -1) {
    Manager m(registry);
    // The lambda keeps a pointer to this fixture, so the fixture must outlive the manager and stay
    // where it is.
    m.SetCustomLoadFunc([this, take](Reader& r) -> errors::Error {
      ++loads;
      loaded.clear();
      uint8_t buf[64];
      // With take at 2 the first read asks for two bytes and the loop ends without reaching the
      // end of the block. With -1 it goes on until a read gives nothing.
      while (take < 0 || static_cast<int64_t>(loaded.size()) < take) {
        size_t want = sizeof buf;
        // The loop condition has already made sure that loaded is shorter than take, so the
        // unsigned subtraction cannot wrap.
        if (take >= 0) want = std::min<size_t>(want, static_cast<size_t>(take) - loaded.size());
        auto res = r.Read(std::span<uint8_t>(buf, want));
        if (res.err) return res.err;
        if (res.value <= 0) break;
        loaded.insert(loaded.end(), buf, buf + res.value);
      }
      return {};
    });
    return m;
  }

  errors::Error load(const Manager& m, const std::vector<uint8_t>& bytes) {
    // A new reader for each call, so loading the same bytes twice starts at the first byte both
    // times.
    BytesReader r(bytes);
    return m.Load(r);
  }
};

TEST(StateManager, SavesEveryParameterThenTheCustomBlock) {
  Fixture f;
  // Moved off its default of 0.5, so the expected bytes show that the current value is saved, and
  // the fresh registry below has something to change.
  f.registry->Get(20)->SetNormalized(0.125);
  Manager plain(f.registry);
  BufferWriter out;
  ASSERT_FALSE(plain.Save(out));
  // Without a save function the stream ends in marker 0 with nothing after it: 14 + 3 * 12 + 4 =
  // 54 bytes.
  EXPECT_EQ(out.Bytes(), stream::head(2, 3).entry(10, 0.25).entry(20, 0.125).entry(30, 0.75).u32(0).b);

  Manager custom(f.registry);
  custom.SetCustomSaveFunc([](Writer& w) { return WriteAll(w, std::vector<uint8_t>{'a', 'b', 'c'}); });
  BufferWriter withCustom;
  ASSERT_FALSE(custom.Save(withCustom));
  // Marker 1 is followed by an eight-byte length and then the payload.
  const auto expected = stream::head(2, 3).entry(10, 0.25).entry(20, 0.125).entry(30, 0.75).u32(1).u64(3).raw("abc").b;
  EXPECT_EQ(withCustom.Bytes(), expected);

  // Into a fresh registry and back.
  Fixture g;
  ASSERT_FALSE(g.load(g.withLoader(), expected));
  EXPECT_EQ(g.values(), f.values());
  EXPECT_EQ(g.loaded, (std::vector<uint8_t>{'a', 'b', 'c'}));
}

TEST(StateManager, EveryFailingStepNamesItselfAndChangesNothing) {
  // A valid stream up to where the marker belongs. 0.9 and 0.1 differ from the defaults, so a
  // value applied too early would show.
  const auto params = stream::head(2, 2).entry(10, 0.9).entry(20, 0.1);
  auto with = [&](auto&& build) {
    // Works on a copy, so what one case appends does not reach the next.
    stream s = params;
    build(s);
    return s.b;
  };
  // A stream that stops between two fields gives "EOF", one that stops inside a field "unexpected
  // EOF": "MARL" is four of the six magic bytes, and "half a value" has four of eight. The length
  // over the limit comes without a payload, and the error is still about the length.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string text;
  } cases[] = {
      {"empty", {}, "read state header: EOF"},
      {"half a header", stream().raw("MARL").b, "read state header: unexpected EOF"},
      {"bad magic", stream().raw("MARLIX").u32(2).u32(0).u32(0).b, "invalid state format: bad magic header"},
      {"magic only", stream().raw("MARLIN").b, "read state version: EOF"},
      {"version 0", stream::head(0, 0).u32(0).b, "unsupported state version: 0 (supported: 1..2)"},
      {"version 3", stream::head(3, 0).u32(0).b, "unsupported state version: 3 (supported: 1..2)"},
      {"no count", stream().raw("MARLIN").u32(2).b, "read parameter count: EOF"},
      {"negative count", stream::head(2, -1).u32(0).b, "invalid state format: negative parameter count -1"},
      {"missing entry", stream::head(2, 3).entry(10, 0.9).entry(20, 0.1).b, "read parameter id: EOF"},
      {"half a value", stream::head(2, 1).u32(20).u32(0).b, "read parameter 20 value: unexpected EOF"},
      {"no marker", params.b, "read custom state marker: EOF"},
      {"no length", with([](stream& s) { s.u32(1); }), "read custom state length: EOF"},
      {"length over 64 MiB", with([](stream& s) { s.u32(1).u64(67108865); }), "invalid state format: custom state length 67108865 exceeds limit 67108864"},
      {"payload cut short", with([](stream& s) { s.u32(1).u64(10).raw("abcd"); }),
       "read custom state: unexpected EOF"},
      {"payload missing", with([](stream& s) { s.u32(1).u64(10); }), "read custom state: EOF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    auto err = f.load(f.withLoader(), c.bytes);
    EXPECT_EQ(err.Message(), c.text);
    EXPECT_EQ(f.values(), (std::vector<double>{0.25, 0.5, 0.75}));
    EXPECT_EQ(f.loads, 0) << "the processor never sees a block that did not fully arrive";
  }
  Fixture kinds;
  // The indices pick "bad magic" and "version 3" from the table above, so inserting or moving a
  // case before them means changing these numbers. errors::Is checks the kind, as the message
  // carries details of its own.
  EXPECT_TRUE(errors::Is(kinds.load(Manager(kinds.registry), cases[2].bytes), ErrInvalidFormat));
  EXPECT_TRUE(errors::Is(kinds.load(Manager(kinds.registry), cases[5].bytes), ErrUnsupportedVersion));

  // A loader that refuses its block: its error, wrapped once, and no parameter moves.
  Fixture f;
  Manager refusing(f.registry);
  refusing.SetCustomLoadFunc([](Reader&) { return errors::New("boom"); });
  // Both entries and the whole block arrive here, so the values have to be held back until the
  // loader has accepted its block.
  auto err = f.load(refusing, with([](stream& s) { s.u32(1).u64(2).raw("xy"); }));
  EXPECT_EQ(err.Message(), "load custom state: boom");
  EXPECT_EQ(f.values(), (std::vector<double>{0.25, 0.5, 0.75}));

  // Without a loader, a stream that ends inside the custom block fails the skip.
  Fixture g;
  // The block declares ten bytes and has four. A complete block without a loader ends differently:
  // its values do apply, as CustomBlocksOfBothVersions checks.
  err = g.load(Manager(g.registry), with([](stream& s) { s.u32(1).u64(10).raw("abcd"); }));
  EXPECT_EQ(err.Message(), "skip custom state: unexpected EOF");
  EXPECT_EQ(g.values(), (std::vector<double>{0.25, 0.5, 0.75}));

  BytesReader in(params.b);
  // This stream lacks its marker as well, but the missing registry is what gets reported.
  EXPECT_EQ(Manager(nullptr).Load(in), ErrNilRegistry);
  BufferWriter out;
  EXPECT_EQ(Manager(nullptr).Save(out), ErrNilRegistry);
  EXPECT_TRUE(out.Bytes().empty());
}

TEST(StateManager, ValuesApplyOnlyAtTheEndAndOnlyForKnownParameters) {
  Fixture f;
  // 99 is unknown and skipped; 30 is missing and keeps its value; 20 appears twice
  // and ends with its last value; 1.5 is clamped and NaN ignored.
  const auto bytes = stream::head(2, 5)
                         .entry(99, 0.3)
                         .entry(20, 0.6)
                         .entry(10, 1.5)
                         .entry(20, 0.7)
                         .entry(10, std::nan(""))
                         .u32(0)
                         .raw("trailing bytes are ignored")
                         .b;
  ASSERT_FALSE(f.load(f.withLoader(), bytes));
  // 10 goes to 1 by the clamp and the later NaN leaves it there; 20 takes 0.7 over the earlier
  // 0.6; 30 keeps its default.
  EXPECT_EQ(f.values(), (std::vector<double>{1, 0.7, 0.75}));
  EXPECT_EQ(f.loads, 0) << "marker 0: no custom block";
}

TEST(StateManager, CustomBlocksOfBothVersions) {
  const auto params = stream::head(2, 1).entry(10, 0.9);
  // Version 1 has no length field: the payload follows the marker directly, so the loader gets
  // "XYZ" as well, which version 2 would leave out as lying after the block.
  const auto v1 = stream::head(1, 1).entry(10, 0.9);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    int64_t take;
    std::vector<uint8_t> loaded;
  } cases[] = {
      {"any non-zero marker", stream(params).u32(7).u64(3).raw("abc").b, -1, {'a', 'b', 'c'}},
      {"loader reads less; the rest and what follows are skipped",
       stream(params).u32(1).u64(5).raw("abcdeXYZ").b, 2, {'a', 'b'}},
      {"loader sees only its block", stream(params).u32(1).u64(3).raw("abcXYZ").b, -1, {'a', 'b', 'c'}},
      {"empty block", stream(params).u32(1).u64(0).raw("XYZ").b, -1, {}},
      {"version 1: the block runs to the end", stream(v1).u32(1).raw("abcXYZ").b, -1,
       {'a', 'b', 'c', 'X', 'Y', 'Z'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    auto err = f.load(f.withLoader(c.take), c.bytes);
    ASSERT_FALSE(err) << err.Message();
    // Holds for the empty block too: a non-zero marker calls the loader even when there is nothing
    // to read.
    EXPECT_EQ(f.loads, 1);
    EXPECT_EQ(f.loaded, c.loaded);
    EXPECT_EQ(f.values()[0], 0.9);
  }

  // Without a loader the values still apply, and the error says why the block was
  // dropped; the same stream with marker 0 loads cleanly.
  for (const auto& bytes : {stream(params).u32(1).u64(3).raw("abc").b, stream(v1).u32(1).raw("abc").b}) {
    Fixture f;
    auto err = f.load(Manager(f.registry), bytes);
    // An error here does not mean that nothing changed, unlike the failures in the tests above:
    // the new value is in place when it is returned.
    EXPECT_EQ(err, ErrNoCustomLoader);
    EXPECT_EQ(err.Message(), "state contains custom data but no custom load function is registered");
    EXPECT_EQ(f.values()[0], 0.9);
  }
  Fixture g;
  EXPECT_FALSE(g.load(Manager(g.registry), stream(params).u32(0).b));
}

TEST(StateManager, TheLargestCustomBlockIsAccepted) {
  Fixture f;
  // 67108864 is 64 * 1024 * 1024, the limit itself; one byte more is the rejected case in the
  // table of failing steps.
  stream s = stream::head(2, 1).entry(10, 0.9).u32(1).u64(67108864);
  s.b.resize(s.b.size() + 67108864, 0x11);
  // The loader stops after 16 bytes, so the load also has to get past the other 67108848.
  ASSERT_FALSE(f.load(f.withLoader(16), s.b));
  EXPECT_EQ(f.loaded, std::vector<uint8_t>(16, 0x11));
  EXPECT_EQ(f.values()[0], 0.9);
}

// A sink that fails, or takes fewer bytes than given, at its n-th write.
class failingWriter : public Writer {
 public:
  failingWriter(int failAt, bool shortWrite) : failAt_(failAt), short_(shortWrite) {}
  errors::Result<int64_t> Write(std::span<const uint8_t> bytes) override {
    // Writes count from 1, and those before and after the chosen one succeed in full.
    if (++writes_ != failAt_) return {static_cast<int64_t>(bytes.size()), {}};
    // No error comes with the short count, so the caller has to compare it with the size it
    // passed.
    if (short_) return {static_cast<int64_t>(bytes.size()) - 1, {}};
    return {0, errors::New("disk full")};
  }

 private:
  int failAt_;
  bool short_;
  int writes_ = 0;
};

TEST(StateManager, SaveNamesTheWriteThatFailed) {
  auto one = param::NewRegistry();
  ASSERT_FALSE(one->Add(param::New(10, "p").Build()));
  Manager m(one);
  m.SetCustomSaveFunc([](Writer& w) { return WriteAll(w, std::vector<uint8_t>{1, 2}); });
  // In the order in which Save writes them, one write to a step: steps[k] must be the name of
  // write k + 1. A change to the stream's layout changes this list and the loop's bound.
  const char* steps[] = {"write state header",       "write state version",        "write parameter count",
                         "write parameter 10 id",    "write parameter 10 value",   "write custom state marker",
                         "write custom state length", "write custom state"};
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(steps[k]);
    failingWriter failing(k + 1, false);
    EXPECT_EQ(m.Save(failing).Message(), std::string(steps[k]) + ": disk full");
    failingWriter shortening(k + 1, true);
    auto err = m.Save(shortening);
    EXPECT_EQ(err.Message(), std::string(steps[k]) + ": short write");
    EXPECT_TRUE(errors::Is(err, errors::ErrShortWrite));
  }

  // A custom save that fails stops the save before its marker.
  Manager refusing(one);
  refusing.SetCustomSaveFunc([](Writer&) { return errors::New("nope"); });
  BufferWriter out;
  EXPECT_EQ(refusing.Save(out).Message(), "save custom state: nope");
  // Magic, version, count and one entry of twelve bytes, 26 in total: what was written before the
  // failure stays in the sink.
  EXPECT_EQ(out.Bytes().size(), 6u + 4 + 4 + 12);
}

}  // namespace
}  // namespace marlin::framework::state
