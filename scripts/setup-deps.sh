#!/usr/bin/env bash
# Installs what building Quiverline needs on Debian 12; with --test also what the
# test suite needs (GoogleTest, nlohmann-json, the JUCE host's modules and
# libraries, Xvfb, the LV2 and CLAP hosts, and lintian and lv2ls for the package's
# test); with --package what scripts/package.sh needs besides the build
# (dpkg-shlibdeps, help2man); with --arm64 what cross-building and testing for
# 64-bit ARM needs (scripts/package.sh --arch arm64, scripts/arm64-test.sh): the
# cross compiler, qemu-user-static and, through multiarch, the arm64 builds of the
# libraries the build and the arm64 tests link.
# Packages already installed are left alone, and apt is not touched at all when
# nothing is missing.
set -euo pipefail

usage() { echo "usage: $0 [--test] [--package] [--arm64]" >&2; exit 2; }

with_tests=0
with_package=0
with_arm64=0
for arg in "$@"; do
  case "$arg" in
    --test) with_tests=1; with_package=1 ;;
    --package) with_package=1 ;;
    --arm64) with_arm64=1; with_package=1 ;;
    *) usage ;;
  esac
done

packages=(
  build-essential g++ cmake pkg-config
  libmd-dev
  # The editor: X11 through xcb, the font rasteriser, the PNG decoder, the caption fonts.
  libxcb1-dev libfreetype-dev libpng-dev fonts-liberation2
  # quiverline-render's audio files.
  libsndfile1-dev
  # The LV2 bundle's headers.
  lv2-dev
  libbenchmark-dev
)
if [[ $with_tests -eq 1 ]]; then
  packages+=(
    libgtest-dev libgmock-dev
    # The moduleinfo.json test reads the file with it.
    nlohmann-json3-dev
    # The JUCE host: module sources, the libraries Debian's JUCE leaves out, and
    # the X11 headers its windowing code includes (X11 itself is loaded at run time).
    juce-modules-source libjpeg-dev zlib1g-dev
    libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
    xvfb xauth
    # The editor's host-level tests move the pointer and press buttons through XTest.
    libxcb-xtest0-dev
    # The exit-order host under valgrind; the fuzz targets (clang with libFuzzer).
    valgrind clang libclang-rt-14-dev
    # A decimal-comma locale, compiled by a test with localedef.
    locales
    # The LV2 bundle in real hosts: the validators, the lilv tools (lv2ls, lv2info,
    # lv2apply), ecasound, Ardour 7 (ardour7-lua), and jalv under a dummy JACK server,
    # its window found, pictured and dragged with the X11 utilities and xdotool; and the
    # render hosts lv2file, lv2proc, ffmpeg's lv2 filter and GStreamer's lv2 elements.
    sordi serdi lilv-utils ecasound ardour jalv jackd2 x11-utils x11-apps xdotool
    lv2file lv2proc ffmpeg gstreamer1.0-tools gstreamer1.0-plugins-bad
    # The bundle's data files read back through lilv by a test.
    liblilv-dev
    # The CLAP bundle in a real host: Qtractor (its plug-in scanner, and the program
    # itself under Xvfb with the dummy JACK server).
    qtractor
    # The package's test: lintian.
    lintian
  )
fi
if [[ $with_package -eq 1 ]]; then
  # scripts/package.sh: dpkg-shlibdeps and the manual page made from --help.
  packages+=(dpkg-dev help2man)
fi

if [[ $with_arm64 -eq 1 ]]; then
  if [[ $(dpkg --print-architecture) != amd64 ]]; then
    echo "setup-deps: --arm64 sets up the cross build on an amd64 machine; an arm64 one builds natively" >&2
    exit 2
  fi
  packages+=(
    g++-aarch64-linux-gnu qemu-user-static
    # What the arm64 build links, and what its programs load under qemu.
    libc6:arm64 libstdc++6:arm64
    libmd-dev:arm64 libxcb1-dev:arm64 libfreetype-dev:arm64 libpng-dev:arm64 libsndfile1-dev:arm64 lv2-dev:arm64
    # The arm64 tests: GoogleTest, and what the test build's configuration looks for
    # (XTest, lilv). lv2apply's library; lilv-utils:arm64 itself cannot be installed
    # beside the amd64 lilv-utils (its programs share their paths), so
    # scripts/arm64-test.sh unpacks its lv2apply into its build folder instead.
    libgtest-dev:arm64 libgmock-dev:arm64 libxcb-xtest0-dev:arm64 liblilv-dev:arm64 liblilv-0-0:arm64
  )
  # The package's test reads it with lintian and lv2ls, as for amd64.
  packages+=(lintian lilv-utils)
fi

# A name without an architecture is this machine's (or an architecture-independent
# package), as for apt; with arm64 added, dpkg lists both of a library's builds.
native=$(dpkg --print-architecture)
missing=()
for pkg in "${packages[@]}"; do
  want="installed ($native|all)"
  [[ $pkg != *:* ]] || want="installed ${pkg##*:}"
  status=$(dpkg-query -W -f='${db:Status-Status} ${Architecture}\n' "$pkg" 2>/dev/null || true)
  grep -qxE "$want" <<<"$status" || missing+=("$pkg")
done

if [[ ${#missing[@]} -eq 0 ]]; then
  echo "setup-deps: all ${#packages[@]} packages already installed"
  exit 0
fi

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "setup-deps: not root and no sudo; install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi

echo "setup-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another build on the same machine may hold the package lock for a while.
apt=(apt-get -o DPkg::Lock::Timeout=900)
if [[ $with_arm64 -eq 1 ]] && ! dpkg --print-foreign-architectures | grep -qx arm64; then
  "${sudo[@]}" dpkg --add-architecture arm64
fi
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" update
# An :arm64 library and its amd64 twin must be of the same version: the amd64 ones
# already installed are upgraded with them where the archive has moved on.
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y --no-install-recommends "${missing[@]}"
