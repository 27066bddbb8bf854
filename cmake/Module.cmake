# A VST3 module is the VST3 layer plus one product's start-up and whatever the product
# links, in <name>.vst3/Contents/<arch>/<name>.so, <arch> being x86_64-linux or
# aarch64-linux (cmake/Processor.cmake). Only the six entry points are
# exported. The VST3 layer goes in whole: nothing in the module refers to the entry points.
function(quiverline_add_module name startup_source)
  set(bundle_dir ${CMAKE_BINARY_DIR}/${name}.vst3/Contents/${QUIVERLINE_VST3_ARCH})
  add_library(${name} MODULE ${startup_source} ${ARGN})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${bundle_dir}
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/exports.map)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${name} PRIVATE
    "$<LINK_LIBRARY:WHOLE_ARCHIVE,quiverline_vst3>"
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/exports.map
    -Wl,--no-undefined
    # Never unmapped, not even by dlclose: the module's static state is never
    # destroyed (a host may call it from its exit handlers), so it must also never
    # be lost with an unloaded image; and code that a careless host still calls
    # after dlclose stays in place.
    -Wl,-z,nodelete)
  quiverline_warnings(${name})
endfunction()

quiverline_add_module(Quiverline ${PROJECT_SOURCE_DIR}/plugins/pitch/quiverline/vst3/main.cpp)
target_link_libraries(Quiverline PRIVATE quiverline_product quiverline_editor)

install(DIRECTORY ${CMAKE_BINARY_DIR}/Quiverline.vst3 DESTINATION ${QUIVERLINE_VST3_DIR}
        USE_SOURCE_PERMISSIONS)

# quiverline_add_moduleinfo(<name>): after every link of the module, writes
# <name>.vst3/Contents/Resources/moduleinfo.json from what the freshly linked module's
# factory answers, so the bundle is never seen with a stale file. Hosts read it to
# list the plug-in without loading its library.
function(quiverline_add_moduleinfo name)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND quiverline_moduleinfo ${CMAKE_BINARY_DIR}/${name}.vst3 ${PROJECT_VERSION}
    COMMENT "Writing ${name}.vst3/Contents/Resources/moduleinfo.json"
    VERBATIM)
  add_dependencies(${name} quiverline_moduleinfo)
  # A changed generator relinks the module, which rewrites the file.
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:quiverline_moduleinfo>)
endfunction()
