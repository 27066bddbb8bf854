// The VST3 declarations against the published Linux ABI: interface IDs read
// from their 32-digit text form, record sizes as both languages see them, and
// the Event union written from C and read from C++.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "vst3/vst3.h"
#include "abi_c_check.h"

namespace {

// 32 hex digits, left to right, are the 16 bytes in memory.
std::string BytesFromHex(std::string_view hex) {
  // Text of any other length gives an empty string, which the caller must check before comparing
  // 16 bytes.
  std::string bytes;
  if (hex.size() != 32) return bytes;
  for (size_t i = 0; i < hex.size(); i += 2) {
    // Each pair of digits becomes one byte, so "E831" gives 0xE8 and then 0x31. The cast keeps the
    // bit pattern for values above 127, where char may be signed.
    bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// One interface: a name for failure messages, the constant's 16 raw bytes, and the digits it must
// equal. An IID can contain zero bytes, as FUnknown's does, so iid must not be read as a C string.
struct IidCase {
  const char* name;
  const char* iid;
  const char* hex;
};

// The first two IID tests cover just the constants listed here, so a new interface needs its own
// row.
const IidCase kIidCases[] = {
    {"FUnknown", Vst3IID_FUnknown, "0000000000000000C000000000000046"},
    {"IPluginBase", Vst3IID_IPluginBase, "22888DDB156E45AE8358B34808190625"},
    {"IPluginFactory", Vst3IID_IPluginFactory, "7A4D811C52114A1FAED9D2EE0B43BF9F"},
    {"IPluginFactory2", Vst3IID_IPluginFactory2, "0007B650F24B4C0BA464EDB9F00B2ABB"},
    {"IPluginFactory3", Vst3IID_IPluginFactory3, "4555A2ABC1234E579B12291036878931"},
    {"IComponent", Vst3IID_IComponent, "E831FF31F2D54301928EBBEE25697802"},
    {"IAudioProcessor", Vst3IID_IAudioProcessor, "42043F99B7DA453CA569E79D9AAEC33D"},
    {"IEditController", Vst3IID_IEditController, "DCD7BBE37742448DA874AACC979C759E"},
    {"IEditController2", Vst3IID_IEditController2, "7F4EFE59F3204967AC27A3AEAFB63038"},
    {"IUnitInfo", Vst3IID_IUnitInfo, "3D4BD6B5913A4FD2A886E768A5EB92C1"},
    {"IMidiMapping", Vst3IID_IMidiMapping, "DF0FF9F749B74669B63AB7327ADBF5E5"},
    {"IConnectionPoint", Vst3IID_IConnectionPoint, "70A4156F6E6E4026989148BFAA60D8D1"},
    {"IProcessContextRequirements", Vst3IID_IProcessContextRequirements, "2A654303EF764E3D95B5FE83730EF6D0"},
    {"IAudioPresentationLatency", Vst3IID_IAudioPresentationLatency, "309ECE78EB7D4FAE8B2225D909FD08B6"},
    {"INoteExpressionController", Vst3IID_INoteExpressionController, "B7F8F85941234872911695814F3721A3"},
    {"IKeyswitchController", Vst3IID_IKeyswitchController, "1F2F76D3BFFB4B96B99527A55EBCCEF4"},
    {"IProgramListData", Vst3IID_IProgramListData, "8683B01F7B354F70A2651DEC353AF4FF"},
    {"IUnitData", Vst3IID_IUnitData, "6C389611D391455DB870B83394A0EFDD"},
    {"IPlugView", Vst3IID_IPlugView, "5BC32507D06049EAA6151B522B755B29"},
    {"IPlugViewContentScaleSupport", Vst3IID_IPlugViewContentScaleSupport, "65ED96908AC445258AADEF7A72EA703F"},
    {"IPlugFrame", Vst3IID_IPlugFrame, "367FAF01AFA946938D4DA2A0ED0882A3"},
    {"IRunLoop", Vst3IID_IRunLoop, "18C3536697764F1A9C5B83857A871389"},
    {"ITimerHandler", Vst3IID_ITimerHandler, "10BDD94F41424774821FAD8FECA72CA9"},
    {"IEventHandler", Vst3IID_IEventHandler, "561E65C913A0496F813A2C35654D7983"},
    {"IComponentHandler", Vst3IID_IComponentHandler, "93A0BEA30BD045DB8E890B0CC1E46AC6"},
    {"IComponentHandler2", Vst3IID_IComponentHandler2, "F040B4B3A36045ECABCDC045B4D5A2CC"},
    {"IComponentHandler3", Vst3IID_IComponentHandler3, "69F11617D26B400DA4B6B9647B6EBBAB"},
    {"IBStream", Vst3IID_IBStream, "C3BF6EA2309947529B6BF9901EE33E9B"},
    {"ISizeableStream", Vst3IID_ISizeableStream, "04F9549EE02F4E6E87E86A8747F4E17F"},
    {"IParameterChanges", Vst3IID_IParameterChanges, "A47796630BB64A56B44384A8466FEB9D"},
    {"IParamValueQueue", Vst3IID_IParamValueQueue, "01263A18ED074F6F98C9D3564686F9BA"},
    {"IEventList", Vst3IID_IEventList, "3A2C4214346349FEB2C4F397B9695A44"},
    {"IHostApplication", Vst3IID_IHostApplication, "58E595CCDB2D49698B6AAF8C36A664E5"},
    {"IAttributeList", Vst3IID_IAttributeList, "1E5F0AEBCC7F4533A254401138AD5EE4"},
    {"IMessage", Vst3IID_IMessage, "936F033BC6C047DBBB0882F813C1E613"},
    {"IStreamAttributes", Vst3IID_IStreamAttributes, "D6CE2FFCEFAF4B8C9E74F1BB12DA44B4"},
    {"IParameterFinder", Vst3IID_IParameterFinder, "0F618302215D4587A512073C77B9D383"},
    {"IEditControllerHostEditing", Vst3IID_IEditControllerHostEditing, "C127120870594098B9DD34B36BB0195E"},
    {"IInfoListener", Vst3IID_IInfoListener, "0F1947818D984ADABBA0C1EFC011D8D0"},
    {"IUnitHandler", Vst3IID_IUnitHandler, "4B5147F84654486B8DAB30BA163A3C56"},
    {"IUnitHandler2", Vst3IID_IUnitHandler2, "F89F8CDF699E4BA596AAC9A481452B01"},
    {"IComponentHandlerBusActivation", Vst3IID_IComponentHandlerBusActivation, "067D02C15B4E274DA92D90FD6EAF7240"},
    {"IProgress", Vst3IID_IProgress, "00C9DC5B9D90425491A388C8B4E91B69"},
    {"IPlugInterfaceSupport", Vst3IID_IPlugInterfaceSupport, "4FB58B9E9EAA4E0FAB361C1CCCB56FEA"},
};

TEST(Vst3Iid, EveryConstantMatchesItsPublishedDigits) {
  for (const IidCase& c : kIidCases) {
    const std::string expected = BytesFromHex(c.hex);
    // Stops the test on a malformed row, since the memcmp below would read past the end of a
    // shorter string.
    ASSERT_EQ(expected.size(), 16u) << c.name;
    // Checks the bytes without relying on vst3_iid_equal, which is then tried on the same pair. If
    // only the second check fails, the helper is wrong and not the constant.
    EXPECT_EQ(std::memcmp(c.iid, expected.data(), 16), 0) << c.name;
    EXPECT_TRUE(vst3_iid_equal(c.iid, expected.data())) << c.name;
  }
}

TEST(Vst3Iid, AllConstantsAreDistinct) {
  for (const IidCase& a : kIidCases) {
    for (const IidCase& b : kIidCases) {
      // Compares addresses to skip only the row itself, so two rows with the same IID still fail.
      // Every pair is tried in both orders.
      if (&a != &b) {
        EXPECT_FALSE(vst3_iid_equal(a.iid, b.iid)) << a.name << " vs " << b.name;
      }
    }
  }
}

TEST(Vst3Iid, ComparisonSeesEveryByte) {
  for (int i = 0; i < 16; i++) {
    // A fresh copy each round leaves exactly one byte different, so a comparison that stopped
    // short of 16 bytes would fail at the first index it ignores.
    char copy[16];
    std::memcpy(copy, Vst3IID_IComponent, 16);
    // Flipping the lowest bit is sure to change the byte, whatever its value: 0xE8 becomes 0xE9.
    copy[i] ^= 1;
    EXPECT_FALSE(vst3_iid_equal(copy, Vst3IID_IComponent)) << "byte " << i;
  }
}

// Linux order, not the COM GUID order with its first three groups swapped.
TEST(Vst3Iid, UsesLinuxByteOrder) {
  // The COM order would start 31 FF 31 E8, D5 F2, 01 43 and keep the last eight bytes as they are.
  const unsigned char linuxOrder[16] = {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01,
                                        0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
  EXPECT_TRUE(vst3_iid_equal(Vst3IID_IComponent, linuxOrder));
  // The same constant as the C compiler sees it, so both languages are held to one byte order.
  EXPECT_TRUE(vst3_iid_equal(abi_c_iid_component(), linuxOrder));
}

// Each language is compared with the published number and not just with the other, since both
// could agree on the same wrong layout. A failure of one check alone points to the language that
// differs.
TEST(Vst3Layout, RecordSizesAgreeBetweenCAndCpp) {
  const struct {
    const char* name;
    size_t cppSize;
    size_t published;
  } cases[] = {
      {"PFactoryInfo", sizeof(Vst3PFactoryInfo), 452},  {"PClassInfo", sizeof(Vst3PClassInfo), 116},
      {"PClassInfo2", sizeof(Vst3PClassInfo2), 440},    {"PClassInfoW", sizeof(Vst3PClassInfoW), 696},
      {"BusInfo", sizeof(Vst3BusInfo), 276},            {"RoutingInfo", sizeof(Vst3RoutingInfo), 12},
      {"ProcessSetup", sizeof(Vst3ProcessSetup), 24},   {"AudioBusBuffers", sizeof(Vst3AudioBusBuffers), 24},
      {"ProcessContext", sizeof(Vst3ProcessContext), 112}, {"ProcessData", sizeof(Vst3ProcessData), 80},
      {"Event", sizeof(Vst3Event), 48},                 {"ParameterInfo", sizeof(Vst3ParameterInfo), 792},
      {"UnitInfo", sizeof(Vst3UnitInfo), 268},          {"ProgramListInfo", sizeof(Vst3ProgramListInfo), 264},
      {"ViewRect", sizeof(Vst3ViewRect), 16},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(abi_c_record_size(c.name), c.published) << c.name;
    EXPECT_EQ(c.cppSize, c.published) << c.name;
  }
  // Shows that a name missing from the C table gives 0, which matches no published size, so a
  // misspelled row above fails instead of passing unnoticed.
  EXPECT_EQ(abi_c_record_size("NoSuchRecord"), 0u);
}

TEST(Vst3Layout, EventWrittenInCReadsBackInCpp) {
  // Left uninitialized because the C function clears the whole record before writing to it.
  Vst3Event e;
  abi_c_fill_note_on(&e);
  EXPECT_EQ(e.busIndex, 1);
  EXPECT_EQ(e.sampleOffset, 17);
  EXPECT_EQ(e.ppqPosition, 2.5);
  EXPECT_EQ(e.flags, kVst3IsLive);
  EXPECT_EQ(e.type, kVst3NoteOnEvent);
  EXPECT_EQ(e.noteOn.channel, 3);
  EXPECT_EQ(e.noteOn.pitch, 64);
  EXPECT_EQ(e.noteOn.tuning, -12.5f);
  EXPECT_EQ(e.noteOn.velocity, 0.75f);
  EXPECT_EQ(e.noteOn.length, 480);
  EXPECT_EQ(e.noteOn.noteId, -1000);
  // The raw bytes at the published offsets, independent of the declarations.
  const auto* raw = reinterpret_cast<const unsigned char*>(&e);
  // The union starts at byte 24, and pitch follows the 2-byte channel, so it lies at 26. memcpy
  // reads it without breaking alignment or aliasing rules.
  int16_t pitch;
  std::memcpy(&pitch, raw + 24 + 2, sizeof pitch);
  EXPECT_EQ(pitch, 64);
  // Channel and pitch take 2 bytes each, tuning, velocity and length 4 each: 2 + 2 + 4 + 4 + 4 =
  // 16, which puts noteId at byte 40.
  int32_t noteId;
  std::memcpy(&noteId, raw + 24 + 16, sizeof noteId);
  EXPECT_EQ(noteId, -1000);
  // The type follows the 2-byte flags at 16, so it lies at 18; a note-on is type 0.
  uint16_t type;
  std::memcpy(&type, raw + 18, sizeof type);
  EXPECT_EQ(type, 0);
}

}  // namespace
