#include "internal/programbank/bank.hpp"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace marlin::programbank {

namespace {

constexpr uint8_t kMagic[4] = {'P', 'B', '0', '1'};

void putUint64LE(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t getUint64LE(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(p[i]) << (8 * i);
  return v;
}

}  // namespace

Bank::tableUse::tableUse(const Bank& b) : bank(b) {
  // Counted before the pointer is read, so a Load that sees no user after its
  // publishing store knows nobody can still hold the table it replaced.
  bank.users.fetch_add(1);
  t = bank.slots.load();
}

Bank::tableUse::~tableUse() { bank.users.fetch_sub(1); }

Bank::Bank(std::vector<framework::param::Parameter*> c, int32_t n)
    : controls(std::move(c)), count(n < 0 ? 0 : n) {}

Bank::~Bank() {
  delete slots.load();  // retired tables go with their list
}

std::unique_ptr<Bank> Bank::New(std::vector<framework::param::Parameter*> controls,
                                int32_t count, const DefaultValueFunc& defaultValue) {
  std::unique_ptr<Bank> bank(new Bank(std::move(controls), count));
  const int32_t nc = static_cast<int32_t>(bank->controls.size());
  auto table = std::make_unique<slotValues>(static_cast<size_t>(bank->count) * bank->controls.size());
  for (int32_t p = 0; p < bank->count; ++p) {
    for (int32_t c = 0; c < nc; ++c) {
      double v = defaultValue ? defaultValue(p, c) : 0;
      table->values[static_cast<size_t>(p) * static_cast<size_t>(nc) + static_cast<size_t>(c)]
          .store(std::bit_cast<uint64_t>(v));
    }
  }
  bank->slots.store(table.release());
  return bank;
}

void Bank::BindSelector(framework::param::Parameter* s) { selector.store(s); }

size_t Bank::ChunkSize() const {
  return sizeof kMagic + 8 * static_cast<size_t>(count) * controls.size();
}

void Bank::Select(int32_t index) {
  if (index < 0 || index >= count) return;
  int32_t previous = active.exchange(index);
  if (framework::param::Parameter* sel = selector.load()) {
    // The selector still holds the program being left. A value that is no
    // program index (NaN, or beyond 32 bits) counts as none, so nothing is stored.
    double t = std::trunc(sel->GetPlain());
    previous = (t >= 0 && t < static_cast<double>(count)) ? static_cast<int32_t>(t) : -1;
  }
  if (index == previous) return;

  tableUse use(*this);
  slotValues& table = use.table();
  const size_t nc = controls.size();
  if (previous >= 0 && previous < count) {
    size_t base = static_cast<size_t>(previous) * nc;
    table.revision.fetch_add(1);
    for (size_t c = 0; c < nc; ++c) {
      table.values[base + c].store(std::bit_cast<uint64_t>(controls[c]->GetNormalized()));
    }
    table.revision.fetch_add(1);
  }
  size_t base = static_cast<size_t>(index) * nc;
  for (size_t c = 0; c < nc; ++c) {
    controls[c]->SetNormalized(std::bit_cast<double>(table.values[base + c].load()));
  }
}

std::vector<uint8_t> Bank::Encode() const {
  tableUse use(*this);
  const slotValues& table = use.table();
  std::vector<uint8_t> chunk(sizeof kMagic + 8 * table.values.size());
  std::memcpy(chunk.data(), kMagic, sizeof kMagic);
  for (;;) {
    uint64_t before = table.revision.load();
    if (before & 1) {
      std::this_thread::yield();  // a write-back is under way: let it finish
      continue;
    }
    for (size_t i = 0; i < table.values.size(); ++i) {
      putUint64LE(chunk.data() + sizeof kMagic + 8 * i, table.values[i].load());
    }
    // A write-back that started and ended during the copy leaves the counter moved
    // on by two: the copy may hold half of it, so it is taken again.
    if (table.revision.load() == before) break;
  }
  return chunk;
}

errors::Error Bank::Decode(std::span<const uint8_t> chunk) {
  if (chunk.empty()) return {};
  if (chunk.size() != ChunkSize() || std::memcmp(chunk.data(), kMagic, sizeof kMagic) != 0) {
    return errInvalidState;
  }
  auto table = std::make_unique<slotValues>(static_cast<size_t>(count) * controls.size());
  for (size_t i = 0; i < table->values.size(); ++i) {
    uint64_t bits = getUint64LE(chunk.data() + sizeof kMagic + 8 * i);
    double v = std::bit_cast<double>(bits);
    if (!(v >= 0 && v <= 1)) return errInvalidState;  // NaN fails both comparisons
    table->values[i].store(bits);
  }

  std::lock_guard lock(retiredMu);
  retired.reserve(retired.size() + 1);  // so that keeping the old table cannot fail
  retired.emplace_back(slots.exchange(table.release()));
  freeRetired();
  return {};
}

void Bank::freeRetired() {
  // Users that fetched a replaced table are counted from before their fetch, so no
  // user now means no user of any retired table; later users get the new one.
  if (users.load() == 0) retired.clear();
}

}  // namespace marlin::programbank
