# The CLAP editor on a real X server (label x11), driven through the test host's gui
# and timer-support, against the panel the VST3 editor paints for the same values.
pkg_check_modules(CLAP_XCB_XTEST REQUIRED IMPORTED_TARGET xcb-xtest)
quiverline_x11_test(clap_editor_test clap/editor_test.cpp editor/xserver.cpp plugin/startup.cpp)
target_link_libraries(clap_editor_test PRIVATE quiverline_clap_test_host quiverline_core quiverline_test_host
                      PkgConfig::CLAP_XCB_XTEST)
target_compile_definitions(clap_editor_test PRIVATE QUIVERLINE_CLAP_BUNDLE="${QUIVERLINE_CLAP_BUNDLE}")
add_dependencies(clap_editor_test quiverline_clap)
