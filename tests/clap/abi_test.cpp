// The CLAP declarations against the format's published LP64 ABI: record sizes,
// constants and id strings as both languages see them, and records written from
// C read back in C++ and at their published byte offsets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "clap/clap.h"
#include "abi_c_check.h"

namespace {

// The list expands a second time here, now with the C++ sizeof beside the published size. Both
// languages are held to the published number and not just to each other, so a mistake that they
// share still fails.
TEST(ClapLayout, RecordSizesAgreeBetweenCAndCpp) {
  const struct {
    const char* name;
    size_t cppSize;
    size_t published;
  } cases[] = {
#define RECORD(type, published) {#type, sizeof(type), published},
      CLAP_ABI_RECORDS(RECORD)
#undef RECORD
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clap_abi_c_record_size(c.name), c.published) << c.name;
    EXPECT_EQ(c.cppSize, c.published) << c.name;
  }
  // Proves that a misspelt name is reported as 0 and does not match some row by accident.
  EXPECT_EQ(clap_abi_c_record_size("no_such_record"), 0u);
}

// Works like the size test, with each value widened to long long so that enumerators and unsigned
// macros compare as one type.
TEST(ClapLayout, ConstantsAgreeBetweenCAndCpp) {
  const struct {
    const char* name;
    long long cppValue;
    long long published;
  } cases[] = {
#define CONSTANT(constant, published) {#constant, static_cast<long long>(constant), published},
      CLAP_ABI_CONSTANTS(CONSTANT)
#undef CONSTANT
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clap_abi_c_constant(c.name), c.published) << c.name;
    EXPECT_EQ(c.cppValue, c.published) << c.name;
  }
}

// The C++ and published texts are held as std::string, so the comparisons look at characters and
// not at pointer addresses, which may differ between the two compiled files.
TEST(ClapLayout, IdStringsAgreeBetweenCAndCpp) {
  const struct {
    const char* name;
    std::string cppText;
    std::string published;
  } cases[] = {
#define STRING(constant, published) {#constant, constant, published},
      CLAP_ABI_STRINGS(STRING)
#undef STRING
  };
  for (const auto& c : cases) {
    const char* cText = clap_abi_c_string(c.name);
    // Fatal on purpose: the next line compares cText with a std::string, which is undefined for a
    // null pointer.
    ASSERT_NE(cText, nullptr) << c.name;
    EXPECT_EQ(cText, c.published) << c.name;
    EXPECT_EQ(c.cppText, c.published) << c.name;
  }
}

// Reads a T from raw bytes. memcpy avoids alignment and aliasing trouble at any offset, but
// nothing checks the range: offset + sizeof(T) must stay within the record, and T must be
// trivially copyable.
template <typename T>
T At(const void* record, size_t offset) {
  T v;
  std::memcpy(&v, static_cast<const unsigned char*>(record) + offset, sizeof v);
  return v;
}

// The first half reads through the C++ field names, the second through fixed offsets. If both
// languages shared a misplaced field, the named reads would still agree and only the offset reads
// would fail.
TEST(ClapLayout, ParamValueEventWrittenInCReadsBackInCpp) {
  clap_event_param_value_t e;
  clap_abi_c_fill_param_value(&e);
  EXPECT_EQ(e.header.size, sizeof e);
  EXPECT_EQ(e.header.time, 300u);
  EXPECT_EQ(e.header.space_id, CLAP_CORE_EVENT_SPACE_ID);
  EXPECT_EQ(e.header.type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(e.header.flags, static_cast<uint32_t>(CLAP_EVENT_IS_LIVE));
  EXPECT_EQ(e.param_id, 4u);
  EXPECT_EQ(e.cookie, &e);
  EXPECT_EQ(e.note_id, -1);
  EXPECT_EQ(e.key, -1);
  EXPECT_EQ(e.value, -7.25);
  // The bytes at the published offsets, independent of the declarations.
  EXPECT_EQ(At<uint32_t>(&e, 0), 56u);
  EXPECT_EQ(At<uint32_t>(&e, 4), 300u);
  // The type follows size (0 to 3), time (4 to 7) and the 16-bit space_id (8 to 9).
  EXPECT_EQ(At<uint16_t>(&e, 10), 5u);
  EXPECT_EQ(At<uint32_t>(&e, 16), 4u);
  // param_id ends at 20, and the 8-byte alignment of a pointer moves the cookie to 24.
  EXPECT_EQ(At<void*>(&e, 24), &e);
  EXPECT_EQ(At<int16_t>(&e, 40), -1);
  // The 16-bit key ends at 42; the double's alignment moves the value to 48, and its 8 bytes
  // complete the 56.
  EXPECT_EQ(At<double>(&e, 48), -7.25);
}

TEST(ClapLayout, X11WindowIdFollowsTheApiPointer) {
  clap_window_t w{};
  clap_abi_c_fill_x11_window(&w);
  EXPECT_STREQ(w.api, "x11");
  EXPECT_EQ(w.x11, 0x2a00017UL);
  // The api pointer fills bytes 0 to 7, so the union starts at 8; unsigned long is 8 bytes wide
  // under LP64.
  EXPECT_EQ(At<unsigned long>(&w, 8), 0x2a00017UL);
}

}  // namespace
