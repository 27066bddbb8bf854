# Project code builds warning-free; third-party code (gtest, JUCE) does not get these flags.
function(quiverline_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()
