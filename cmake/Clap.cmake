# The CLAP bundle <build>/Quiverline.clap: one shared library exporting only clap_entry.
# The adapter (clap/) speaks the framework's interfaces and the editor interfaces, never
# the VST3 or LV2 layers; the product's folder (clap/quiverline/) joins it to the
# product and its editor.
set(QUIVERLINE_CLAP_DIR "$ENV{HOME}/.clap" CACHE PATH "Folder the CLAP bundle is installed into")
set(QUIVERLINE_CLAP_BUNDLE ${CMAKE_BINARY_DIR}/Quiverline.clap)

file(GLOB QUIVERLINE_CLAP_ADAPTER_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/clap/*.cpp)
add_library(quiverline_clap_adapter STATIC ${QUIVERLINE_CLAP_ADAPTER_SOURCES})
# The format's declarations are include/clap/*.h, beside the adapter's own clap/*.hpp.
target_include_directories(quiverline_clap_adapter PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
target_compile_options(quiverline_clap_adapter PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)
target_link_libraries(quiverline_clap_adapter PUBLIC quiverline_framework)
quiverline_warnings(quiverline_clap_adapter)
add_dependencies(quiverline_clap_adapter quiverline_layers_checked)

set(clap_exports ${PROJECT_SOURCE_DIR}/clap/exports.map)
add_library(quiverline_clap MODULE ${PROJECT_SOURCE_DIR}/clap/quiverline/main.cpp)
set_target_properties(quiverline_clap PROPERTIES
  PREFIX ""
  OUTPUT_NAME Quiverline
  SUFFIX .clap
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}
  C_VISIBILITY_PRESET hidden
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${clap_exports})
# Like the other bundles, never unmapped: its static state is never destroyed.
target_link_libraries(quiverline_clap PRIVATE
  quiverline_clap_adapter quiverline_product quiverline_editor
  -Wl,--version-script=${clap_exports}
  -Wl,--no-undefined
  -Wl,-z,nodelete)
quiverline_warnings(quiverline_clap)

install(FILES ${QUIVERLINE_CLAP_BUNDLE} DESTINATION ${QUIVERLINE_CLAP_DIR})
