// The built bundle as lilv hands it to hosts, against the product it was written from:
// every port with the parameter it carries (range, default, unit, steps, option names),
// the output port with its value cell, and every preset with the values its program
// sets in a fresh processor, each reaching a host as a float.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/port-props/port-props.h>
#include <lv2/presets/presets.h>
#include <lv2/ui/ui.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lv2/bundle.hpp"
#include "lv2/quiverline/description.hpp"
#include "pkg/framework/param/registry.hpp"
#include "pkg/framework/plugin/programs.hpp"

namespace {

namespace fw = marlin::framework;

// Deleter for nodes the caller owns. Nodes lilv merely lends, such as those from
// lilv_port_get_symbol or lilv_ui_get_uri, stay raw const pointers in these tests; wrapping one in
// node would free it twice.
struct nodeFree {
  void operator()(LilvNode* n) const { lilv_node_free(n); }
};
using node = std::unique_ptr<LilvNode, nodeFree>;

// The LV2 units this product's parameters name.
const std::map<std::string, std::string> kUnits = {{"ms", LV2_UNITS__ms}, {"%", LV2_UNITS__pc}};

// One lilv world serves the whole suite. The plug-in, its ports and their borrowed nodes point
// into it, so none of them may outlive TearDownTestSuite.
class bundleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    world = lilv_world_new();
    // Loading this one bundle by path, rather than all that lilv can find, keeps an installed copy
    // of the plug-in from being tested in its place.
    node bundle(lilv_new_file_uri(world, nullptr, QUIVERLINE_LV2_BUNDLE));
    lilv_world_load_bundle(world, bundle.get());
    node uri(lilv_new_uri(world, quiverline::lv2::kPluginURI));
    // Null if the bundle does not declare the plug-in's URI; SetUp turns that into a failure. The
    // pointer is borrowed from the world and is not freed by itself.
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri.get());
  }
  static void TearDownTestSuite() { lilv_world_free(world); }

  // A fatal failure in SetUp makes gtest skip the test body, so the tests can use plugin without
  // checking it.
  void SetUp() override { ASSERT_NE(plugin, nullptr) << "lilv finds no plug-in in " << QUIVERLINE_LV2_BUNDLE; }

  static node uri(const char* u) { return node(lilv_new_uri(world, u)); }

  // A missing node becomes "(none)", so it shows up as a failed comparison instead of building a
  // std::string from a null pointer.
  static std::string text(const LilvNode* n) { return n ? lilv_node_as_string(n) : "(none)"; }

  const LilvPort* port(uint32_t index) const { return lilv_plugin_get_port_by_index(plugin, index); }

  // The temporary node from uri() lives until the end of the full expression, long enough for the
  // call that borrows its pointer.
  bool is(const LilvPort* p, const char* cls) const { return lilv_port_is_a(plugin, p, uri(cls).get()); }
  bool has(const LilvPort* p, const char* property) const {
    return lilv_port_has_property(plugin, p, uri(property).get());
  }
  std::string unit(const LilvPort* p) const {
    LilvNodes* units = lilv_port_get_value(plugin, p, uri(LV2_UNITS__unit).get());
    // The text is copied out before the collection that owns the node is freed. A port with no
    // unit gives "", the value the tests expect when neither the port text nor the parameter names
    // one.
    std::string out = units ? text(lilv_nodes_get_first(units)) : "";
    lilv_nodes_free(units);
    return out;
  }
  // The range as floats, the values a host takes from it.
  void expectRange(const LilvPort* p, double minimum, double maximum, double defaultValue) const {
    LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
    lilv_port_get_range(plugin, p, &def, &min, &max);
    // This leaves expectRange alone, not the calling test, which goes on to its next check.
    ASSERT_TRUE(def && min && max);
    // Exact equality is meant: the description's double is narrowed to float first, because a
    // limit such as 0.1 has different values in the two types.
    EXPECT_EQ(lilv_node_as_float(min), static_cast<float>(minimum));
    EXPECT_EQ(lilv_node_as_float(max), static_cast<float>(maximum));
    EXPECT_EQ(lilv_node_as_float(def), static_cast<float>(defaultValue));
    lilv_node_free(def);
    lilv_node_free(min);
    lilv_node_free(max);
  }
  std::vector<std::pair<float, std::string>> scalePoints(const LilvPort* p) const {
    std::vector<std::pair<float, std::string>> out;
    LilvScalePoints* points = lilv_port_get_scale_points(plugin, p);
    LILV_FOREACH(scale_points, i, points) {
      const LilvScalePoint* sp = lilv_scale_points_get(points, i);
      out.emplace_back(lilv_node_as_float(lilv_scale_point_get_value(sp)),
                       lilv_node_as_string(lilv_scale_point_get_label(sp)));
    }
    lilv_scale_points_free(points);
    // lilv promises no order for scale points. Sorting by value lines them up with the expected
    // list, which is built from the lowest step upwards.
    std::sort(out.begin(), out.end());
    return out;
  }

  static LilvWorld* world;
  static const LilvPlugin* plugin;
};

LilvWorld* bundleTest::world = nullptr;
const LilvPlugin* bundleTest::plugin = nullptr;

// A processor as the LV2 instance makes one: the factory programs' parameter
// registered beside the processor's own, ready to run.
struct freshProcessor {
  // Members are initialised in the order declared, and the registry and the programs pointer are
  // both taken from the processor, so it has to stay first. The programs pointer is borrowed and
  // dies with the processor.
  std::unique_ptr<fw::plugin::Processor> processor = quiverline::lv2::Description().CreateProcessor();
  std::shared_ptr<fw::param::Registry> registry = processor->GetParameters();
  fw::plugin::FactoryProgramProvider* programs = fw::plugin::As<fw::plugin::FactoryProgramProvider>(processor.get());
  std::unique_ptr<fw::plugin::FactoryProgramRules> rules;

  // EXPECT rather than ASSERT, since gtest's fatal assertions return from the function and cannot
  // be used in a constructor.
  freshProcessor() {
    auto made = fw::plugin::NewFactoryProgramRules(*programs, registry);
    EXPECT_FALSE(made.err) << made.err.Message();
    rules = std::move(made.value);
    EXPECT_FALSE(processor->Initialize(48000, 512));
  }
};

TEST_F(bundleTest, PluginIsTheProductsWithItsUI) {
  const auto& bundle = quiverline::lv2::BundleDescription();
  node name(lilv_plugin_get_name(plugin));
  EXPECT_EQ(text(name.get()), bundle.Info.Name);
  node author(lilv_plugin_get_author_name(plugin));
  EXPECT_EQ(text(author.get()), bundle.Info.Vendor);
  node type = uri(LILV_NS_RDF "type");
  // A plug-in may have several rdf:type values, so this asks whether the one statement exists
  // instead of reading a single type.
  EXPECT_TRUE(lilv_world_ask(world, lilv_plugin_get_uri(plugin), type.get(), uri(bundle.Class).get()));

  LilvUIs* uis = lilv_plugin_get_uis(plugin);
  // Fatal, because the next line takes the first UI without looking whether there is one.
  ASSERT_EQ(lilv_uis_size(uis), 1u);
  const LilvUI* ui = lilv_uis_get(uis, lilv_uis_begin(uis));
  EXPECT_EQ(text(lilv_ui_get_uri(ui)), quiverline::lv2::kUIURI);
  EXPECT_TRUE(lilv_ui_is_a(ui, uri(LV2_UI__X11UI).get()));
  // ui points into this collection, so it is freed after the last use.
  lilv_uis_free(uis);
}

TEST_F(bundleTest, PortsAreTheDescribedParameters) {
  const auto& bundle = quiverline::lv2::BundleDescription();
  const auto& description = *bundle.Plugin;
  // The texts and the parameter IDs are parallel lists: entry c of both describes the same port.
  // The loops below index them together and rely on equal sizes.
  ASSERT_EQ(bundle.ControlPorts.size(), description.ControlPorts.size());
  ASSERT_EQ(bundle.OutputPorts.size(), description.OutputPorts.size());
  // Ports are numbered audio first, then controls, then outputs; with the ports instance_test
  // lists, 4 + 5 + 1 = 10. Once the total is right, every index used below names an existing port.
  ASSERT_EQ(lilv_plugin_get_num_ports(plugin),
            marlin::lv2::kFirstControlPort + description.ControlPorts.size() + description.OutputPorts.size());
  freshProcessor fresh;

  for (uint32_t i = 0; i < marlin::lv2::kFirstControlPort; ++i) {
    SCOPED_TRACE("audio port " + std::to_string(i));
    const LilvPort* p = port(i);
    EXPECT_EQ(text(lilv_port_get_symbol(plugin, p)), marlin::lv2::kAudioPorts[i].Symbol);
    node name(lilv_port_get_name(plugin, p));
    EXPECT_EQ(text(name.get()), marlin::lv2::kAudioPorts[i].Name);
    EXPECT_TRUE(is(p, LV2_CORE__AudioPort));
    EXPECT_TRUE(is(p, i < marlin::lv2::kAudioInputs ? LV2_CORE__InputPort : LV2_CORE__OutputPort));
  }

  for (size_t c = 0; c < description.ControlPorts.size(); ++c) {
    const marlin::lv2::ControlPortText& expected = bundle.ControlPorts[c];
    SCOPED_TRACE(std::string("port ") + expected.Symbol);
    const LilvPort* p = port(marlin::lv2::kFirstControlPort + static_cast<uint32_t>(c));
    // The program parameter is found here too, because freshProcessor has already made the factory
    // program rules on this registry.
    const fw::param::Parameter* param = fresh.registry->Get(description.ControlPorts[c]);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(text(lilv_port_get_symbol(plugin, p)), expected.Symbol);
    node name(lilv_port_get_name(plugin, p));
    EXPECT_EQ(text(name.get()), param->Name());
    EXPECT_TRUE(is(p, LV2_CORE__ControlPort) && is(p, LV2_CORE__InputPort));
    // Ports carry plain values while DefaultValue is normalised, hence the Denormalize.
    expectRange(p, param->Min(), param->Max(), param->Denormalize(param->DefaultValue()));

    // A unit in the port text wins. Without one, the parameter's own unit is translated through
    // kUnits, "ms" to LV2_UNITS__ms for example, and a unit missing from that table fails the
    // test.
    std::string wantUnit = expected.Unit ? expected.Unit : "";
    if (!expected.Unit && !param->Unit().empty()) {
      ASSERT_TRUE(kUnits.count(param->Unit())) << "no LV2 unit expected for " << param->Unit();
      wantUnit = kUnits.at(param->Unit());
    }
    EXPECT_EQ(unit(p), wantUnit);

    const bool stepped = param->StepCount() > 0;
    const bool list = (param->Flags() & fw::param::kIsList) != 0;
    EXPECT_EQ(has(p, LV2_CORE__integer), stepped);
    EXPECT_EQ(has(p, LV2_CORE__enumeration), list);
    std::vector<std::pair<float, std::string>> wantPoints;
    // StepCount counts the intervals, not the values: a list from 0 with StepCount 3 has the four
    // points 0, 1, 2 and 3, hence <=. For a parameter that is no list the loop does not start, and
    // the port must have no scale points.
    for (int32_t step = 0; list && step <= param->StepCount(); ++step) {
      const double value = param->Min() + step;
      wantPoints.emplace_back(static_cast<float>(value), param->FormatValue(param->Normalize(value)));
    }
    EXPECT_EQ(scalePoints(p), wantPoints);
  }

  for (size_t o = 0; o < bundle.OutputPorts.size(); ++o) {
    const marlin::lv2::OutputPortText& expected = bundle.OutputPorts[o];
    SCOPED_TRACE(std::string("output port ") + expected.Symbol);
    const LilvPort* p =
        port(marlin::lv2::kFirstControlPort + static_cast<uint32_t>(description.ControlPorts.size() + o));
    const fw::param::Parameter& cell = expected.Value(*fresh.processor);
    EXPECT_EQ(text(lilv_port_get_symbol(plugin, p)), expected.Symbol);
    node name(lilv_port_get_name(plugin, p));
    EXPECT_EQ(text(name.get()), cell.Name());
    EXPECT_TRUE(is(p, LV2_CORE__ControlPort) && is(p, LV2_CORE__OutputPort));
    expectRange(p, cell.Min(), cell.Max(), cell.Denormalize(cell.DefaultValue()));
    // Unlike a control port, an output port has no fallback to its parameter's unit: the text
    // alone decides.
    EXPECT_EQ(unit(p), expected.Unit ? expected.Unit : "");
    EXPECT_EQ(has(p, LV2_PORT_PROPS__notOnGUI), expected.NotOnGUI);
  }
}

// What lilv hands a host for each port of a preset: the value and its atom type.
struct presetValues {
  std::map<std::string, LV2_URID> uris;
  // IDs count up from 1, as 0 is no valid URID; a URI seen before keeps its ID. The handle is this
  // object's own address, so a presetValues must not be copied or moved.
  LV2_URID_Map map{this, [](LV2_URID_Map_Handle h, const char* u) -> LV2_URID {
                     auto& known = static_cast<presetValues*>(h)->uris;
                     return known.emplace(u, static_cast<LV2_URID>(known.size() + 1)).first->second;
                   }};
  std::map<std::string, std::pair<float, LV2_URID>> values;

  // A value of another size, such as an 8-byte double, is stored as 0 with its real type. A 4-byte
  // int passes the size check and its bits are read as a float, so the type has to be checked
  // along with the value.
  static void set(const char* symbol, void* self, const void* value, uint32_t size, uint32_t type) {
    float v = 0;
    if (size == sizeof v) std::memcpy(&v, value, sizeof v);
    static_cast<presetValues*>(self)->values[symbol] = {v, type};
  }
};

TEST_F(bundleTest, PresetsCarryTheirProgramsValuesAsFloats) {
  const auto& bundle = quiverline::lv2::BundleDescription();
  const auto& description = *bundle.Plugin;
  const fw::plugin::FactoryProgramList list = freshProcessor().programs->FactoryPrograms();
  // Hosts keep preset URIs in their sessions: these must never change.
  const std::vector<std::string> kPresetURIs = {"#preset-default", "#preset-soft-flange", "#preset-hard-flange",
                                                "#preset-wishywoshy"};
  ASSERT_EQ(list.Names.size(), kPresetURIs.size());

  LilvNodes* related = lilv_plugin_get_related(plugin, uri(LV2_PRESETS__Preset).get());
  // Counting the related presets catches one too many, which the loop over the program names would
  // not notice.
  EXPECT_EQ(lilv_nodes_size(related), list.Names.size());
  lilv_nodes_free(related);

  for (size_t index = 0; index < list.Names.size(); ++index) {
    SCOPED_TRACE("program " + list.Names[index]);
    const std::string presetURI = std::string(quiverline::lv2::kPluginURI) + kPresetURIs[index];
    node preset = uri(presetURI.c_str());
    // Reads the data files the manifest names for this preset; the label and the state below are
    // looked up in the world after that.
    ASSERT_GE(lilv_world_load_resource(world, preset.get()), 0);
    node labelKey = uri(LILV_NS_RDFS "label");
    node label(lilv_world_get(world, preset.get(), labelKey.get(), nullptr));
    EXPECT_EQ(text(label.get()), list.Names[index]);

    presetValues host;
    LilvState* state = lilv_state_new_from_world(world, &host.map, preset.get());
    ASSERT_NE(state, nullptr);
    lilv_state_emit_port_values(state, presetValues::set, &host);
    lilv_state_free(state);

    // A new processor for each program, so that a value left by the previous one cannot pass for
    // this one's. Parameters the program does not touch are compared at their defaults.
    freshProcessor fresh;
    fresh.programs->ApplyFactoryProgram(static_cast<int32_t>(index));
    ASSERT_EQ(host.values.size(), description.ControlPorts.size());
    // If lilv mapped atom:Float while emitting, this returns the same ID; if not, it gets a new
    // one that matches no stored type.
    const LV2_URID floatType = host.map.map(&host, LV2_ATOM__Float);
    for (size_t c = 0; c < description.ControlPorts.size(); ++c) {
      const char* symbol = bundle.ControlPorts[c].Symbol;
      SCOPED_TRACE(symbol);
      const uint32_t id = description.ControlPorts[c];
      // The program port's expected value is the program's own index, 2 for Hard Flange; the other
      // ports take what the program left in the registry.
      const double want = id == list.ParameterID ? static_cast<double>(index) : fresh.registry->Get(id)->GetPlain();
      // Checked first because operator[] below would insert an empty entry for a missing symbol.
      ASSERT_TRUE(host.values.count(symbol));
      EXPECT_EQ(host.values[symbol].second, floatType) << "not a float literal";
      EXPECT_EQ(host.values[symbol].first, static_cast<float>(want));
    }
  }
}

}  // namespace
