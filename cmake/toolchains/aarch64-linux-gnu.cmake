# Cross build for 64-bit ARM Linux on an x86-64 Debian machine, with Debian's cross
# compiler and the arm64 libraries installed through multiarch (scripts/setup-deps.sh
# --arm64):
#   cmake -S . -B build-arm64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
# Programs the build runs (the .ttl and moduleinfo.json writers) and the tests run
# under qemu-aarch64-static, which finds the arm64 loader and libraries in their
# multiarch folders.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_ASM_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

find_program(QUIVERLINE_QEMU_AARCH64 qemu-aarch64-static)
if(NOT QUIVERLINE_QEMU_AARCH64)
  message(FATAL_ERROR "qemu-aarch64-static is missing: install qemu-user-static (scripts/setup-deps.sh --arm64)")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${QUIVERLINE_QEMU_AARCH64})

# pkg-config reads only the arm64 libraries' files and the architecture-independent
# ones, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Libraries and headers of the target only; programs (xvfb-run, bash) of the build
# machine.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
