# The layers, one static library each, whose link lines are the directions a layer may
# use another in (README, "Layout"):
#   quiverline_framework  pkg/errors, pkg/framework/*, pkg/midi    uses nothing of ours
#   quiverline_engines    internal/ (not fontstore/)               uses the framework
#   quiverline_fontstore  internal/fontstore, the embedded fonts   uses engines and framework
#   quiverline_product    plugins/pitch/quiverline (not editor/,   uses engines and framework
#                         vst3/)
#   quiverline_editor     plugins/pitch/quiverline/editor, the     uses fontstore, engines and
#                         dial artwork                             framework
#   quiverline_vst3       bridge/, pkg/plugin, pkg/vst3            uses the framework
# The processor's side (product) and the editor never link each other: the editor
# reaches an instance only through the framework's editor interfaces, and includes no
# more of the product than its parameter IDs (cmake/CheckLayers.cmake), so a library
# with the processor alone (the LV2 plug-in) carries no X11, font or PNG code. The
# bridge and pkg/plugin call each other both ways, so they share one library. A module
# adds a product's start-up (vst3/main.cpp) to the VST3 layer, the product and its
# editor; test modules register test products on the same layers instead.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBMD REQUIRED IMPORTED_TARGET libmd)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
# The editor's X11 protocol client.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)

# quiverline_layer(<target> <globs...> [EXCLUDE <regex>]): a static library of the
# sources the globs find, but those matching the regex (another layer's).
function(quiverline_layer target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "EXCLUDE" "")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${arg_UNPARSED_ARGUMENTS})
  list(FILTER sources EXCLUDE REGEX "/vst3/main\\.cpp$")
  if(arg_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${arg_EXCLUDE}")
  endif()
  add_library(${target} STATIC ${sources})
  # Every layer names headers by their path from the source root; only the VST3 layer
  # also sees include/, where the VST3 interface declarations live.
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE -fvisibility=hidden $<$<COMPILE_LANGUAGE:CXX>:-fvisibility-inlines-hidden>)
  quiverline_warnings(${target})
  set(QUIVERLINE_CORE_SOURCES ${QUIVERLINE_CORE_SOURCES} ${sources} PARENT_SCOPE)
endfunction()

set(QUIVERLINE_CORE_SOURCES)
quiverline_layer(quiverline_framework
  ${PROJECT_SOURCE_DIR}/pkg/errors/*.cpp ${PROJECT_SOURCE_DIR}/pkg/framework/*.cpp ${PROJECT_SOURCE_DIR}/pkg/midi/*.cpp)
target_link_libraries(quiverline_framework PUBLIC PkgConfig::LIBMD Threads::Threads)

quiverline_layer(quiverline_engines ${PROJECT_SOURCE_DIR}/internal/*.cpp EXCLUDE "/internal/fontstore/")
target_link_libraries(quiverline_engines PUBLIC quiverline_framework)

quiverline_layer(quiverline_fontstore ${PROJECT_SOURCE_DIR}/internal/fontstore/*.cpp)
target_link_libraries(quiverline_fontstore PUBLIC quiverline_engines quiverline_framework PkgConfig::FREETYPE)

quiverline_layer(quiverline_product ${PROJECT_SOURCE_DIR}/plugins/*.cpp EXCLUDE "/plugins/pitch/quiverline/editor/")
target_link_libraries(quiverline_product PUBLIC quiverline_engines quiverline_framework)

quiverline_layer(quiverline_editor ${PROJECT_SOURCE_DIR}/plugins/pitch/quiverline/editor/*.cpp)
target_link_libraries(quiverline_editor PUBLIC quiverline_fontstore quiverline_engines quiverline_framework
                      PkgConfig::LIBPNG PkgConfig::XCB)

quiverline_layer(quiverline_vst3 ${PROJECT_SOURCE_DIR}/bridge/*.c ${PROJECT_SOURCE_DIR}/pkg/plugin/*.cpp
                 ${PROJECT_SOURCE_DIR}/pkg/vst3/*.cpp)
target_include_directories(quiverline_vst3 PUBLIC ${PROJECT_SOURCE_DIR}/include)
target_link_libraries(quiverline_vst3 PUBLIC quiverline_framework ${CMAKE_DL_LIBS})

# Every layer together, for the tests, benchmarks and fuzzers that reach into the
# VST3 instance and the product at once.
add_library(quiverline_core INTERFACE)
target_link_libraries(quiverline_core INTERFACE quiverline_vst3 quiverline_product quiverline_editor)

# The include check of cmake/CheckLayers.cmake runs before any layer compiles, and
# again whenever one of their files changes.
file(GLOB_RECURSE layer_files CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/pkg/*.[ch]pp ${PROJECT_SOURCE_DIR}/internal/*.[ch]pp ${PROJECT_SOURCE_DIR}/plugins/*.[ch]pp
  ${PROJECT_SOURCE_DIR}/bridge/*.[ch] ${PROJECT_SOURCE_DIR}/include/vst3/*.h ${PROJECT_SOURCE_DIR}/lv2/*.[ch]pp
  ${PROJECT_SOURCE_DIR}/clap/*.[ch]pp)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/layers.checked
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DSTAMP=${CMAKE_BINARY_DIR}/layers.checked
          -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
  DEPENDS ${layer_files} ${PROJECT_SOURCE_DIR}/cmake/CheckLayers.cmake
  COMMENT "Checking the includes against the layers"
  VERBATIM)
add_custom_target(quiverline_layers_checked DEPENDS ${CMAKE_BINARY_DIR}/layers.checked)
foreach(layer IN ITEMS quiverline_framework quiverline_engines quiverline_fontstore quiverline_product quiverline_editor
                       quiverline_vst3)
  add_dependencies(${layer} quiverline_layers_checked)
endforeach()

# Data built into the editor's layers: the caption fonts, the caption font manifest and
# the knob strip. The fonts come from Debian's fonts-liberation2; FONTS.md records exactly which
# files ship, so a different file stops the build instead of shipping unrecorded.
include(${PROJECT_SOURCE_DIR}/cmake/Embed.cmake)
set(QUIVERLINE_FONT_DIR /usr/share/fonts/truetype/liberation2 CACHE PATH
    "Folder with LiberationSans-Regular.ttf and LiberationSans-Bold.ttf (fonts-liberation2 2.1.5)")
foreach(font IN ITEMS
    "Regular;8d91388f1d3604b3b8ae0e3ee2d140e50cd6122f9214514f4aca772540a4076d"
    "Bold;ba0e0dc3f7aca5b0afbc31e800531ee43be3aa79ae35b2ef1f6470a9547765c4")
  list(GET font 0 style)
  list(GET font 1 expected)
  set(path ${QUIVERLINE_FONT_DIR}/LiberationSans-${style}.ttf)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path} is missing: install fonts-liberation2 (scripts/setup-deps.sh)")
  endif()
  file(SHA256 ${path} actual)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${path} has SHA-256 ${actual}, not the ${expected} that FONTS.md "
                        "records: embed fonts-liberation2 2.1.5 or update FONTS.md")
  endif()
  quiverline_embed(quiverline_fontstore marlinFontLiberationSans${style} ${path})
endforeach()
quiverline_embed(quiverline_fontstore marlinFontManifest ${PROJECT_SOURCE_DIR}/internal/fontstore/fonts.manifest)
quiverline_embed(quiverline_editor quiverlineGranularDialPNG
                 ${PROJECT_SOURCE_DIR}/plugins/pitch/quiverline/art/granular_dial.png)
