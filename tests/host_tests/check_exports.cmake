# Compares the defined dynamic symbols of a module with the list it must export.
#   cmake -DNM=<nm> -DMODULE=<path> -DEXPECTED=<name,name,...> -P check_exports.cmake
execute_process(COMMAND ${NM} -D --defined-only ${MODULE}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} -D --defined-only ${MODULE} failed: ${err}")
endif()

# Lines read "<address> <type> <name>"; the name is all that is compared.
string(REPLACE "\n" ";" lines "${out}")
set(found)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
    list(APPEND found "${CMAKE_MATCH_1}")
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "unexpected nm line: '${line}'")
  endif()
endforeach()
list(SORT found)

string(REPLACE "," ";" expected "${EXPECTED}")
list(SORT expected)

if(NOT found STREQUAL expected)
  string(REPLACE ";" "\n  " found_text "${found}")
  string(REPLACE ";" "\n  " expected_text "${expected}")
  message(FATAL_ERROR "${MODULE} exports\n  ${found_text}\nbut must export exactly\n  ${expected_text}")
endif()
