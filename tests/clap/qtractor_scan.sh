#!/usr/bin/env bash
# Qtractor's plug-in scanner reads the CLAP bundle the way the program does before it
# offers a plug-in: one line per plug-in the library describes,
#   CLAP|name|audio ins:outs|midi ins:outs|params ins:outs|flags|path|index|id
# Quiverline must be the only one, with one stereo pair each way, no MIDI, its five
# parameters and an editor.
# usage: qtractor_scan.sh CLAP_BUNDLE
set -euo pipefail
bundle=$(realpath "$1")
scanner=$(dpkg -L qtractor | grep '/qtractor_plugin_scan$' || true)
[[ -x $scanner ]] || { echo "qtractor_scan: Qtractor's plug-in scanner is not installed (package qtractor)" >&2; exit 1; }

out=$(echo "CLAP:$bundle" | "$scanner")
echo "$out"
lines=$(grep -c '^CLAP|' <<<"$out" || true)
[[ $lines -eq 1 ]] || { echo "qtractor_scan: $lines plug-ins reported, expected 1" >&2; exit 1; }

IFS='|' read -r kind name audio midi params flags path index _id <<<"$(grep '^CLAP|' <<<"$out")"
failed=0
expect() {  # WHAT GOT WANTED
  if [[ $2 != "$3" ]]; then
    echo "qtractor_scan: $1 is \"$2\", expected \"$3\"" >&2
    failed=1
  fi
}
expect kind "$kind" CLAP
expect name "$name" Quiverline
expect "audio ins:outs" "$audio" 2:2
expect "midi ins:outs" "$midi" 0:0
expect "params ins:outs" "$params" 5:0
expect path "$path" "$bundle"
expect index "$index" 0
[[ ,$flags, == *,GUI,* ]] || { echo "qtractor_scan: flags \"$flags\" do not say GUI" >&2; failed=1; }
exit $failed
