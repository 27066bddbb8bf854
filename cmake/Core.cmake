# The C bridge and the C++ core: framework packages, internal engines and the
# pitch shifter. They call each other both ways, so they form one library.
# Every .cpp under these trees belongs to the core except a product's start-up
# (vst3/main.cpp), which each module links on its own so that test modules can
# register test products on the same core.
file(GLOB_RECURSE QUIVERLINE_CORE_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/bridge/*.c
  ${PROJECT_SOURCE_DIR}/pkg/*.cpp
  ${PROJECT_SOURCE_DIR}/internal/*.cpp
  ${PROJECT_SOURCE_DIR}/plugins/*.cpp)
list(FILTER QUIVERLINE_CORE_SOURCES EXCLUDE REGEX "/vst3/main\\.cpp$")

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBMD REQUIRED IMPORTED_TARGET libmd)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
# The editor's X11 protocol client.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)

add_library(quiverline_core STATIC ${QUIVERLINE_CORE_SOURCES})
target_include_directories(quiverline_core PUBLIC
  ${PROJECT_SOURCE_DIR}
  ${PROJECT_SOURCE_DIR}/include)
target_compile_options(quiverline_core PRIVATE -fvisibility=hidden $<$<COMPILE_LANGUAGE:CXX>:-fvisibility-inlines-hidden>)
target_link_libraries(quiverline_core PUBLIC PkgConfig::LIBMD PkgConfig::FREETYPE PkgConfig::LIBPNG PkgConfig::XCB
                      Threads::Threads ${CMAKE_DL_LIBS})
quiverline_warnings(quiverline_core)

# Data built into the module: the caption fonts, the caption font manifest and the knob
# strip. The fonts come from Debian's fonts-liberation2; FONTS.md records exactly which
# files ship, so a different file stops the build instead of shipping unrecorded.
include(${PROJECT_SOURCE_DIR}/cmake/Embed.cmake)
set(QUIVERLINE_FONT_DIR /usr/share/fonts/truetype/liberation2 CACHE PATH
    "Folder with LiberationSans-Regular.ttf and LiberationSans-Bold.ttf (fonts-liberation2 2.1.5)")
foreach(font IN ITEMS
    "Regular;8d91388f1d3604b3b8ae0e3ee2d140e50cd6122f9214514f4aca772540a4076d"
    "Bold;ba0e0dc3f7aca5b0afbc31e800531ee43be3aa79ae35b2ef1f6470a9547765c4")
  list(GET font 0 style)
  list(GET font 1 expected)
  set(path ${QUIVERLINE_FONT_DIR}/LiberationSans-${style}.ttf)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${path} is missing: install fonts-liberation2 (scripts/setup-deps.sh)")
  endif()
  file(SHA256 ${path} actual)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${path} has SHA-256 ${actual}, not the ${expected} that FONTS.md "
                        "records: embed fonts-liberation2 2.1.5 or update FONTS.md")
  endif()
  quiverline_embed(quiverline_core marlinFontLiberationSans${style} ${path})
endforeach()
quiverline_embed(quiverline_core marlinFontManifest ${PROJECT_SOURCE_DIR}/internal/fontstore/fonts.manifest)
quiverline_embed(quiverline_core quiverlineGranularDialPNG
                 ${PROJECT_SOURCE_DIR}/plugins/pitch/quiverline/art/granular_dial.png)
