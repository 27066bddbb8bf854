# The LV2 bundle <build>/Quiverline.lv2: the plug-in's data files, the DSP library
# quiverline.so, which exports only lv2_descriptor, and the UI library quiverline_ui.so,
# which exports only lv2ui_descriptor. The adapter (lv2/) speaks the framework's
# interfaces and is linked with the product, never with a VST3 target: the DSP library
# with the processor's side alone (no X11, fonts or PNG), the UI library with the editor.
pkg_check_modules(LV2 REQUIRED lv2)

set(QUIVERLINE_LV2_DIR "$ENV{HOME}/.lv2" CACHE PATH "Folder the LV2 bundle is installed into")
set(QUIVERLINE_LV2_BUNDLE ${CMAKE_BINARY_DIR}/Quiverline.lv2)
set(QUIVERLINE_LV2_DSP quiverline.so)
set(QUIVERLINE_LV2_UI quiverline_ui.so)

file(GLOB QUIVERLINE_LV2_ADAPTER_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/lv2/*.cpp)
add_library(quiverline_lv2_adapter STATIC ${QUIVERLINE_LV2_ADAPTER_SOURCES})
target_include_directories(quiverline_lv2_adapter PUBLIC ${PROJECT_SOURCE_DIR} ${LV2_INCLUDE_DIRS})
target_compile_options(quiverline_lv2_adapter PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)
target_link_libraries(quiverline_lv2_adapter PUBLIC quiverline_framework)
quiverline_warnings(quiverline_lv2_adapter)
add_dependencies(quiverline_lv2_adapter quiverline_layers_checked)

# quiverline_lv2_library(<target> <file name> <export list> <sources...>): one library
# of the bundle, exporting only what its export list names. Like the VST3 module, never
# unmapped, since its static state is never destroyed.
function(quiverline_lv2_library target output exports)
  add_library(${target} MODULE ${ARGN})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${output}
    LIBRARY_OUTPUT_DIRECTORY ${QUIVERLINE_LV2_BUNDLE}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${exports})
  target_link_libraries(${target} PRIVATE
    quiverline_lv2_adapter
    -Wl,--version-script=${exports}
    -Wl,--no-undefined
    -Wl,-z,nodelete)
  quiverline_warnings(${target})
endfunction()

quiverline_lv2_library(quiverline_lv2 quiverline ${PROJECT_SOURCE_DIR}/lv2/exports.map
                       ${PROJECT_SOURCE_DIR}/lv2/quiverline/main.cpp ${PROJECT_SOURCE_DIR}/lv2/quiverline/description.cpp)
target_link_libraries(quiverline_lv2 PRIVATE quiverline_product)
# The UI library: the product's editor as an ui:X11UI. It makes no processor and never
# reaches the DSP library's instances; of the processor's side it takes the parameter
# objects the controls are made of (their shapes), and the factory grain length comes
# through the DSP's output port.
quiverline_lv2_library(quiverline_lv2_ui quiverline_ui ${PROJECT_SOURCE_DIR}/lv2/ui-exports.map
                       ${PROJECT_SOURCE_DIR}/lv2/quiverline/ui_main.cpp
                       ${PROJECT_SOURCE_DIR}/lv2/quiverline/ui_description.cpp)
target_link_libraries(quiverline_lv2_ui PRIVATE quiverline_editor quiverline_product)
# Building the plug-in builds its whole bundle.
add_dependencies(quiverline_lv2 quiverline_lv2_ui)

# The bundle's data files, written from the product by a program linked with it (see
# lv2/bundle.hpp) whenever it changes. The target name as the command makes a cross
# build run it through CMAKE_CROSSCOMPILING_EMULATOR.
add_executable(quiverline_lv2_ttl ${PROJECT_SOURCE_DIR}/lv2/quiverline/ttl_main.cpp
               ${PROJECT_SOURCE_DIR}/lv2/quiverline/description.cpp)
target_link_libraries(quiverline_lv2_ttl PRIVATE quiverline_lv2_adapter quiverline_product)
quiverline_warnings(quiverline_lv2_ttl)
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(FATAL_ERROR "A cross build runs quiverline_lv2_ttl at build time: set CMAKE_CROSSCOMPILING_EMULATOR")
endif()
set(QUIVERLINE_LV2_DATA quiverline.ttl)
set(QUIVERLINE_LV2_PRESETS presets.ttl)
set(lv2_ttl_files manifest.ttl ${QUIVERLINE_LV2_DATA} ${QUIVERLINE_LV2_PRESETS})
list(TRANSFORM lv2_ttl_files PREPEND ${QUIVERLINE_LV2_BUNDLE}/)
add_custom_command(OUTPUT ${lv2_ttl_files}
  COMMAND quiverline_lv2_ttl ${QUIVERLINE_LV2_BUNDLE} ${QUIVERLINE_LV2_DSP} ${QUIVERLINE_LV2_UI}
          ${QUIVERLINE_LV2_DATA} ${QUIVERLINE_LV2_PRESETS}
  DEPENDS quiverline_lv2_ttl
  COMMENT "Writing the .ttl files of Quiverline.lv2"
  VERBATIM)
add_custom_target(quiverline_lv2_data DEPENDS ${lv2_ttl_files})
add_dependencies(quiverline_lv2 quiverline_lv2_data)

install(DIRECTORY ${QUIVERLINE_LV2_BUNDLE} DESTINATION ${QUIVERLINE_LV2_DIR} USE_SOURCE_PERMISSIONS)
