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

add_library(quiverline_core STATIC ${QUIVERLINE_CORE_SOURCES})
target_include_directories(quiverline_core PUBLIC
  ${PROJECT_SOURCE_DIR}
  ${PROJECT_SOURCE_DIR}/include)
target_compile_options(quiverline_core PRIVATE -fvisibility=hidden $<$<COMPILE_LANGUAGE:CXX>:-fvisibility-inlines-hidden>)
target_link_libraries(quiverline_core PUBLIC PkgConfig::LIBMD Threads::Threads ${CMAKE_DL_LIBS})
quiverline_warnings(quiverline_core)
