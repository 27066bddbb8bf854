# Quiverline.clap in Qtractor's plug-in scanner (label clap). The scanner is not built
# with the sanitizers: under ASan their runtime is preloaded into it so it can load the
# sanitized library, as for the LV2 hosts.
set(clap_host_env "")
if(QUIVERLINE_SANITIZE STREQUAL "address")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE clap_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(clap_host_env "LD_PRELOAD=${clap_asan_runtime}" "ASAN_OPTIONS=detect_leaks=0")
endif()
add_test(NAME clap_qtractor_scan
  COMMAND ${CMAKE_COMMAND} -E env ${clap_host_env}
          bash ${CMAKE_CURRENT_SOURCE_DIR}/clap/qtractor_scan.sh ${QUIVERLINE_CLAP_BUNDLE})
set_tests_properties(clap_qtractor_scan PROPERTIES LABELS clap TIMEOUT 120)
