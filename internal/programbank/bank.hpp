// The program bank remembers, for every factory program, the normalized values of a
// fixed list of controls. Selecting a program writes the controls back into the slot
// of the program being left and loads them from the slot of the program entered, so
// edits made under one program survive a switch away and back.
//
// No lock: the audio thread may select while the UI thread saves. Every cell is
// atomic, a revision counter makes the write-back a sequence-counted section that
// Save retries around, and Load publishes a whole new table with one pointer store.
#pragma once

#include <algorithm>
#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "pkg/errors/errors.hpp"
#include "pkg/framework/param/parameter.hpp"
#include "pkg/errors/kinds.hpp"

namespace marlin::programbank {

inline const errors::Error& errInvalidState = errors::Fixed("invalid program bank state");

// A byte sink: Write takes the bytes and reports how many it accepted and an error.
template <typename W>
concept Writer = requires(W& w, std::span<const uint8_t> p) {
  { w.Write(p).value } -> std::convertible_to<int64_t>;
  { w.Write(p).err } -> std::convertible_to<errors::Error>;
};

// A byte source: Read fills the buffer and reports how many bytes it gave and an
// error; 0 bytes without an error means the end.
template <typename R>
concept Reader = requires(R& r, std::span<uint8_t> p) {
  { r.Read(p).value } -> std::convertible_to<int64_t>;
  { r.Read(p).err } -> std::convertible_to<errors::Error>;
};

class Bank {
 public:
  using DefaultValueFunc = std::function<double(int32_t program, int32_t control)>;

  // A bank over the controls with count programs, every slot filled from
  // defaultValue, program by program and control by control.
  static std::unique_ptr<Bank> New(std::vector<framework::param::Parameter*> controls,
                                   int32_t count, const DefaultValueFunc& defaultValue);
  ~Bank();
  Bank(const Bank&) = delete;
  Bank& operator=(const Bank&) = delete;

  // Once bound, the selector's value names the current program instead of the
  // last index passed to Select.
  void BindSelector(framework::param::Parameter* selector);

  // Switches to program index: writes the controls into the slot of the program
  // being left (when that is a valid program) and loads the entered program's slot
  // into them. Out-of-range indices and the current program are ignored.
  // Allocates nothing and takes no lock: safe on the audio thread.
  void Select(int32_t index);

  // Writes the "PB01" chunk in one call. A writer error comes back unchanged; a
  // write that takes fewer bytes without an error gives errors::ErrShortWrite.
  template <Writer W>
  errors::Error Save(W& writer) {
    std::vector<uint8_t> chunk = Encode();
    auto res = writer.Write(std::span<const uint8_t>(chunk));
    if (res.err) return res.err;
    if (static_cast<int64_t>(res.value) < static_cast<int64_t>(chunk.size())) {
      return errors::ErrShortWrite;
    }
    return {};
  }

  // Reads one chunk to the end of the reader and replaces the whole table with it,
  // or changes nothing: errInvalidState for a wrong size, magic or value; an empty
  // input is no bank data and succeeds. The controls keep their values until the
  // next switch. A reader error comes back unchanged.
  template <Reader R>
  errors::Error Load(R& reader) {
    // One byte more than a valid chunk, so that an over-long chunk is seen.
    std::vector<uint8_t> buf(ChunkSize() + 1);
    size_t got = 0;
    while (got < buf.size()) {
      auto res = reader.Read(std::span<uint8_t>(buf).subspan(got));
      if (res.err) return res.err;
      if (res.value <= 0) break;
      got += std::min(static_cast<size_t>(res.value), buf.size() - got);
    }
    return Decode(std::span<const uint8_t>(buf.data(), got));
  }

  // The chunk of the current table, copied with no write-back in progress.
  std::vector<uint8_t> Encode() const;
  // Replaces the table from a chunk (see Load); empty means no data.
  errors::Error Decode(std::span<const uint8_t> chunk);

  // 4 + 8 × count × number of controls.
  size_t ChunkSize() const;

 private:
  struct slotValues {
    explicit slotValues(size_t cells) : values(cells) {}
    std::atomic<uint64_t> revision{0};  // odd while a slot is being rewritten
    std::vector<std::atomic<uint64_t>> values;  // program-major bits of normalized values
  };

  // Keeps a table from being freed while it is used: Load retires the table it
  // replaces and frees retired tables only when no user is counted.
  class tableUse {
   public:
    explicit tableUse(const Bank& b);
    ~tableUse();
    slotValues& table() const { return *t; }

   private:
    const Bank& bank;
    slotValues* t;
  };

  Bank(std::vector<framework::param::Parameter*> controls, int32_t count);
  void freeRetired();

  std::vector<framework::param::Parameter*> controls;
  int32_t count;
  std::atomic<framework::param::Parameter*> selector{nullptr};
  std::atomic<int32_t> active{0};
  std::atomic<slotValues*> slots{nullptr};

  mutable std::atomic<int64_t> users{0};
  std::mutex retiredMu;  // Load and destruction only, never the audio thread
  std::vector<std::unique_ptr<slotValues>> retired;
};

}  // namespace marlin::programbank
