# quiverline_feature(<option> <found> <what> <hint>): resolves an option that is ON,
# OFF or AUTO into <option>_ENABLED in the caller's scope. AUTO builds <what> when
# its requirements were found (<found> true) and says so when they were not; ON with
# a requirement missing stops the configuration, with <hint> on what to install.
function(quiverline_feature option found what hint)
  string(TOUPPER "${${option}}" value)
  if(value STREQUAL "AUTO")
    if(found)
      set(enabled TRUE)
    else()
      set(enabled FALSE)
      message(STATUS "Not building ${what}: ${hint}")
    endif()
  elseif(value)
    if(NOT found)
      message(FATAL_ERROR "${option} is ON but ${what} cannot be built: ${hint}")
    endif()
    set(enabled TRUE)
  else()
    set(enabled FALSE)
  endif()
  set(${option}_ENABLED ${enabled} PARENT_SCOPE)
endfunction()
