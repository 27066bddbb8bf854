#!/usr/bin/env bash
# Installs what building Quiverline needs on Debian 12; with --test also what the
# test suite needs (GoogleTest, nlohmann-json, the JUCE host's modules and
# libraries, Xvfb, the LV2 and CLAP hosts, and lintian and lv2ls for the package's
# test); with --package what scripts/package.sh needs besides the build
# (dpkg-shlibdeps, help2man).
# Packages already installed are left alone, and apt is not touched at all when
# nothing is missing.
set -euo pipefail

usage() { echo "usage: $0 [--test] [--package]" >&2; exit 2; }

with_tests=0
with_package=0
for arg in "$@"; do
  case "$arg" in
    --test) with_tests=1; with_package=1 ;;
    --package) with_package=1 ;;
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

missing=()
for pkg in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == installed ]] || missing+=("$pkg")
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
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
