/*
 * Writes and reads the component state as a little-endian byte stream: magic, version, parameter
 * count, id and value pairs, then a marker with optional processor data. Save emits the pieces in
 * that order and hands the tail to saveCustom. Load checks the header, collects values through
 * decodeParams, lets loadCustom deal with the tail, and only then touches the registry's
 * parameters. Both sides must agree on field order and width, since apart from the custom block's
 * length nothing in the stream describes its own layout.
 */
#include "pkg/framework/state/manager.hpp"

#include <bit>
#include <cstring>
#include <limits>

#include "pkg/errors/format.hpp"

namespace marlin::framework::state {

namespace {

constexpr uint8_t kMagic[6] = {'M', 'A', 'R', 'L', 'I', 'N'};

// Emits the value's bit pattern lowest byte first, whatever the machine's byte order; a uint32_t
// 300 becomes 2C 01 00 00. Doubles go through the same shifts by way of their 64-bit pattern, so
// they survive a round trip exactly.
template <typename T>
errors::Error writeLE(Writer& w, T value) {
  uint8_t bytes[sizeof(T)];
  auto bits = std::bit_cast<std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>>(value);
  for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(bits >> (8 * i));
  return WriteAll(w, bytes);
}

template <typename T>
errors::Error readLE(Reader& r, T& out) {
  uint8_t bytes[sizeof(T)];
  if (auto err = ReadFull(r, bytes)) return err;
  std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t> bits = 0;
  // Each byte is widened before the shift, because a plain uint8_t would be promoted to int and
  // shifts of 32 or more, needed for doubles, would be undefined. Bytes 2C 01 00 00 give 0x2C + (1
  // << 8) = 300.
  for (size_t i = 0; i < sizeof(T); ++i) bits |= static_cast<decltype(bits)>(bytes[i]) << (8 * i);
  out = std::bit_cast<T>(bits);
  return {};
}

}  // namespace

// A null registry is accepted here and reported later, as ErrNilRegistry, by Save and Load.
std::unique_ptr<Manager> NewManager(std::shared_ptr<param::Registry> registry) {
  return std::make_unique<Manager>(std::move(registry));
}

// Two parameters and no custom saver give 6 + 4 + 4 + 2 * 12 + 4 = 42 bytes. Bytes written before
// a failing step stay in the writer, so output is usable only when no error is returned.
errors::Error Manager::Save(Writer& w) const {
  if (!registry_) return ErrNilRegistry;
  std::vector<param::Parameter*> params = registry_->All();
  if (auto err = WriteAll(w, kMagic)) return errors::Errorf("write state header: %w", {err});
  if (auto err = writeLE<uint32_t>(w, kStateVersion)) return errors::Errorf("write state version: %w", {err});
  // The count is stored as a signed 32-bit field, so a larger size would turn negative in the cast
  // below and be refused by Load.
  if (params.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    return errors::Errorf("%w: %d parameters exceed the format limit", {ErrInvalidFormat, params.size()});
  }
  if (auto err = writeLE<int32_t>(w, static_cast<int32_t>(params.size()))) {
    return errors::Errorf("write parameter count: %w", {err});
  }
  for (param::Parameter* p : params) {
    if (auto err = writeLE<uint32_t>(w, p->ID())) return errors::Errorf("write parameter %d id: %w", {p->ID(), err});
    if (auto err = writeLE<double>(w, p->GetNormalized())) {
      return errors::Errorf("write parameter %d value: %w", {p->ID(), err});
    }
  }
  return saveCustom(w);
}

errors::Error Manager::saveCustom(Writer& w) const {
  if (!customSave_) {
    if (auto err = writeLE<uint32_t>(w, 0)) return errors::Errorf("write custom state marker: %w", {err});
    return {};
  }
  // The block is built in memory first because its length precedes it in the stream. It also means
  // a failing save function leaves neither marker nor partial block behind.
  BufferWriter custom;
  if (auto err = customSave_(custom)) return errors::Errorf("save custom state: %w", {err});
  if (auto err = writeLE<uint32_t>(w, 1)) return errors::Errorf("write custom state marker: %w", {err});
  if (auto err = writeLE<uint64_t>(w, custom.Bytes().size())) {
    return errors::Errorf("write custom state length: %w", {err});
  }
  if (auto err = WriteAll(w, custom.Bytes())) return errors::Errorf("write custom state: %w", {err});
  return {};
}

errors::Error Manager::Load(Reader& r) const {
  if (!registry_) return ErrNilRegistry;
  uint8_t magic[6];
  if (auto err = ReadFull(r, magic)) return errors::Errorf("read state header: %w", {err});
  if (std::memcmp(magic, kMagic, sizeof magic) != 0) return errors::Errorf("%w: bad magic header", {ErrInvalidFormat});
  uint32_t version = 0;
  if (auto err = readLE(r, version)) return errors::Errorf("read state version: %w", {err});
  // Older versions stay readable; 0 and anything newer than kStateVersion are refused before any
  // version-dependent field is read.
  if (version == 0 || version > kStateVersion) {
    return errors::Errorf("%w: %d (supported: 1..%d)", {ErrUnsupportedVersion, version, kStateVersion});
  }
  int32_t count = 0;
  if (auto err = readLE(r, count)) return errors::Errorf("read parameter count: %w", {err});
  if (count < 0) return errors::Errorf("%w: negative parameter count %d", {ErrInvalidFormat, count});

  // Values wait here so that an error in a later pair or in the custom block leaves every
  // parameter as it was.
  std::vector<pendingValue> pending;
  if (auto err = decodeParams(r, count, pending)) return err;
  errors::Error customErr = loadCustom(r, version);
  // ErrNoCustomLoader is the one error that does not stop the load: parameters are still applied,
  // and the caller receives it afterwards as the result.
  if (customErr && !errors::Is(customErr, ErrNoCustomLoader)) return customErr;
  for (const auto& p : pending) p.param->SetNormalized(p.value);
  return customErr;
}

errors::Error Manager::decodeParams(Reader& r, int32_t count, std::vector<pendingValue>& pending) const {
  for (int32_t k = 0; k < count; ++k) {
    uint32_t id = 0;
    if (auto err = readLE(r, id)) return errors::Errorf("read parameter id: %w", {err});
    double value = 0;
    if (auto err = readLE(r, value)) return errors::Errorf("read parameter %d value: %w", {id, err});
    auto [param, ok] = registry_->GetOK(id);
    // An id the registry does not know is dropped after its value has been read, which keeps the
    // reader aligned on the next pair. A repeated id is queued twice, and the later value wins
    // when Load applies them in order.
    if (ok) pending.push_back({param, value});
  }
  return {};
}

errors::Error Manager::loadCustom(Reader& r, uint32_t version) const {
  uint32_t marker = 0;
  if (auto err = readLE(r, marker)) return errors::Errorf("read custom state marker: %w", {err});
  if (marker == 0) return {};
  // Version 2 puts a length before the block; version 1 has none, so its block runs to the end of
  // the stream and the loader reads straight from r.
  if (version == 2) {
    uint64_t length = 0;
    if (auto err = readLE(r, length)) return errors::Errorf("read custom state length: %w", {err});
    // Checked before the block is skipped or read, so the limit holds with or without a loader.
    // Exactly 67108864 bytes still pass.
    if (length > kMaxCustomStateLength) {
      return errors::Errorf("%w: custom state length %d exceeds limit %d",
                            {ErrInvalidFormat, length, kMaxCustomStateLength});
    }
    if (!customLoad_) {
      if (auto err = Skip(r, length)) return errors::Errorf("skip custom state: %w", {err});
      return ErrNoCustomLoader;
    }
    // The loader sees the block only once all of it has arrived: a stream that ends
    // inside the block must leave the processor's own state untouched as well. What
    // the loader leaves unread is skipped with the rest of the buffer. The length is
    // the stream's own claim, so the buffer grows with what actually arrives.
    std::vector<uint8_t> payload;
    if (auto err = ReadExactly(r, length, payload)) return errors::Errorf("read custom state: %w", {err});
    BytesReader block(payload);
    if (auto err = customLoad_(block)) return errors::Errorf("load custom state: %w", {err});
    return {};
  }
  if (!customLoad_) {
    if (auto err = Drain(r)) return errors::Errorf("skip custom state: %w", {err});
    return ErrNoCustomLoader;
  }
  if (auto err = customLoad_(r)) return errors::Errorf("load custom state: %w", {err});
  return {};
}

}  // namespace marlin::framework::state
