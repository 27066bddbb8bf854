// quiverline-moduleinfo BUNDLE VERSION: writes BUNDLE/Contents/Resources/moduleinfo.json
// from what the bundle's factory answers, so that hosts can list the plug-in without
// loading its library. Hosts compare the file with the factory field by field and
// treat any difference as an invalid module, so every field is read from the
// factory through its exports and nothing is added that it does not report: the
// class records come from the richest class-information interface the factory
// offers, and a factory speaking only IPluginFactory reports no class version,
// sub-categories or SDK version.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.hpp"

namespace th = marlin::testhost;

namespace {

// Bytes from 0x80 up are copied as they are, so UTF-8 text stays UTF-8. Quotes, backslashes and
// control characters are escaped, as JSON demands.
std::string jsonString(const std::string& s) {
  std::string out = "\"";
  // Unsigned matters: where char is signed, the bytes of a UTF-8 sequence would be negative, pass
  // the test for less than 0x20 and be escaped as control characters.
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

const char* boolean(bool b) { return b ? "true" : "false"; }

// The common form for all three class-information interfaces. The rows in classes() fill it by
// position, so the order of the fields here must match theirs.
struct classRecord {
  std::string cid, category, name, vendor, version, sdkVersion;
  std::vector<std::string> subCategories;
  uint32_t flags = 0;
  int32_t cardinality = 0;
};

// An empty string gives an empty list, not a list with one empty piece. Otherwise empty pieces are
// kept: "a||b" gives "a", "" and "b", and "a|" gives "a" and "".
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  size_t from = 0;
  for (size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + 1)
    out.push_back(s.substr(from, at - from));
  out.push_back(s.substr(from));
  return out;
}

// N is deduced from the field's array type, so each fixed-size field is read with its own length
// as the bound.
template <size_t N>
std::string text(const char (&field)[N]) {
  return th::FieldText(field, N);
}

// Gives one record per class index, in the factory's order, and throws if an index gets no answer,
// so a partial list is never written.
std::vector<classRecord> classes(const th::Factory& factory, const std::string& factoryVendor) {
  // The temporary Ref holds a reference of its own and drops it at the end of the statement,
  // leaving the one held by factory untouched. The result is empty if the interface is not
  // offered.
  auto f2 = th::Ref<Vst3IPluginFactory>::Retain(factory.get()).Query<Vst3IPluginFactory2>(Vst3IID_IPluginFactory2);
  auto f3 = th::Ref<Vst3IPluginFactory>::Retain(factory.get()).Query<Vst3IPluginFactory3>(Vst3IID_IPluginFactory3);
  std::vector<classRecord> out;
  for (int32_t i = 0, n = factory.CountClasses(); i < n; ++i) {
    classRecord r;
    Vst3PClassInfoW w;
    Vst3PClassInfo2 v2;
    // Fields that the factory leaves unset then read as empty strings or 0.
    std::memset(&w, 0, sizeof w);
    std::memset(&v2, 0, sizeof v2);
    // The choice is made for each class, not once for the factory: if the Unicode call fails for
    // one index, the next interface is tried for that index.
    if (f3 && f3->vtbl->getClassInfoUnicode(f3.get(), i, &w) == kVst3ResultOk) {
      // In this structure name, vendor, version and SDK version are 16-bit text of up to 64 units
      // and are converted to UTF-8, while the category and sub-categories are 8-bit.
      r = {th::Hex(w.cid),
           text(w.category),
           th::Utf8(w.name, 64),
           th::Utf8(w.vendor, 64),
           th::Utf8(w.version, 64),
           th::Utf8(w.sdkVersion, 64),
           split(text(w.subCategories), '|'),
           w.classFlags,
           w.cardinality};
    } else if (f2 && f2->vtbl->getClassInfo2(f2.get(), i, &v2) == kVst3ResultOk) {
      r = {th::Hex(v2.cid),
           text(v2.category),
           text(v2.name),
           text(v2.vendor),
           text(v2.version),
           text(v2.sdkVersion),
           split(text(v2.subCategories), '|'),
           v2.classFlags,
           v2.cardinality};
    } else if (auto v1 = factory.ClassInfo(i)) {
      // The oldest structure has only these four fields. The empty vendor is filled in below; the
      // version fields stay empty.
      r = {th::Hex(v1->cid), text(v1->category), text(v1->name), "", "", "", {}, 0, v1->cardinality};
    } else {
      throw std::runtime_error("getClassInfo(" + std::to_string(i) + ") failed");
    }
    // A class that names no vendor of its own is the factory vendor's, as hosts
    // read it.
    if (r.vendor.empty()) r.vendor = factoryVendor;
    out.push_back(std::move(r));
  }
  return out;
}

// Builds the JSON text by hand. Every string goes through jsonString, while numbers and booleans
// are written bare.
std::string moduleInfo(const std::string& name, const std::string& version, const th::Factory& factory) {
  Vst3PFactoryInfo info = factory.Info();
  std::string vendor = text(info.vendor);
  std::string j = "{\n";
  j += "  \"Name\": " + jsonString(name) + ",\n";
  j += "  \"Version\": " + jsonString(version) + ",\n";
  j += "  \"Factory Info\": {\n";
  j += "    \"Vendor\": " + jsonString(vendor) + ",\n";
  j += "    \"URL\": " + jsonString(text(info.url)) + ",\n";
  j += "    \"E-Mail\": " + jsonString(text(info.email)) + ",\n";
  j += "    \"Flags\": {\n";
  // The explicit std::string is needed because boolean returns a plain pointer, and two pointers
  // cannot be added.
  j += std::string("      \"Unicode\": ") + boolean(info.flags & kVst3Unicode) + ",\n";
  j += std::string("      \"Classes Discardable\": ") + boolean(info.flags & kVst3ClassesDiscardable) + ",\n";
  j += std::string("      \"Component Non Discardable\": ") + boolean(info.flags & kVst3ComponentNonDiscardable) + "\n";
  j += "    }\n";
  j += "  },\n";
  j += "  \"Classes\": [";
  auto list = classes(factory, vendor);
  for (size_t i = 0; i < list.size(); ++i) {
    const classRecord& c = list[i];
    std::string subs;
    for (const auto& s : c.subCategories) subs += (subs.empty() ? "" : ", ") + jsonString(s);
    // The comma is written before each record except the first, so none trails after the last,
    // which JSON forbids.
    j += i ? ",\n" : "\n";
    j += "    {\n";
    j += "      \"CID\": " + jsonString(c.cid) + ",\n";
    j += "      \"Category\": " + jsonString(c.category) + ",\n";
    j += "      \"Name\": " + jsonString(c.name) + ",\n";
    j += "      \"Vendor\": " + jsonString(c.vendor) + ",\n";
    j += "      \"Version\": " + jsonString(c.version) + ",\n";
    j += "      \"SDKVersion\": " + jsonString(c.sdkVersion) + ",\n";
    j += "      \"Sub Categories\": [" + subs + "],\n";
    j += "      \"Class Flags\": " + std::to_string(c.flags) + ",\n";
    j += "      \"Cardinality\": " + std::to_string(c.cardinality) + "\n";
    j += "    }";
  }
  // With no classes the bracket closes on its own line's end, giving [].
  j += list.empty() ? "]\n" : "\n  ]\n";
  j += "}\n";
  return j;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: quiverline-moduleinfo BUNDLE VERSION\n");
    return 2;
  }
  namespace fs = std::filesystem;
  fs::path bundle(argv[1]);
  // A path ending in a slash has no file name. "X.vst3/" becomes "X.vst3" here, so that stem()
  // below yields "X" as the name.
  if (!bundle.has_filename()) bundle = bundle.parent_path();
  try {
    th::Module module(bundle.string());
    if (!module.ModuleEntry()) throw std::runtime_error("ModuleEntry answered false");
    std::string json;
    {
      // The inner scope releases the factory before ModuleExit is called. By then json holds
      // copies of everything that was read.
      th::Factory factory(module);
      if (!factory) throw std::runtime_error("GetPluginFactory returned no factory");
      json = moduleInfo(bundle.stem().string(), argv[2], factory);
    }
    module.ModuleExit();

    // Written beside and renamed, so an interrupted build never leaves half a file.
    fs::path dir = bundle / "Contents" / "Resources";
    fs::create_directories(dir);
    // Kept in the target's own directory, so the rename never has to cross file systems.
    fs::path temp = dir / "moduleinfo.json.tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << json;
      // Buffered output may fail only when it is flushed, so the stream is closed first and its
      // state tested afterwards.
      out.close();
      if (!out) throw std::runtime_error("cannot write " + temp.string());
    }
    fs::rename(temp, dir / "moduleinfo.json");
  } catch (const std::exception& e) {
    // Failures end with 1, while wrong usage ends with 2, so a build script can tell them apart.
    std::fprintf(stderr, "quiverline-moduleinfo: %s: %s\n", bundle.string().c_str(), e.what());
    return 1;
  }
  return 0;
}
