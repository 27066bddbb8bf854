#!/usr/bin/env bash
# Installs the build dependencies and builds the Debian package
# quiverline_<version>_<arch>.deb from a Release build made
# for the system-wide folders (the "package" preset, build-package/):
#   /usr/lib/vst3/Quiverline.vst3   the VST3 bundle, with its moduleinfo.json
#   /usr/lib/lv2/Quiverline.lv2     the LV2 bundle, whenever the build made one
#   /usr/lib/clap/Quiverline.clap   the CLAP bundle
#   /usr/bin/quiverline-render      and its manual page, made from its --help
#   /usr/share/doc/quiverline/      copyright (machine-readable), changelog and FONTS.md
# Binaries are stripped as dh_strip strips them; Depends comes from what they link,
# through dpkg-shlibdeps; dpkg-deb makes every file root's.
#
# <arch> is this machine's architecture, or the one --arch names: on an amd64
# machine, --arch arm64 cross-builds for 64-bit ARM (the "package-arm64" preset,
# build-package-arm64/, with cmake/toolchains/aarch64-linux-gnu.cmake) and runs the
# arm64 programs it needs under qemu-aarch64-static.
#
# usage: scripts/package.sh [--arch amd64|arm64] [--output DIR]   (default: the repository's root)
# Prints the path of the package on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { echo "usage: $0 [--arch amd64|arm64] [--output DIR]" >&2; exit 2; }
output=$PWD
native=$(dpkg --print-architecture)
arch=$native
while [[ $# -gt 0 ]]; do
  case "$1" in
    --output) [[ $# -ge 2 ]] || usage; output=$2; shift 2 ;;
    --arch) [[ $# -ge 2 ]] || usage; arch=$2; shift 2 ;;
    *) usage ;;
  esac
done
mkdir -p "$output"
output=$(cd "$output" && pwd)

# A native build, or the one cross build there is: arm64 on amd64. A cross build's
# tools carry the target's prefix, and its programs run under the emulator.
tools=
run=()
if [[ $arch == "$native" ]]; then
  bash scripts/setup-deps.sh --package
  preset=package
elif [[ $arch == arm64 && $native == amd64 ]]; then
  bash scripts/setup-deps.sh --arm64
  preset=package-arm64
  tools=aarch64-linux-gnu-
  run=(qemu-aarch64-static)
else
  echo "package.sh: cannot build for $arch on $native (only arm64 on amd64, or natively)" >&2
  exit 2
fi

build=build-$preset
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)"

cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(cached CMAKE_PROJECT_VERSION)
if [[ $(cached QUIVERLINE_DEB_ARCH) != "$arch" ]]; then
  echo "package.sh: $build is built for $(cached QUIVERLINE_DEB_ARCH), not $arch" >&2
  exit 1
fi
packaging=packaging/deb
# The package's timestamps (manual page, file times) are the changelog's, so that
# the same sources make the same package.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$packaging/changelog" -S Timestamp)
export SOURCE_DATE_EPOCH
changelog_version=$(dpkg-parsechangelog -l "$packaging/changelog" -S Version)
if [[ "$changelog_version" != "$version" ]]; then
  echo "package.sh: $packaging/changelog's latest entry is $changelog_version, the project is $version" >&2
  exit 1
fi

# dpkg-shlibdeps wants a source tree's layout: debian/control naming the package,
# and the package's files under debian/<package>/.
work=$build/deb
root=$work/debian/quiverline
rm -rf "$work"
mkdir -p "$root/DEBIAN"
cat >"$work/debian/control" <<EOF
Source: quiverline

Package: quiverline
Architecture: $arch
EOF

umask 022
install -d "$root/usr/lib/vst3" "$root/usr/bin" "$root/usr/share/man/man1" "$root/usr/share/doc/quiverline" \
  "$root/usr/share/lintian/overrides"
cp -R "$build/Quiverline.vst3" "$root/usr/lib/vst3/"
if [[ -d "$build/Quiverline.lv2" ]]; then
  install -d "$root/usr/lib/lv2"
  cp -R "$build/Quiverline.lv2" "$root/usr/lib/lv2/"
fi
# The CLAP bundle is one library, stripped, linted and checked for Depends with the
# others below.
install -d "$root/usr/lib/clap"
cp "$build/Quiverline.clap" "$root/usr/lib/clap/"
install -m 0755 "$build/quiverline-render" "$root/usr/bin/quiverline-render"

# Debian's modes: folders and programs 0755, everything else (libraries included) 0644.
find "$root/usr" -type d -exec chmod 0755 {} +
find "$root/usr" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/bin/quiverline-render"

# Stripped as dh_strip does: the libraries keep only what dynamic linking needs.
mapfile -t libraries < <(find "$root/usr/lib" -type f \( -name '*.so' -o -name '*.clap' \) | sort)
${tools}strip --remove-section=.comment --remove-section=.note "$root/usr/bin/quiverline-render"
${tools}strip --remove-section=.comment --remove-section=.note --strip-unneeded "${libraries[@]}"

# help2man runs the program for its --help and --version; a cross-built one through
# a wrapper of the same name that starts it under the emulator.
manual_tool=$root/usr/bin/quiverline-render
if [[ ${#run[@]} -gt 0 ]]; then
  mkdir -p "$work/run"
  manual_tool=$work/run/quiverline-render
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' "${run[*]}" "$(realpath "$root/usr/bin/quiverline-render")" >"$manual_tool"
  chmod 0755 "$manual_tool"
fi
help2man --no-info --section=1 \
  --name="render audio files through the Quiverline pitch shifter plug-in" \
  --output="$work/quiverline-render.1" "$manual_tool"
gzip -9n <"$work/quiverline-render.1" >"$root/usr/share/man/man1/quiverline-render.1.gz"
# A version without a Debian revision makes a native package, whose changelog is
# changelog.gz (lintian: wrong-name-for-changelog-of-native-package).
gzip -9n <"$packaging/changelog" >"$root/usr/share/doc/quiverline/changelog.gz"
install -m 0644 "$packaging/copyright" "$root/usr/share/doc/quiverline/copyright"
# The plug-in's start-up notice points at it: the built-in fonts and their digests.
install -m 0644 FONTS.md "$root/usr/share/doc/quiverline/FONTS.md"
install -m 0644 "$packaging/lintian-overrides" "$root/usr/share/lintian/overrides/quiverline"
chmod 0644 "$root"/usr/share/man/man1/* "$root"/usr/share/doc/quiverline/*

elves=(-e"${root#"$work"/}/usr/bin/quiverline-render")
for library in "${libraries[@]}"; do elves+=(-e"${library#"$work"/}"); done
# For another architecture dpkg-shlibdeps reads the ELF files with that one's objdump
# and looks the libraries up among its multiarch packages.
depends=$(cd "$work" && DEB_HOST_ARCH=$arch dpkg-shlibdeps -O "${elves[@]}" | sed -n 's/^shlibs:Depends=//p')
if [[ -z "$depends" ]]; then
  echo "package.sh: dpkg-shlibdeps found no dependencies" >&2
  exit 1
fi

installed_size=$(du -k -s --apparent-size "$root/usr" | cut -f1)
cat >"$root/DEBIAN/control" <<EOF
Package: quiverline
Version: $version
Architecture: $arch
Maintainer: $(dpkg-parsechangelog -l "$packaging/changelog" -S Maintainer)
Installed-Size: $installed_size
Depends: $depends
Section: sound
Priority: optional
Description: granular pitch shifter audio plug-in (VST3, LV2 and CLAP)
 Quiverline shifts the pitch of a stereo signal by up to an octave up or
 down with a granular delay-line method. It offers four parameters
 (Semitones, Granularity, Stages, Mix), four factory programs, state saving
 and a small X11 editor.
 .
 The plug-in is installed into the system-wide folders that hosts scan,
 /usr/lib/vst3, /usr/lib/lv2 and /usr/lib/clap. The command-line tool
 quiverline-render renders audio files (or a built-in demo phrase) through
 the VST3 plug-in without a host.
EOF
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

deb=$output/quiverline_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "package.sh: built $deb"
echo "$deb"
