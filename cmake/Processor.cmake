# The processor the build is for: the same sources build for x86-64 and 64-bit ARM.
# QUIVERLINE_VST3_ARCH names the bundle's folder for its code, as the VST3 bundle
# format spells it (host/module.hpp spells it the same from the compiler's macros);
# QUIVERLINE_DEB_ARCH is Debian's name, for scripts/package.sh.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(QUIVERLINE_VST3_ARCH x86_64-linux)
  set(deb_arch amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(QUIVERLINE_VST3_ARCH aarch64-linux)
  set(deb_arch arm64)
else()
  message(FATAL_ERROR "Quiverline builds for x86-64 and aarch64 Linux, not for ${CMAKE_SYSTEM_PROCESSOR}")
endif()
# In the cache, where scripts/package.sh reads it.
set(QUIVERLINE_DEB_ARCH ${deb_arch} CACHE INTERNAL "Debian architecture of the build")
