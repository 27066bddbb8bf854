/*
 * Turns a plug-in's description into the three Turtle files of an LV2 bundle: the manifest, the
 * plug-in's data and the presets. WriteBundleData drives the work: it parses the version, makes a
 * processor ready, reads the control ports from its parameters, and then reads each factory
 * program's values from a processor of its own. These results are held as plain records with
 * unescaped text, and escaping and number formatting happen only when the Turtle is put together.
 * All three texts exist in memory before the directory is touched, so a description that fails a
 * check leaves nothing on disk. Errors travel back as values, and the first one ends the run.
 */
#include "lv2/bundle.hpp"

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/options/options.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>

#include "pkg/errors/format.hpp"
#include "pkg/framework/param/registry.hpp"
#include "pkg/framework/plugin/programs.hpp"

namespace marlin::lv2 {

namespace {

namespace fw = framework;

// The sample rate and block length the processors are made ready with: their values
// do not depend on either.
constexpr double kSampleRate = 48000;
constexpr int32_t kMaxBlock = 8192;

struct prefix {
  const char* name;
  const char* ns;
};

// Every name in the three lists below needs a row here, because prefixes and term use what
// findPrefix returns without testing it for null.
constexpr prefix kPrefixes[] = {
    {"doap", "http://usefulinc.com/ns/doap#"},
    {"foaf", "http://xmlns.com/foaf/0.1/"},
    {"log", LV2_LOG_PREFIX},
    {"lv2", LV2_CORE_PREFIX},
    {"opts", LV2_OPTIONS_PREFIX},
    {"bufsz", LV2_BUF_SIZE_PREFIX},
    {"pg", LV2_PORT_GROUPS_PREFIX},
    {"pset", LV2_PRESETS_PREFIX},
    {"rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
    {"rdfs", "http://www.w3.org/2000/01/rdf-schema#"},
    {"state", LV2_STATE_PREFIX},
    {"ui", LV2_UI_PREFIX},
    {"units", LV2_UNITS_PREFIX},
    {"urid", LV2_URID_PREFIX},
};

// The prefixes each file declares; a URI under one of them is written as a prefixed name.
using prefixNames = std::vector<std::string_view>;
// The list also decides what term may shorten: the options, urid and log URIs in the manifest come
// out in angle brackets because their prefixes are not declared here.
const prefixNames kManifestPrefixes = {"lv2", "pset", "rdfs", "ui"};
const prefixNames kPluginPrefixes = {"doap", "foaf", "log",   "lv2", "opts",  "bufsz", "pg",
                                     "rdf",  "rdfs", "state", "ui",  "units", "urid"};
const prefixNames kPresetPrefixes = {"lv2", "pset", "rdfs"};

const prefix* findPrefix(std::string_view name) {
  for (const prefix& p : kPrefixes) {
    if (name == p.name) return &p;
  }
  return nullptr;
}

// The prefix lines of a file, in the order given, aligned as one block.
std::string prefixes(const prefixNames& names) {
  // The padding brings the namespaces into one column: beside "rdfs" the width is 4, so "lv2:" is
  // followed by two spaces and "rdfs:" by one.
  size_t width = 0;
  for (std::string_view n : names) width = std::max(width, n.size());
  std::string out;
  for (std::string_view n : names) {
    out +=
        "@prefix " + std::string(n) + ":" + std::string(width + 1 - n.size(), ' ') + "<" + findPrefix(n)->ns + "> .\n";
  }
  return out;
}

// A URI as a prefixed name where one of the file's prefixes covers it, else in angle
// brackets.
std::string term(std::string_view uri, const prefixNames& names) {
  for (std::string_view name : names) {
    const std::string_view ns = findPrefix(name)->ns;
    // A URI that equals the namespace has no local part, and skipping it here also keeps local[0]
    // below within the text.
    if (uri.size() <= ns.size() || uri.substr(0, ns.size()) != ns) continue;
    const std::string_view local = uri.substr(ns.size());
    // Only a letter followed by letters, digits and underscores is shortened. Turtle allows more
    // in a local name, but some of it needs escapes, and the bracketed form needs none of that.
    bool plain = std::isalpha(static_cast<unsigned char>(local[0])) != 0;
    for (char c : local) plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    if (plain) return std::string(name) + ":" + std::string(local);
  }
  return "<" + std::string(uri) + ">";
}

// A quoted Turtle string may not hold a bare quote, backslash or line break, so these are escaped.
// Going character by character keeps the added backslashes from being escaped again, and other
// bytes, UTF-8 sequences included, pass unchanged.
std::string literal(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

// A port value as the float a host hands the plug-in, in the shortest decimal text
// that reads back as that float, always with a decimal point: a literal without one
// is an integer, which hosts that take port values as floats only skip.
std::string decimal(double value) {
  // A finite float in fixed notation fits with room to spare: the largest have 39 digits and the
  // smallest fewer than 50 decimals, so the result code is not tested.
  char buf[64];
  // Narrowing to float first keeps the digits of the double out of the text: 0.30000000000000004
  // becomes 0.3. Fixed notation rules out an exponent, so 100000 becomes "100000" and then gains
  // ".0".
  auto res = std::to_chars(buf, buf + sizeof buf, static_cast<float>(value), std::chars_format::fixed);
  std::string out(buf, res.ptr);
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

// The cast drops a fraction toward zero instead of rounding: 3 gives "3" and 2.9 gives "2".
std::string integer(double value) { return std::to_string(static_cast<long long>(value)); }

// The LV2 units of the units parameters name.
std::optional<std::string> unitURI(const std::string& unit) {
  static const std::pair<const char*, const char*> kUnits[] = {
      {"ms", LV2_UNITS__ms}, {"s", LV2_UNITS__s},     {"%", LV2_UNITS__pc},
      {"Hz", LV2_UNITS__hz}, {"kHz", LV2_UNITS__khz}, {"dB", LV2_UNITS__db},
  };
  // The match is exact, case included, and a unit outside the table makes inputPort fail instead
  // of listing the port without its unit.
  for (const auto& [name, uri] : kUnits) {
    if (unit == name) return uri;
  }
  return std::nullopt;
}

// An LV2 symbol has the form of a C identifier. Null is refused, and so is the empty string, whose
// first character is the terminator and neither a letter nor an underscore.
bool validSymbol(const char* symbol) {
  if (!symbol || !(std::isalpha(static_cast<unsigned char>(symbol[0])) || symbol[0] == '_')) return false;
  for (const char* c = symbol; *c; ++c) {
    if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_') return false;
  }
  return true;
}

// One control port as the plug-in's .ttl lists it.
struct controlPort {
  // The unit is a full URI, shortened by portText where it can be, and an empty unit or comment
  // leaves its property out.
  std::string symbol, name, comment, unit;
  bool output = false;
  // Set for stepped parameters; it adds the port property and also makes number write the port's
  // values without a decimal point.
  bool integer = false;
  bool enumeration = false;
  bool notOnGUI = false;
  double minimum = 0, maximum = 0, defaultValue = 0;
  // Pairs of plain value and label, filled for list parameters only.
  std::vector<std::pair<double, std::string>> scalePoints;
};

struct preset {
  // The label is the program's name as it stands, while the URI carries the reduced form that
  // PresetURI makes of it.
  std::string uri, label;
  // Symbol and value, the program port first.
  std::vector<std::pair<std::string, double>> values;
};

// A processor made ready as an instance makes it: its factory programs' parameter
// registered beside its own.
struct readyProcessor {
  std::unique_ptr<fw::plugin::Processor> processor;
  std::shared_ptr<fw::param::Registry> registry;
  // Null when the processor offers no factory programs, which presets takes to mean no presets.
  // Declared last, it is destroyed first, before the processor and registry it was made from.
  std::unique_ptr<fw::plugin::FactoryProgramRules> programs;
};

errors::Result<readyProcessor> makeProcessor(const PluginDescription& plugin) {
  readyProcessor r;
  // A missing factory function and one that returns null both end in the error below.
  if (plugin.CreateProcessor) r.processor = plugin.CreateProcessor();
  if (!r.processor) return {{}, errors::New("the plug-in made no processor")};
  r.registry = r.processor->GetParameters();
  if (!r.registry) return {{}, errors::New("the processor has no parameter registry")};
  if (auto* provider = fw::plugin::As<fw::plugin::FactoryProgramProvider>(r.processor.get())) {
    auto rules = fw::plugin::NewFactoryProgramRules(*provider, r.registry);
    if (rules.err) return {{}, errors::Errorf("factory programs: %w", {rules.err})};
    r.programs = std::move(rules.value);
  }
  if (auto err = r.processor->Initialize(kSampleRate, kMaxBlock)) {
    return {{}, errors::Errorf("initialize processor: %w", {err})};
  }
  return {std::move(r), {}};
}

// The bundle's text supplies the symbol and may supply the unit; the name, range and default come
// from the parameter, so the file follows the parameter when it changes.
errors::Result<controlPort> inputPort(const ControlPortText& text, const fw::param::Parameter& p) {
  controlPort port;
  if (!validSymbol(text.Symbol)) return {{}, errors::Errorf("port symbol %q is no LV2 symbol", {text.Symbol})};
  port.symbol = text.Symbol;
  port.name = p.Name();
  port.minimum = p.Min();
  port.maximum = p.Max();
  // The default is held normalized, whereas a port carries plain values, so it is brought to the
  // scale of Min and Max.
  port.defaultValue = p.Denormalize(p.DefaultValue());
  // A unit given in the bundle's text wins and is taken as a URI without a lookup; only the
  // parameter's own unit goes through the table.
  if (text.Unit) {
    port.unit = text.Unit;
  } else if (!p.Unit().empty()) {
    auto uri = unitURI(p.Unit());
    if (!uri) return {{}, errors::Errorf("port %q: no LV2 unit for %q", {text.Symbol, p.Unit()})};
    port.unit = *uri;
  }
  if (p.StepCount() > 0) {
    // A stepped parameter takes Min, Min + 1, ..., Max: integers when Min is one.
    if (p.Min() != std::trunc(p.Min())) {
      return {{}, errors::Errorf("port %q steps from %v, off the integers", {text.Symbol, p.Min()})};
    }
    port.integer = true;
    if (p.Flags() & fw::param::kIsList) {
      port.enumeration = true;
      // StepCount counts the intervals, not the values, hence the inclusive bound: Min 1 with a
      // StepCount of 2 lists the points 1, 2 and 3.
      for (int32_t step = 0; step <= p.StepCount(); ++step) {
        const double value = p.Min() + step;
        // FormatValue takes a normalized value, so the plain one is converted first and the label
        // matches the parameter's own display text.
        port.scalePoints.emplace_back(value, p.FormatValue(p.Normalize(value)));
      }
    }
  }
  return {std::move(port), {}};
}

// An output's parameter is reached through the text's Value function, not through a registry ID.
// Its unit comes from the text alone, and its values are written as decimals because integer stays
// false.
errors::Result<controlPort> outputPort(const OutputPortText& text, const fw::plugin::Processor& processor) {
  controlPort port;
  if (!validSymbol(text.Symbol)) return {{}, errors::Errorf("port symbol %q is no LV2 symbol", {text.Symbol})};
  if (!text.Value) return {{}, errors::Errorf("output port %q carries no value", {text.Symbol})};
  const fw::param::Parameter& p = text.Value(processor);
  port.output = true;
  port.symbol = text.Symbol;
  port.name = p.Name();
  port.comment = text.Comment ? text.Comment : "";
  port.unit = text.Unit ? text.Unit : "";
  port.notOnGUI = text.NotOnGUI;
  port.minimum = p.Min();
  port.maximum = p.Max();
  port.defaultValue = p.Denormalize(p.DefaultValue());
  return {std::move(port), {}};
}

// Inputs come first, then outputs, each in the description's order. pluginData derives the port
// indices from this order, so changing it renumbers the ports.
errors::Result<std::vector<controlPort>> controlPorts(const BundleDescription& d, const readyProcessor& r) {
  const PluginDescription& plugin = *d.Plugin;
  // Port texts and parameter IDs are parallel lists, entry i of one belonging to entry i of the
  // other. The sizes must agree before both are indexed, here and later in presets.
  if (d.ControlPorts.size() != plugin.ControlPorts.size() || d.OutputPorts.size() != plugin.OutputPorts.size()) {
    return {{}, errors::New("the bundle's port texts do not match the plug-in's ports")};
  }
  std::vector<controlPort> ports;
  for (size_t i = 0; i < plugin.ControlPorts.size(); ++i) {
    const fw::param::Parameter* p = r.registry->Get(plugin.ControlPorts[i]);
    if (!p)
      return {{}, errors::Errorf("no parameter %d for port %q", {plugin.ControlPorts[i], d.ControlPorts[i].Symbol})};
    auto port = inputPort(d.ControlPorts[i], *p);
    if (port.err) return {{}, port.err};
    ports.push_back(std::move(port.value));
  }
  for (const OutputPortText& text : d.OutputPorts) {
    auto port = outputPort(text, *r.processor);
    if (port.err) return {{}, port.err};
    ports.push_back(std::move(port.value));
  }
  // The audio ports' symbols go in first because a symbol must be unique among all ports of the
  // plug-in, not only the control ports; insert reports a repeat through second.
  std::set<std::string> symbols;
  for (const AudioPortText& audio : kAudioPorts) symbols.insert(audio.Symbol);
  for (const controlPort& port : ports) {
    if (!symbols.insert(port.symbol).second) return {{}, errors::Errorf("two ports are called %q", {port.symbol})};
  }
  return {std::move(ports), {}};
}

// One preset per factory program: the values of the control inputs once the program
// is applied to a fresh processor, which is what a host's preset must send to play it.
errors::Result<std::vector<preset>> presets(const BundleDescription& d) {
  // This processor only supplies the list of programs; the values are read from others.
  auto first = makeProcessor(*d.Plugin);
  if (first.err) return {{}, first.err};
  if (!first.value.programs) return {{}, {}};
  const fw::plugin::FactoryProgramList list = first.value.programs->List();
  std::vector<preset> out;
  std::set<std::string> uris;
  for (size_t index = 0; index < list.Names.size(); ++index) {
    // With a new processor for each program, a value that one program sets and the next leaves
    // alone cannot carry over into the next preset.
    auto r = makeProcessor(*d.Plugin);
    if (r.err) return {{}, r.err};
    // Applied through the provider even when it is the program a fresh processor
    // starts on: the preset carries the values the program sets.
    fw::plugin::As<fw::plugin::FactoryProgramProvider>(r.value.processor.get())
        ->ApplyFactoryProgram(static_cast<int32_t>(index));
    preset p{PresetURI(d.Plugin->URI, list.Names[index]), list.Names[index], {}};
    // Different names can reduce to one URI: "Soft Pad" and "soft-pad" both end in
    // "#preset-soft-pad", and a host could not tell those presets apart.
    if (!uris.insert(p.uri).second) return {{}, errors::Errorf("two programs make the preset %q", {p.uri})};
    // Two passes put the program port ahead of the others wherever it stands among the ports; its
    // value is the program's index. Without such a port the first pass adds nothing.
    for (size_t i = 0; i < d.ControlPorts.size(); ++i) {
      if (d.Plugin->ControlPorts[i] != list.ParameterID) continue;
      p.values.emplace_back(d.ControlPorts[i].Symbol, static_cast<double>(index));
    }
    for (size_t i = 0; i < d.ControlPorts.size(); ++i) {
      if (d.Plugin->ControlPorts[i] == list.ParameterID) continue;
      // GetPlain gives the value on the port's scale. The lookup is not tested because
      // WriteBundleData runs controlPorts first, which has found each of these IDs in a registry
      // made the same way.
      p.values.emplace_back(d.ControlPorts[i].Symbol, r.value.registry->Get(d.Plugin->ControlPorts[i])->GetPlain());
    }
    out.push_back(std::move(p));
  }
  return {std::move(out), {}};
}

// "major.minor.patch" as LV2's minor and micro version: a bundle's major version is
// its URI, so the release's major and minor versions go one place down.
errors::Result<std::pair<int, int>> versions(const std::string& version) {
  // For "1.4.2" this returns 1 and 4, which pluginData writes as minorVersion 1 and microVersion
  // 4; the patch number is not read.
  int major = 0, minor = 0;
  const char* end = version.data() + version.size();
  auto a = std::from_chars(version.data(), end, major);
  // Parsing may stop at the very end of the text, as with "1", so the end is tested before the
  // character there is read.
  if (a.ec != std::errc() || a.ptr == end || *a.ptr != '.') {
    return {{}, errors::Errorf("version %q is not major.minor.patch", {version})};
  }
  auto b = std::from_chars(a.ptr + 1, end, minor);
  // An empty rest, as in "1.", is an error from from_chars itself, but a minus sign is accepted by
  // it, hence the tests for negative numbers.
  if (b.ec != std::errc() || major < 0 || minor < 0) {
    return {{}, errors::Errorf("version %q is not major.minor.patch", {version})};
  }
  return {{major, minor}, {}};
}

// The manifest is the index a host reads to discover the bundle: it names the plug-in, the presets
// and the UI, and points through rdfs:seeAlso to the files with the details.
std::string manifest(const BundleDescription& d, const BundleFiles& files, const std::vector<preset>& presets) {
  std::string out = prefixes(kManifestPrefixes) + "\n";
  const std::string plugin = "<" + std::string(d.Plugin->URI) + ">";
  // The file names are relative references, which resolve against the manifest's own location, so
  // the bundle can be installed in any directory.
  out += plugin + "\n\ta lv2:Plugin ;\n\tlv2:binary <" + files.Binary + "> ;\n\trdfs:seeAlso <" + files.PluginData +
         "> .\n";
  for (const preset& p : presets) {
    out += "\n<" + p.uri + ">\n\ta pset:Preset ;\n\tlv2:appliesTo " + plugin + " ;\n\trdfs:seeAlso <" + files.Presets +
           "> .\n";
  }
  if (d.UIURI) {
    // What lv2/ui.cpp takes from a host and offers it.
    const auto uri = [](const char* u) { return term(u, kManifestPrefixes); };
    out += "\n<" + std::string(d.UIURI) + ">\n\ta ui:X11UI ;\n\tui:binary <" + files.UIBinary + "> ;\n" +
           "\tlv2:optionalFeature ui:resize , ui:touch , " + uri(LV2_OPTIONS__options) + " ,\n\t\t" +
           uri(LV2_URID__map) + " , " + uri(LV2_LOG__log) + " ;\n" +
           "\tlv2:requiredFeature ui:parent , ui:idleInterface ;\n\tlv2:extensionData ui:idleInterface .\n";
  }
  return out;
}

std::string number(const controlPort& port, double value) { return port.integer ? integer(value) : decimal(value); }

// Writes the inside of one port's brackets; pluginData adds the brackets and the separators
// between ports.
std::string portText(const controlPort& port, uint32_t index) {
  std::ostringstream out;
  out << "\t\ta lv2:ControlPort , " << (port.output ? "lv2:OutputPort" : "lv2:InputPort") << " ;\n"
      << "\t\tlv2:index " << index << " ;\n"
      << "\t\tlv2:symbol " << literal(port.symbol) << " ;\n"
      << "\t\tlv2:name " << literal(port.name) << " ;\n";
  if (!port.comment.empty()) out << "\t\trdfs:comment " << literal(port.comment) << " ;\n";
  // The maximum is the last property every port has, so it ends without a semicolon, and each
  // optional property after it opens with one.
  out << "\t\tlv2:default " << number(port, port.defaultValue) << " ;\n"
      << "\t\tlv2:minimum " << number(port, port.minimum) << " ;\n"
      << "\t\tlv2:maximum " << number(port, port.maximum);
  if (!port.unit.empty()) out << " ;\n\t\tunits:unit " << term(port.unit, kPluginPrefixes);
  std::vector<std::string> properties;
  if (port.integer) properties.push_back("lv2:integer");
  if (port.enumeration) properties.push_back("lv2:enumeration");
  if (port.notOnGUI) properties.push_back(term(LV2_PORT_PROPS__notOnGUI, kPluginPrefixes));
  // The first property writes the predicate and the others follow as a comma-separated object
  // list; the scale points below are joined the same way.
  for (size_t i = 0; i < properties.size(); ++i) out << (i == 0 ? " ;\n\t\tlv2:portProperty " : " , ") << properties[i];
  for (size_t i = 0; i < port.scalePoints.size(); ++i) {
    out << (i == 0 ? " ;\n\t\tlv2:scalePoint [\n" : " , [\n") << "\t\t\trdfs:label "
        << literal(port.scalePoints[i].second) << " ;\n"
        << "\t\t\trdf:value " << number(port, port.scalePoints[i].first) << "\n\t\t]";
  }
  out << "\n";
  return out.str();
}

std::string pluginData(const BundleDescription& d, const std::vector<controlPort>& ports, std::pair<int, int> version) {
  const std::string uri = d.Plugin->URI;
  std::ostringstream out;
  // The "#in" and "#out" groups declared here are the ones the audio ports name in pg:group below,
  // so both places must keep the same suffixes.
  out << prefixes(kPluginPrefixes) << "\n"
      << "<" << uri << "#in>\n\ta pg:StereoGroup , pg:InputGroup ;\n\tlv2:symbol \"in\" ;\n\tlv2:name \"Input\" .\n\n"
      << "<" << uri << "#out>\n\ta pg:StereoGroup , pg:OutputGroup ;\n\tlv2:symbol \"out\" ;\n"
      << "\tlv2:name \"Output\" ;\n\tpg:source <" << uri << "#in> .\n\n"
      << "<" << uri << ">\n"
      << "\ta " << term(d.Class, kPluginPrefixes) << " , doap:Project ;\n"
      << "\tdoap:name " << literal(d.Info.Name) << " ;\n"
      << "\tdoap:maintainer [\n\t\tfoaf:name " << literal(d.Info.Vendor) << "\n\t] ;\n"
      << "\tlv2:minorVersion " << version.first << " ;\n"
      << "\tlv2:microVersion " << version.second << " ;\n";
  if (d.Comment) out << "\trdfs:comment " << literal(d.Comment) << " ;\n";
  // What lv2/descriptor.cpp and lv2/features.cpp take from a host and offer it.
  out << "\tlv2:optionalFeature lv2:hardRTCapable , urid:map , opts:options , log:log , bufsz:boundedBlockLength ;\n"
      << "\topts:supportedOption bufsz:maxBlockLength ;\n"
      << "\tlv2:extensionData state:interface ;\n";
  if (d.UIURI) out << "\tui:ui <" << d.UIURI << "> ;\n";
  out << "\tpg:mainInput <" << uri << "#in> ;\n"
      << "\tpg:mainOutput <" << uri << "#out> ;\n"
      << "\tlv2:port ";
  for (uint32_t i = 0; i < kAudioPorts.size(); ++i) {
    // Inputs come before outputs, and the remainder below restarts at each group: with two inputs,
    // ports 0 to 3 are designated left, right, left, right.
    const bool input = i < kAudioInputs;
    out << (i == 0 ? "[\n" : " , [\n") << "\t\ta lv2:AudioPort , " << (input ? "lv2:InputPort" : "lv2:OutputPort")
        << " ;\n"
        << "\t\tlv2:index " << i << " ;\n"
        << "\t\tlv2:symbol " << literal(kAudioPorts[i].Symbol) << " ;\n"
        << "\t\tlv2:name " << literal(kAudioPorts[i].Name) << " ;\n"
        << "\t\tpg:group <" << uri << (input ? "#in" : "#out") << "> ;\n"
        << "\t\tlv2:designation " << ((i % kAudioInputs) == 0 ? "pg:left" : "pg:right") << "\n\t]";
  }
  for (size_t i = 0; i < ports.size(); ++i) {
    // The separator is unconditional because the audio ports have already opened the list. LV2
    // indices must run without gaps, so kFirstControlPort has to be the index after the last audio
    // port.
    out << " , [\n" << portText(ports[i], kFirstControlPort + static_cast<uint32_t>(i)) << "\t]";
  }
  out << " .\n";
  return out.str();
}

std::string presetData(const BundleDescription& d, const std::vector<preset>& presets) {
  std::string out =
      "# One preset per factory program: the program port and the values the program sets,\n"
      "# so that a host lists them by name and loading one plays that program.\n" +
      prefixes(kPresetPrefixes);
  // Without presets the file still gets its comment and prefix lines, which is valid Turtle.
  for (const preset& p : presets) {
    out += "\n<" + p.uri + ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" + d.Plugin->URI + "> ;\n\trdfs:label " +
           literal(p.label) + " ;\n\tlv2:port ";
    for (size_t i = 0; i < p.values.size(); ++i) {
      out += (i == 0 ? "[\n" : " , [\n");
      // Values go through decimal even for a port listed as an integer, so program 3 is written as
      // 3.0.
      out += "\t\tlv2:symbol " + literal(p.values[i].first) + " ;\n\t\tpset:value " + decimal(p.values[i].second) +
             "\n\t]";
    }
    out += " .\n";
  }
  return out;
}

errors::Error writeFile(const std::filesystem::path& path, const std::string& text) {
  // Binary mode keeps the line ends as written on every platform, and truncation removes what is
  // left of a longer earlier file.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing before the test brings out errors that show only when the buffer is flushed, such as a
  // full disk. A failed open leaves the stream in error too, so one test covers opening, writing
  // and closing.
  out.close();
  if (!out) return errors::Errorf("cannot write %q", {path.string()});
  return {};
}

}  // namespace

// Letters and digits are kept in lower case, and each run of other characters becomes one hyphen,
// with none at either end: "Warm  Pad (2)" gives "warm-pad-2". Hosts know a preset by its URI, so
// a change to this mapping makes existing presets look like new ones. A name without letters or
// digits leaves the slug empty.
std::string PresetURI(const char* pluginURI, const std::string& programName) {
  std::string slug;
  for (char c : programName) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u)) {
      slug += static_cast<char>(std::tolower(u));
    } else if (!slug.empty() && slug.back() != '-') {
      slug += '-';
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return std::string(pluginURI) + "#preset-" + slug;
}

errors::Error WriteBundleData(const BundleDescription& d, const BundleFiles& files, const std::filesystem::path& dir) {
  if (!d.Plugin || !d.Plugin->URI || !d.Class) return errors::New("the description names no plug-in or class");
  auto version = versions(d.Info.Version);
  if (version.err) return version.err;
  auto ready = makeProcessor(*d.Plugin);
  if (ready.err) return ready.err;
  // This must come before presets, which relies on the list sizes and parameter IDs checked here.
  auto ports = controlPorts(d, ready.value);
  if (ports.err) return ports.err;
  auto programs = presets(d);
  if (programs.err) return programs.err;

  const std::pair<std::string, std::string> texts[] = {
      {"manifest.ttl", manifest(d, files, programs.value)},
      {files.PluginData, pluginData(d, ports.value, version.value)},
      {files.Presets, presetData(d, programs.value)},
  };
  std::error_code ec;
  // With the error code overload a failure is returned instead of thrown, and a directory that
  // already exists is no error.
  std::filesystem::create_directories(dir, ec);
  if (ec) return errors::Errorf("cannot make %q: %s", {dir.string(), ec.message()});
  // The first failed write ends the loop, and files written before it stay in place.
  for (const auto& [name, text] : texts) {
    if (auto err = writeFile(dir / name, text)) return err;
  }
  return {};
}

}  // namespace marlin::lv2
