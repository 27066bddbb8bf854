# The plug-in's CLAP faces through the test host: descriptor, ports, parameters,
# events, programs, state and lifecycle. It sees the library only through clap_entry.
add_executable(clap_plugin_test clap/plugin_test.cpp clap/lifecycle_test.cpp clap/float_mode_test.cpp)
target_link_libraries(clap_plugin_test PRIVATE quiverline_clap_test_host GTest::gtest GTest::gtest_main)
target_include_directories(clap_plugin_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(clap_plugin_test PRIVATE QUIVERLINE_CLAP_BUNDLE="${QUIVERLINE_CLAP_BUNDLE}")
add_dependencies(clap_plugin_test quiverline_clap)
quiverline_warnings(clap_plugin_test)
gtest_discover_tests(clap_plugin_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)

# A host finds the library by clap_entry alone.
add_test(NAME Quiverline_clap_exports
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DMODULE=$<TARGET_FILE:quiverline_clap> -DEXPECTED=clap_entry
          -P ${CMAKE_CURRENT_SOURCE_DIR}/host_tests/check_exports.cmake)
