#!/usr/bin/env bash
# Tests the Debian package as users get it:
#  1. scripts/package.sh builds it (build-package/);
#  2. lintian reports neither an error nor a warning that the package does not
#     override with a reason;
#  3. its files, modes and owners are exactly the expected ones, its ELF files are
#     stripped, and its Depends came from dpkg-shlibdeps;
#  4. dpkg installs it into a scratch root whose package database is a copy of this
#     machine's, so that dpkg also checks its Depends against what is installed here;
#  5. the installed quiverline-render renders the demo from the installed bundle,
#     given with --bundle and found in ~/.vst3, bit for bit as the build tree's tool
#     does; the installed LV2 bundle, when there is one, is listed by lv2info.
# With --arch arm64 on an amd64 machine, the same for the cross-built arm64 package
# (build-package-arm64/), its programs run under qemu-aarch64-static.
#
# usage: scripts/package-test.sh [--arch amd64|arm64]
set -euo pipefail
cd "$(dirname "$0")/.."

fail() { echo "package-test.sh: $*" >&2; exit 1; }

arch=$(dpkg --print-architecture)
case "${1:-}" in
  "") ;;
  --arch) [[ $# -eq 2 ]] || fail "usage: $0 [--arch amd64|arm64]"; arch=$2 ;;
  *) fail "usage: $0 [--arch amd64|arm64]" ;;
esac
build="build-package"
run=()
if [[ $arch != "$(dpkg --print-architecture)" ]]; then
  build=build-package-$arch
  run=(qemu-aarch64-static)
fi
case "$arch" in
  amd64) vst3_arch=x86_64-linux ;;
  arm64) vst3_arch=aarch64-linux ;;
  *) fail "no package for $arch" ;;
esac

deb=$(bash scripts/package.sh --arch "$arch" --output "$build" | tail -n 1)
[[ -f "$deb" ]] || fail "package.sh made no package"

echo "== lintian $(basename "$deb")"
lintian --fail-on error,warning --display-info "$deb" || fail "lintian reported errors or warnings"

echo "== file list"
expected=$(mktemp)
actual=$(mktemp)
scratch=$(mktemp -d)
trap 'rm -rf "$expected" "$actual" "$scratch"' EXIT
{
  printf '%s\n' \
    "drwxr-xr-x root/root ./" \
    "drwxr-xr-x root/root ./usr/" \
    "drwxr-xr-x root/root ./usr/bin/" \
    "-rwxr-xr-x root/root ./usr/bin/quiverline-render" \
    "drwxr-xr-x root/root ./usr/lib/" \
    "drwxr-xr-x root/root ./usr/lib/vst3/" \
    "drwxr-xr-x root/root ./usr/lib/vst3/Quiverline.vst3/" \
    "drwxr-xr-x root/root ./usr/lib/vst3/Quiverline.vst3/Contents/" \
    "drwxr-xr-x root/root ./usr/lib/vst3/Quiverline.vst3/Contents/Resources/" \
    "-rw-r--r-- root/root ./usr/lib/vst3/Quiverline.vst3/Contents/Resources/moduleinfo.json" \
    "drwxr-xr-x root/root ./usr/lib/vst3/Quiverline.vst3/Contents/$vst3_arch/" \
    "-rw-r--r-- root/root ./usr/lib/vst3/Quiverline.vst3/Contents/$vst3_arch/Quiverline.so" \
    "drwxr-xr-x root/root ./usr/share/" \
    "drwxr-xr-x root/root ./usr/share/doc/" \
    "drwxr-xr-x root/root ./usr/share/doc/quiverline/" \
    "-rw-r--r-- root/root ./usr/share/doc/quiverline/changelog.gz" \
    "-rw-r--r-- root/root ./usr/share/doc/quiverline/copyright" \
    "-rw-r--r-- root/root ./usr/share/doc/quiverline/FONTS.md" \
    "drwxr-xr-x root/root ./usr/share/lintian/" \
    "drwxr-xr-x root/root ./usr/share/lintian/overrides/" \
    "-rw-r--r-- root/root ./usr/share/lintian/overrides/quiverline" \
    "drwxr-xr-x root/root ./usr/share/man/" \
    "drwxr-xr-x root/root ./usr/share/man/man1/" \
    "-rw-r--r-- root/root ./usr/share/man/man1/quiverline-render.1.gz"
  # The LV2 bundle joins with every file the build put into it.
  if [[ -d $build/Quiverline.lv2 ]]; then
    [[ -f $build/Quiverline.lv2/manifest.ttl ]] || fail "$build/Quiverline.lv2 has no manifest.ttl"
    echo "drwxr-xr-x root/root ./usr/lib/lv2/"
    (cd "$build" && find Quiverline.lv2 -type d) | sed 's|^|drwxr-xr-x root/root ./usr/lib/lv2/|; s|$|/|'
    (cd "$build" && find Quiverline.lv2 -type f) | sed 's|^|-rw-r--r-- root/root ./usr/lib/lv2/|'
  fi
  echo "drwxr-xr-x root/root ./usr/lib/clap/"
  echo "-rw-r--r-- root/root ./usr/lib/clap/Quiverline.clap"
} | sort >"$expected"
dpkg-deb -c "$deb" | awk '{ print $1, $2, $6 }' | sort >"$actual"
diff -u "$expected" "$actual" || fail "the package's files differ from the expected list (- expected, + packaged)"
echo "   $(wc -l <"$actual") entries as expected"

echo "== control fields"
depends=$(dpkg-deb -f "$deb" Depends)
names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for library in libc6 libstdc++6 libsndfile1 libfreetype6 libpng16-16 libxcb1; do
  grep -qxF "$library" <<<"$names" || fail "Depends lacks $library: $depends"
done
[[ $(dpkg-deb -f "$deb" Package Version Architecture | tr '\n' ' ') == "Package: quiverline Version: 1.0.0 Architecture: $arch " ]] ||
  fail "unexpected name, version or architecture: $(dpkg-deb -f "$deb" Package Version Architecture)"

echo "== install into a scratch root"
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
cp /var/lib/dpkg/status "$root/var/lib/dpkg/status"
# The foreign architectures too (arm64, for the cross-built package).
[[ ! -f /var/lib/dpkg/arch ]] || cp /var/lib/dpkg/arch "$root/var/lib/dpkg/arch"
# Empty file lists for the packages the copied database names: dpkg reads them to
# look for conflicting files, and warns about every one that is missing.
for list in /var/lib/dpkg/info/*.list; do : >"$root/var/lib/dpkg/info/${list##*/}"; done
: >"$root/var/lib/dpkg/available"
dpkg_root=(dpkg --root="$root" --log=/dev/null)
[[ $(id -u) -eq 0 ]] || dpkg_root+=(--force-not-root)
# The package has no maintainer scripts, so dpkg needs none of the programs it looks
# for inside the root; this checks that nothing else is skipped.
"${dpkg_root[@]}" --force-script-chrootless --install "$deb" || fail "dpkg could not install the package"
[[ $(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${db:Status-Status}' quiverline) == installed ]] ||
  fail "dpkg does not list quiverline as installed in the scratch root"

mapfile -t elves < <(find "$root/usr/lib" -type f \( -name '*.so' -o -name '*.clap' \))
for elf in "$root/usr/bin/quiverline-render" "${elves[@]}"; do
  readelf -S -W "$elf" | grep -q ' \.symtab ' && fail "$elf is not stripped"
done

echo "== the installed tool renders the demo from the installed bundle"
tool=$root/usr/bin/quiverline-render
bundle=$root/usr/lib/vst3/Quiverline.vst3
mkdir -p "$scratch/home"
export HOME=$scratch/home
demo=(--demo --semitones 7 --grain 40 --quiet)
# Two renders' WAV files, compared from their data chunk on: libsndfile stamps a float
# file's PEAK chunk with the second it was written.
same_audio() {
  local a b
  a=$(grep -obUaF data "$1" | head -n 1 | cut -d: -f1)
  b=$(grep -obUaF data "$2" | head -n 1 | cut -d: -f1)
  [[ -n "$a" && "$a" == "$b" ]] && cmp <(tail -c +"$((a + 1))" "$1") <(tail -c +"$((b + 1))" "$2")
}
# An arm64 program runs under the emulator (run), which reads HOME like any program.
"${run[@]}" "$build/quiverline-render" "${demo[@]}" "$scratch/build.wav" 2>/dev/null || fail "the build tree's tool failed"
"${run[@]}" "$tool" --bundle "$bundle" "${demo[@]}" "$scratch/given.wav" || fail "the installed tool failed with --bundle"
same_audio "$scratch/build.wav" "$scratch/given.wav" || fail "the installed tool's demo differs from the build tree's"
# Without --bundle, from the user's ~/.vst3 (linked to the installed bundle).
mkdir -p "$HOME/.vst3"
ln -s "$bundle" "$HOME/.vst3/Quiverline.vst3"
"${run[@]}" "$tool" "${demo[@]}" "$scratch/home.wav" || fail "the installed tool did not find the bundle in ~/.vst3"
same_audio "$scratch/build.wav" "$scratch/home.wav" || fail "the demo from ~/.vst3 differs from the build tree's"
echo "   $(stat -c %s "$scratch/given.wav") bytes, the same as the build tree's render"

if [[ -d $root/usr/lib/lv2/Quiverline.lv2 ]]; then
  echo "== the installed LV2 bundle"
  command -v lv2ls >/dev/null || fail "lv2ls is missing (lilv-utils; scripts/setup-deps.sh --test)"
  uris=$(LV2_PATH=$root/usr/lib/lv2 lv2ls)
  [[ -n "$uris" ]] || fail "lv2ls lists no plug-in in the installed Quiverline.lv2"
  for uri in $uris; do
    LV2_PATH=$root/usr/lib/lv2 lv2info "$uri" >/dev/null || fail "lv2info cannot read $uri"
    echo "   $uri"
  done
fi

echo "== the installed CLAP bundle"
clap=$root/usr/lib/clap/Quiverline.clap
exports=$(nm -D --defined-only "$clap" | awk '{ print $3 }' | tr '\n' ' ')
[[ $exports == "clap_entry " ]] || fail "the installed Quiverline.clap exports $exports"
# Qtractor's scanner reads a library of this machine's architecture as the DAW does.
if [[ ${#run[@]} -eq 0 ]]; then
  scan=$(dpkg -L qtractor 2>/dev/null | grep '/qtractor_plugin_scan$' || true)
  [[ -n $scan ]] || fail "qtractor_plugin_scan is missing (qtractor; scripts/setup-deps.sh --test)"
  line=$(echo "CLAP:$clap" | "$scan" 2>/dev/null | grep '^CLAP|' || true)
  [[ $line == "CLAP|Quiverline|2:2|"* ]] || fail "Qtractor's scanner does not read the installed Quiverline.clap: '$line'"
  echo "   $line"
fi

echo "== package test passed"
