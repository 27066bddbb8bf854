# Project code builds warning-free; third-party code (gtest, JUCE) does not get these
# flags. Warnings stop the build only with QUIVERLINE_WERROR, which the presets the
# scripts use turn on: a newer compiler's new warnings must not break a user's build.
function(quiverline_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(QUIVERLINE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
