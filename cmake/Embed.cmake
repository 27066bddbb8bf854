# quiverline_embed(<target> <symbol> <file>): builds the file's bytes into the target as
# read-only data. An assembler source made at configure time includes the file with
# .incbin, so the bytes never pass through the C++ compiler and nothing reads the file at
# run time. C++ declares the data with MARLIN_EMBEDDED(<symbol>) (internal/embed/embedded.hpp):
# <symbol> is the first byte, <symbol>_size the length. Both symbols are hidden, so they
# never reach the module's export table.
function(quiverline_embed target symbol file)
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "quiverline_embed: ${file} does not exist")
  endif()
  string(REPLACE "\\" "\\\\" escaped "${file}")
  string(REPLACE "\"" "\\\"" escaped "${escaped}")
  set(source "${CMAKE_BINARY_DIR}/embed/${symbol}.S")
  file(CONFIGURE OUTPUT "${source}" @ONLY CONTENT [=[
/* Made by cmake/Embed.cmake: the bytes of @file@. */
  .section .rodata.@symbol@,"a",%progbits
  .globl @symbol@
  .hidden @symbol@
  .type @symbol@, %object
  .balign 16
@symbol@:
  .incbin "@escaped@"
.L@symbol@_end:
  .size @symbol@, .L@symbol@_end - @symbol@
  .globl @symbol@_size
  .hidden @symbol@_size
  .type @symbol@_size, %object
  .balign 8
@symbol@_size:
  .quad .L@symbol@_end - @symbol@
  .size @symbol@_size, 8
  .section .note.GNU-stack,"",%progbits
]=])
  # The assembler reads the file itself, so the build only knows of it through this.
  set_source_files_properties("${source}" PROPERTIES OBJECT_DEPENDS "${file}")
  target_sources(${target} PRIVATE "${source}")
endfunction()
