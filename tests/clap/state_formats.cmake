# The state bytes across the three formats: the CLAP library through the CLAP test
# host, the VST3 bundle through the dlopen host and the LV2 library through its
# export, all in the test's own process.
add_executable(clap_state_formats_test clap/state_formats_test.cpp)
target_link_libraries(clap_state_formats_test PRIVATE quiverline_clap_test_host quiverline_test_host
                      GTest::gtest GTest::gtest_main ${CMAKE_DL_LIBS})
target_include_directories(clap_state_formats_test PRIVATE ${PROJECT_SOURCE_DIR}/tests ${LV2_INCLUDE_DIRS})
target_compile_definitions(clap_state_formats_test PRIVATE
  QUIVERLINE_CLAP_BUNDLE="${QUIVERLINE_CLAP_BUNDLE}"
  QUIVERLINE_BUNDLE="${CMAKE_BINARY_DIR}/Quiverline.vst3"
  QUIVERLINE_LV2_LIBRARY="$<TARGET_FILE:quiverline_lv2>"
  QUIVERLINE_LV2_BUNDLE="${QUIVERLINE_LV2_BUNDLE}/")
add_dependencies(clap_state_formats_test quiverline_clap Quiverline quiverline_lv2)
quiverline_warnings(clap_state_formats_test)
gtest_discover_tests(clap_state_formats_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
