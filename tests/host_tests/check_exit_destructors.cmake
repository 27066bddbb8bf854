# Fails when a module registers destructors to run at the process's exit. A host may
# call the module from its own exit handlers, which run after those destructors, so
# the module's static objects must never be destroyed: a function-local or global
# object with a destructor makes the compiler import __cxa_atexit (or atexit).
#   cmake -DNM=<nm> -DMODULE=<path> -P check_exit_destructors.cmake
execute_process(COMMAND ${NM} -D --undefined-only ${MODULE}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -D --undefined-only ${MODULE} failed: ${err}")
endif()
string(REGEX MATCHALL "[^\n]*[ \t](__cxa_atexit|atexit)(@[^\n]*)?\n" found "${out}")
if(found)
  message(FATAL_ERROR "${MODULE} registers destructors for the process's exit:\n${found}"
                      "Keep static objects in storage that is never destroyed (for example *new T).")
endif()
