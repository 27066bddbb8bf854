#!/usr/bin/env bash
# The LV2 UI in jalv.gtk3 under Xvfb, with a JACK server on the dummy driver: jalv
# embeds the editor as a child window of its own size, the editor draws its dials,
# and a drag on the Granularity dial changes the panel and reaches the plug-in
# through jalv: an edit of granularity ends the program's factory grain length, which
# the plug-in reports on its factory_grain output port (jalv --print-controls).
# usage: jalv_ui.sh BUNDLE WORK_DIR
set -euo pipefail
bundle=$(realpath "$1") work=$2
fail() { echo "jalv_ui: $*" >&2; exit 1; }

rm -rf "$work" && mkdir -p "$work/lv2"
ln -s "$bundle" "$work/lv2/Quiverline.lv2"
export LV2_PATH=$work/lv2:/usr/lib/lv2

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# A display and a JACK server of this test's own.
display=""
for n in $(seq 80 120); do
  if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then display=:$n; break; fi
done
[[ -n "$display" ]] || fail "no free display number"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"

export JACK_DEFAULT_SERVER=quiverline-test-$$
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 >"$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait --wait --timeout 10 >/dev/null || { cat "$work/jackd.log" >&2; fail "the JACK server did not start"; }

# Starts jalv.gtk3 with the given options and finds the editor's child window in it:
# 277 x 93 at scale 1. Sets jalv (its process) and editor (the window).
start_jalv() {
  local log=$1
  shift
  jalv.gtk3 --print-controls "$@" urn:hollowmere:quiverline >"$log" 2>&1 &
  jalv=$!
  pids+=($jalv)
  editor=""
  for _ in $(seq 100); do
    editor=$(xwininfo -root -tree 2>/dev/null | awk '$0 ~ / 277x93\+/ { print $1; exit }')
    [[ -n "$editor" ]] && break
    kill -0 "$jalv" 2>/dev/null || { cat "$log" >&2; fail "jalv.gtk3 exited"; }
    sleep 0.1
  done
  [[ -n "$editor" ]] || { xwininfo -root -tree >&2; cat "$log" >&2; fail "no 277x93 editor window"; }
  # Two redraws of the editor's 30 ms timer, and the host's port updates, at least.
  sleep 1
}

snapshot() { xwd -silent -id "$editor" | tail -c +2000 | md5sum | cut -d' ' -f1; }

# The dials follow the host's port values: a preset that jalv loads at the start
# (Hard Flange: Stages 4) shows another panel than the defaults (Stages 5).
start_jalv "$work/jalv-preset.log" --preset urn:hollowmere:quiverline#preset-hard-flange
preset=$(snapshot)
kill "$jalv"
wait "$jalv" 2>/dev/null || true
for _ in $(seq 50); do xwininfo -root -tree | grep -q " 277x93+" || break; sleep 0.1; done

start_jalv "$work/jalv.log"
echo "jalv_ui: the editor is embedded as window $editor"
# Drawn: the window holds more than one colour.
colours=$(xwd -silent -id "$editor" | tail -c 100000 | od -An -tx4 -v | tr ' ' '\n' | sort -u | wc -l)
[[ "$colours" -gt 8 ]] || fail "the editor window shows $colours colours: nothing drawn"
before=$(snapshot)
xwd -silent -id "$editor" -out "$work/before.xwd"
[[ "$before" != "$preset" ]] || fail "the editor shows the same panel for the defaults and for Hard Flange"
echo "jalv_ui: the dials follow the host's preset"

if grep -q "factory_grain = 0.000000" "$work/jalv.log"; then fail "the factory grain length is 0 before any edit"; fi
# Drag the Granularity dial (the right one) up by 120 pixels.
eval "$(xwininfo -id "$editor" | awk '/Absolute upper-left X/ { print "x=" $NF } /Absolute upper-left Y/ { print "y=" $NF }')"
xdotool mousemove $((x + 214)) $((y + 49)) mousedown 1
for step in $(seq 1 12); do xdotool mousemove $((x + 214)) $((y + 49 - 10 * step)); sleep 0.05; done
xdotool mouseup 1
sleep 1
after=$(snapshot)
xwd -silent -id "$editor" -out "$work/after.xwd"
[[ "$before" != "$after" ]] || fail "the drag changed nothing on the editor"
echo "jalv_ui: the editor draws and answers a drag"
for _ in $(seq 50); do grep -q "factory_grain = 0.000000" "$work/jalv.log" && break; sleep 0.1; done
grep -q "factory_grain = 0.000000" "$work/jalv.log" || { cat "$work/jalv.log" >&2; fail "the plug-in did not receive the edit"; }
echo "jalv_ui: the plug-in received the edit"
kill -0 "$jalv" 2>/dev/null || { cat "$work/jalv.log" >&2; fail "jalv.gtk3 exited after the drag"; }
if grep -qi "Quiverline.*error\|error.*Quiverline" "$work/jalv.log"; then cat "$work/jalv.log" >&2; fail "the plug-in reported an error"; fi
