# Render parity of Quiverline.clap with quiverline-render through the VST3 bundle,
# one test per case and block length (render_parity.sh). The host is our own test
# host, so it runs under the sanitizers like the rest.
if(QUIVERLINE_RENDER_ENABLED)
  add_executable(clap_render clap/render.cpp)
  target_link_libraries(clap_render PRIVATE quiverline_clap_test_host PkgConfig::SNDFILE)
  target_compile_definitions(clap_render PRIVATE QUIVERLINE_CLAP_BUNDLE="${QUIVERLINE_CLAP_BUNDLE}")
  quiverline_warnings(clap_render)
  add_dependencies(clap_render quiverline_clap quiverline-render Quiverline lv2_audio_tool)
  foreach(case IN ITEMS defaults pitch7grain40 program0 program1 program2 program3 automation
                        pitch7grain40-flush program2-flush automation-flush)
    foreach(block IN ITEMS 1 64 512)
      set(test clap_render_parity_${case}_${block})
      string(REPLACE "-" "_" test ${test})
      add_test(NAME ${test}
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/clap/render_parity.sh ${CMAKE_BINARY_DIR}/Quiverline.vst3
                $<TARGET_FILE:quiverline-render> $<TARGET_FILE:clap_render> $<TARGET_FILE:lv2_audio_tool>
                ${CMAKE_CURRENT_SOURCE_DIR}/clap/parity_automation.txt
                ${CMAKE_CURRENT_BINARY_DIR}/clap_parity/${case}_${block} ${case} ${block})
      set_tests_properties(${test} PROPERTIES TIMEOUT 600)
    endforeach()
  endforeach()
endif()
