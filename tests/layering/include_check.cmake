# cmake -DCHECK=<CheckLayers.cmake> -DWORK=<scratch folder> -P include_check.cmake
# The include check on small trees of its own: each format adapter may include the
# framework and its own folder, never another format's layer, and a product's folder
# adds the product. Every case is a one-file tree that must pass or fail as listed.
set(cases
  "pass;clap/a.cpp;pkg/framework/plugin/driver.hpp"
  "pass;clap/a.cpp;clap/instance.hpp"
  "pass;clap/quiverline/main.cpp;plugins/pitch/quiverline/product.hpp"
  "pass;clap/quiverline/main.cpp;plugins/pitch/quiverline/editor/editor_x11_linux.hpp"
  "fail;clap/a.cpp;pkg/plugin/component.hpp"
  "fail;clap/a.cpp;vst3/types.h"
  "fail;clap/a.cpp;lv2/instance.hpp"
  "fail;clap/a.cpp;plugins/pitch/quiverline/processor.hpp"
  "fail;clap/a.cpp;clap/quiverline/description.hpp"
  "fail;clap/quiverline/main.cpp;internal/fontstore/store.hpp"
  "fail;lv2/a.cpp;clap/instance.hpp"
  "fail;pkg/plugin/a.cpp;clap/instance.hpp"
  "fail;plugins/pitch/quiverline/a.cpp;clap/entry.hpp")
list(LENGTH cases count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 3)
  math(EXPR j "${i} + 1")
  math(EXPR k "${i} + 2")
  list(GET cases ${i} expect)
  list(GET cases ${j} file)
  list(GET cases ${k} header)
  set(root ${WORK}/case${i})
  file(REMOVE_RECURSE ${root})
  file(WRITE ${root}/${file} "#include \"${header}\"\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${root} -DSTAMP=${root}/stamp -P ${CHECK}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expect STREQUAL "pass" AND NOT rc EQUAL 0)
    message(FATAL_ERROR "${file} including ${header} was refused:\n${err}")
  elseif(expect STREQUAL "fail")
    if(rc EQUAL 0)
      message(FATAL_ERROR "${file} including ${header} passed the include check")
    endif()
    string(FIND "${err}" "${file}" named)
    if(named EQUAL -1)
      message(FATAL_ERROR "the refusal of ${file} including ${header} does not name the file:\n${err}")
    endif()
  endif()
endforeach()
