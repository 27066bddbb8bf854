#!/usr/bin/env bash
# Quiverline in Ardour 7, headless on its dummy backend (ardour7-lua). Each case makes
# a session that inserts the LV2 plug-in by URI, chooses a program, lets the engine
# run, and saves; a second run loads that session, lets it run and saves it again.
# The plug-in's saved state must select the program, be the same bytes after the
# reload, and the control values must be the same on both sides. The state Ardour
# kept, with the seen port values it kept beside it, must also play as a fresh
# instance given the same ports plays (STATE_SOUND, tests/lv2/state_sound.cpp).
#  - preset: the "Hard Flange" preset, by label (the program port and the program's
#    own values).
#  - program-port: Soft Flange through the program control alone. The program sets
#    Stages 2 inside the plug-in while the stages control keeps its 5, which Ardour
#    saves and sets again on reload: that must not count as an edit then.
# usage: ardour_session.sh BUNDLE WORK_DIR STATE_SOUND
set -euo pipefail
bundle=$(realpath "$1") work=$2 state_sound=$3
fail() { echo "ardour_session: $*" >&2; exit 1; }

rm -rf "$work" && mkdir -p "$work/lv2"
ln -s "$bundle" "$work/lv2/Quiverline.lv2"
export LV2_PATH=$work/lv2:/usr/lib/lv2

# case NAME LUA_CHOICE WANT_PORTS PROGRAM_HEX GRAIN_HEX
# WANT_PORTS: the controls in port order (semitones, granularity, stages, mix,
# program); PROGRAM_HEX: parameter 4 (the program) at its normalized value in the
# state; GRAIN_HEX: the program's factory grain length.
run_case() {
  local name=$1 choice=$2 ports=$3 program_hex=$4 grain_hex=$5
  local dir=$work/$name session=$work/$name/session
  mkdir -p "$dir"

  cat >"$dir/create.lua" <<LUA
assert(create_session("$session", "quiverline", 48000), "no session")
local tracks = Session:new_audio_track(2, 2, nil, 1, "Voice", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true)
local track = tracks:front()
local proc = ARDOUR.LuaAPI.new_plugin(Session, "urn:hollowmere:quiverline", ARDOUR.PluginType.LV2, "")
assert(not proc:isnil(), "Ardour cannot make the plug-in")
assert(track:add_processor_by_index(proc, 0, nil, true), "cannot insert the plug-in")
local plug = proc:to_insert():plugin(0)
$choice
assert(ARDOUR.LuaAPI.wait_for_process_callback(8, 10000), "the engine does not run")
for i = 0, 4 do print("control", i, ARDOUR.LuaAPI.get_processor_param(proc, i)) end
Session:save_state("")
close_session()
LUA

  cat >"$dir/reload.lua" <<LUA
assert(load_session("$session", "quiverline"), "cannot load the session")
local track = Session:route_by_name("Voice")
assert(not track:isnil(), "no track Voice")
local proc = track:nth_plugin(0)
assert(not proc:isnil(), "no plug-in on the track")
assert(ARDOUR.LuaAPI.wait_for_process_callback(8, 10000), "the engine does not run")
for i = 0, 4 do print("control", i, ARDOUR.LuaAPI.get_processor_param(proc, i)) end
Session:save_state("")
close_session()
LUA

  # The newest state Ardour wrote for the plug-in, on one line.
  state_line() { tr -d '\n' <"$(ls -t "$session"/plugins/*/state*/state.ttl | head -n 1)"; }
  # Its state chunk into a file, and as hex.
  state_bin() { state_line | sed -n 's/.*#state> """\([^"]*\)""".*/\1/p' | tr -d ' \t' | base64 -d >"$1"; }
  state_hex() {
    state_bin "$dir/state.bin"
    od -An -tx1 -v "$dir/state.bin" | tr -d ' \n'
  }
  # The seen port values, comma separated.
  seen_values() {
    state_line | sed -n 's/.*#seen-ports> *\[[^]]*rdf:value *(\([^)]*\)).*/\1/p' | grep -o '"[^"]*"' | tr -d '"' |
      paste -sd, -
  }

  ardour7-lua "$dir/create.lua" >"$dir/create.log" 2>&1 || { cat "$dir/create.log" >&2; fail "$name: creating the session failed"; }
  local saved reloaded seen seen_reloaded
  saved=$(state_hex)
  seen=$(seen_values)
  ardour7-lua "$dir/reload.lua" >"$dir/reload.log" 2>&1 || { cat "$dir/reload.log" >&2; fail "$name: reloading the session failed"; }
  reloaded=$(state_hex)
  seen_reloaded=$(seen_values)
  cat "$dir/create.log" "$dir/reload.log"
  if grep -q "ERROR.*Quiverline" "$dir/create.log" "$dir/reload.log"; then fail "$name: the plug-in logged an error"; fi

  local want="" i=0 v
  for v in ${ports//,/ }; do want+="control $i $v.0"$'\n'; i=$((i + 1)); done
  for log in create reload; do
    got=$(awk '$1 == "control" { print $1, $2, $3 }' "$dir/$log.log")
    [[ "$got" == "${want%$'\n'}" ]] || fail "$name: controls after $log: $got"
  done

  [[ -n "$saved" ]] || fail "$name: no plug-in state in the session"
  [[ "$saved" == 4d41524c494e* ]] || fail "$name: the saved state is not the component state: $saved"
  [[ "$saved" == *04000000"$program_hex"* ]] || fail "$name: the saved state does not select the program: $saved"
  [[ "$saved" == *"$grain_hex"* ]] || fail "$name: the saved state lacks the program's grain length: $saved"
  echo "ardour_session: $name: the session holds the program's state"
  [[ "$saved" == "$reloaded" ]] || fail "$name: the state changed across the reload: $saved / $reloaded"
  [[ -n "$seen" && "$seen" == "$seen_reloaded" ]] || fail "$name: the seen port values changed: $seen / $seen_reloaded"
  echo "ardour_session: $name: the state is the same after reloading and saving again"
  state_bin "$dir/state.bin"
  "$state_sound" "$bundle/quiverline.so" "$bundle/" "$dir/state.bin" "$ports" "$seen" ||
    fail "$name: the saved state does not play as its ports do"
}

# Hard Flange: program 2 (2/3), semitones 2, granularity 1, stages 4, mix 100, and
# the factory grain length 0.04.
run_case preset '
local preset = plug:preset_by_label("Hard Flange")
assert(preset, "no preset Hard Flange")
assert(plug:load_preset(preset), "cannot load Hard Flange")' \
  2,1,4,100,2 555555555555e53f 007b14ae47e17aa43f
# Soft Flange: program 1 (1/3); the other controls stay at their defaults. Its
# factory grain length is 0.02.
run_case program-port '
assert(ARDOUR.LuaAPI.set_processor_param(proc, 4, 1), "cannot set the program control")' \
  2,1,5,50,1 555555555555d53f 007b14ae47e17a943f
