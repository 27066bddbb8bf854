#!/usr/bin/env bash
# Quiverline in Ardour 7, headless on its dummy backend (ardour7-lua): a session
# inserts the LV2 plug-in by URI, loads the "Hard Flange" preset by label, lets the
# engine run, and saves; a second run loads that session, lets it run and saves it
# again. The plug-in's saved state must hold program 2 with its factory grain
# length, be the same bytes after the reload, and the control values must be the
# preset's on both sides. The state Ardour kept must also play as the preset plays on
# a fresh instance (STATE_SOUND, tests/lv2/state_sound.cpp).
# usage: ardour_session.sh BUNDLE WORK_DIR STATE_SOUND
set -euo pipefail
bundle=$(realpath "$1") work=$2 state_sound=$3
fail() { echo "ardour_session: $*" >&2; exit 1; }

rm -rf "$work" && mkdir -p "$work/lv2"
ln -s "$bundle" "$work/lv2/Quiverline.lv2"
export LV2_PATH=$work/lv2:/usr/lib/lv2
session=$work/session

cat >"$work/create.lua" <<LUA
assert(create_session("$session", "quiverline", 48000), "no session")
local tracks = Session:new_audio_track(2, 2, nil, 1, "Voice", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true)
local track = tracks:front()
local proc = ARDOUR.LuaAPI.new_plugin(Session, "urn:hollowmere:quiverline", ARDOUR.PluginType.LV2, "")
assert(not proc:isnil(), "Ardour cannot make the plug-in")
assert(track:add_processor_by_index(proc, 0, nil, true), "cannot insert the plug-in")
local plug = proc:to_insert():plugin(0)
local preset = plug:preset_by_label("Hard Flange")
assert(preset, "no preset Hard Flange")
assert(plug:load_preset(preset), "cannot load Hard Flange")
assert(ARDOUR.LuaAPI.wait_for_process_callback(8, 10000), "the engine does not run")
for i = 0, 4 do print("control", i, ARDOUR.LuaAPI.get_processor_param(proc, i)) end
Session:save_state("")
close_session()
LUA

cat >"$work/reload.lua" <<LUA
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

# The state chunk of the newest state Ardour wrote for the plug-in, into a file, and
# as hex.
state_bin() {
  local ttl
  ttl=$(ls -t "$session"/plugins/*/state*/state.ttl | head -n 1)
  tr -d '\n' <"$ttl" | sed -n 's/.*#state> """\([^"]*\)""".*/\1/p' | tr -d ' \t' | base64 -d >"$1"
}
state_hex() {
  state_bin "$work/state.bin"
  od -An -tx1 -v "$work/state.bin" | tr -d ' \n'
}

ardour7-lua "$work/create.lua" >"$work/create.log" 2>&1 || { cat "$work/create.log" >&2; fail "creating the session failed"; }
saved=$(state_hex)
ardour7-lua "$work/reload.lua" >"$work/reload.log" 2>&1 || { cat "$work/reload.log" >&2; fail "reloading the session failed"; }
reloaded=$(state_hex)
cat "$work/create.log" "$work/reload.log"
if grep -q "ERROR.*Quiverline" "$work/create.log" "$work/reload.log"; then fail "the plug-in logged an error"; fi

# The preset's values: program 2, semitones 2, granularity 1, stages 4, mix 100.
want=$'control 0 2.0\ncontrol 1 1.0\ncontrol 2 4.0\ncontrol 3 100.0\ncontrol 4 2.0'
for log in create reload; do
  got=$(awk '$1 == "control" { print $1, $2, $3 }' "$work/$log.log")
  [[ "$got" == "$want" ]] || fail "controls after $log: $got"
done

[[ -n "$saved" ]] || fail "no plug-in state in the session"
[[ "$saved" == 4d41524c494e* ]] || fail "the saved state is not the component state: $saved"
# Parameter 4 (the program) at 2/3, and the factory grain length 0.04 of program 2.
[[ "$saved" == *04000000555555555555e53f* ]] || fail "the saved state does not select program 2: $saved"
[[ "$saved" == *007b14ae47e17aa43f* ]] || fail "the saved state lacks program 2's grain length: $saved"
echo "ardour_session: the session holds program 2's state"
[[ "$saved" == "$reloaded" ]] || fail "the state changed across the reload: $saved / $reloaded"
echo "ardour_session: the state is the same after reloading and saving again"
# The ports in order: semitones, granularity, stages, mix, program.
state_bin "$work/state.bin"
"$state_sound" "$bundle/quiverline.so" "$bundle/" "$work/state.bin" 2,1,4,100,2 || fail "the saved state does not play as the preset"
