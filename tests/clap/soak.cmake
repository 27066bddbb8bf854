# Both of a host's threads busy at once: one test, also labelled for the
# ThreadSanitizer run.
add_executable(clap_soak_test clap/soak_test.cpp)
target_link_libraries(clap_soak_test PRIVATE quiverline_clap_test_host GTest::gtest GTest::gtest_main)
target_include_directories(clap_soak_test PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(clap_soak_test PRIVATE QUIVERLINE_CLAP_BUNDLE="${QUIVERLINE_CLAP_BUNDLE}")
add_dependencies(clap_soak_test quiverline_clap)
quiverline_warnings(clap_soak_test)
add_test(NAME clap_soak COMMAND clap_soak_test)
set_tests_properties(clap_soak PROPERTIES TIMEOUT 600)
quiverline_tsan_test(clap_soak clap_soak_test)
