# cmake -DSOURCE_DIR=<root> -DSTAMP=<file> -P CheckLayers.cmake
# Fails when a file includes a header of a layer its own layer may not use (README,
# "Layout"): the link lines catch a call in the wrong direction, this catches what a
# link cannot see, such as a constant or an inline function from the wrong layer.
cmake_minimum_required(VERSION 3.25)

# Which layer a file belongs to: the first pattern its path matches.
set(membership
  "framework=^pkg/(errors|framework|midi)/"
  "fontstore=^internal/fontstore/"
  "engines=^internal/"
  "editor=^plugins/pitch/quiverline/editor/"
  "product=^plugins/"
  "vst3=^(bridge|pkg/plugin|pkg/vst3|include/vst3)/"
  "lv2_ui=^lv2/quiverline/ui_"
  "lv2_dsp=^lv2/quiverline/"
  "lv2_adapter=^lv2/"
  "clap_product=^clap/quiverline/"
  "clap_adapter=^clap/")

# What each layer may include, by path prefix, and what it may not among that.
set(framework "pkg/errors/" "pkg/framework/" "pkg/midi/")
set(engines ${framework} "internal/")
set(engines_denied "internal/fontstore/")
set(fontstore ${engines})
# The processor's side of the product: never the editor or its fonts.
set(product ${engines} "plugins/")
set(product_denied "internal/fontstore/" "plugins/pitch/quiverline/editor/")
# The editor: of the product only its parameter IDs and shared roundings, never the
# processor; it reaches an instance through the framework's editor interfaces.
set(product_ids "plugins/pitch/quiverline/parameters.hpp" "plugins/pitch/quiverline/numbers.hpp")
set(editor ${engines} "plugins/pitch/quiverline/editor/" ${product_ids})
set(vst3 ${framework} "bridge/" "pkg/plugin/" "pkg/vst3/" "vst3/")
# The LV2 adapter speaks the framework only; the bundle's DSP library adds the
# processor's side of the product, its UI library the editor. Neither uses the VST3 layer.
set(lv2_adapter ${framework} "lv2/")
set(lv2_adapter_denied "lv2/quiverline/")
set(lv2_dsp ${product} "lv2/")
set(lv2_dsp_denied ${product_denied} "lv2/quiverline/ui_")
set(lv2_ui ${editor} "lv2/")
# The CLAP adapter: the framework (its editor interfaces included) and the format's
# declarations; the product's folder adds the product and its editor. Never the VST3
# or LV2 layers. The declarations (include/clap/*.h) and the adapter's headers share
# the prefix clap/; they differ in their extension.
set(clap_adapter ${framework} "clap/")
set(clap_adapter_denied "clap/quiverline/")
set(clap_product ${product} "plugins/pitch/quiverline/editor/" "clap/")
set(clap_product_denied "internal/fontstore/")
# The first folder of every header of ours, whichever layer it belongs to.
set(ours "pkg/" "internal/" "plugins/" "bridge/" "vst3/" "host/" "tests/" "lv2/" "clap/")

# Sets out to TRUE when text starts with one of the prefixes that follow.
function(starts_with_any out text)
  set(found FALSE)
  foreach(prefix IN LISTS ARGN)
    string(FIND "${text}" "${prefix}" at)
    if(at EQUAL 0)
      set(found TRUE)
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

set(files "")
foreach(dir IN ITEMS pkg internal plugins bridge include/vst3 lv2 clap)
  file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${dir}/*.c ${SOURCE_DIR}/${dir}/*.h
       ${SOURCE_DIR}/${dir}/*.cpp ${SOURCE_DIR}/${dir}/*.hpp)
  list(APPEND files ${found})
endforeach()

set(failures "")
foreach(file IN LISTS files)
  # A product's module start-up joins it to its format.
  if(file MATCHES "^plugins/.*/vst3/")
    continue()
  endif()
  set(layer "")
  foreach(entry IN LISTS membership)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 name)
    list(GET pair 1 pattern)
    if(file MATCHES "${pattern}")
      set(layer ${name})
      break()
    endif()
  endforeach()
  if(layer STREQUAL "")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    starts_with_any(is_ours "${header}" ${ours})
    if(NOT is_ours)
      continue()
    endif()
    starts_with_any(allowed "${header}" ${${layer}})
    starts_with_any(denied "${header}" ${${layer}_denied})
    if(NOT allowed OR denied)
      string(APPEND failures "\n  ${file} (${layer}) includes ${header}")
    endif()
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "Includes against the layering (README, \"Layout\"):${failures}")
endif()
file(TOUCH ${STAMP})
