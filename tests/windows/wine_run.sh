#!/usr/bin/env bash
# sandrel.exe under wine on a virtual X server of its own, driven with xdotool as a user would:
# the device dialog is answered, the start dialog confirmed (Alt+O) or cancelled (Escape), every
# message box dismissed, the running window photographed, and Escape ends the program. The run
# has a wine prefix of its own, so that its wine session draws on this X server and nothing else
# does; the session and the server are torn down however the run ends.
#
# usage: wine_run.sh <wine-run> <package folder> <mode> [argument]
#   confirm [picture.png]  the built-in level, with one sound device (wine-run's capture); the
#                          picture, when given, keeps the photograph of the running program
#   cancel                 with no sound system at all, the start dialog cancelled
#   map FILE.map           as confirm, playing the level file (sandrel.exe --map levels\FILE.map)
#   broken-map             a level file that does not load: its "Error" box, then exit code 1
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/xserver.sh"

wine_run=$(realpath "$1")
package=$2
mode=$3
argument=${4:-}
picture=
[[ $mode == confirm ]] && picture=$argument
width=800
height=600
main_title='OpenGL & Win32 Sandrel No.16'
deadline_seconds=120

work=$(mktemp -d "${TMPDIR:-/tmp}/sandrel-wine-run-XXXXXX")
export WINEPREFIX=$work/prefix
pid=
cleanup() {
    if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
    if [[ -d $WINEPREFIX ]]; then
        wineserver -k 2>/dev/null || true
        timeout 20 wineserver -w 2>/dev/null || true
    fi
    stop_xserver
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "wine_run ($mode): $*" >&2
    echo "--- program output" >&2
    grep -v '^ALSA lib' "$work/program.out" >&2 2>/dev/null || true
    exit 1
}

mkdir "$work/run"
cp -r "$package"/. "$work/run"/
[[ -f $work/run/sandrel.exe ]] || fail "no sandrel.exe in $package"
rm -f "$work/run/images"/*
printf 'an earlier run\n' >"$work/run/log.txt"

arguments=()
case $mode in
map)
    mkdir "$work/run/levels"
    cp "$argument" "$work/run/levels/"
    arguments=(--map "levels\\$(basename "$argument")")
    ;;
broken-map)
    # Its first brush is never closed.
    printf '{\n"classname" "worldspawn"\n{\n( 0 0 0 ) ( 1 0 0 ) ( 0 1 0 ) wall 0 0 0 1 1\n' \
        >"$work/run/broken.map"
    arguments=(--map broken.map)
    ;;
esac

start_xserver "$work" "$width" "$height"

sound=none
[[ $mode != cancel ]] && sound=capture
(cd "$work/run" && SANDREL_WINE_SOUND=$sound exec "$wine_run" ./sandrel.exe "${arguments[@]}") \
    >"$work/program.out" 2>&1 &
pid=$!

viewable() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# The console lives as long as the program, which a cancelled start ends soon: it is looked for
# whenever the run waits.
console_seen=0
look_for_console() {
    if [[ -n $(visible '^Debug Window$') ]]; then console_seen=1; fi
}

# Wine makes a window the active one when it is clicked: a click on its top left corner, where
# no control lies, before the keys. A dialog or box that the key closes is waited for, for up to
# 10 s: one slow to close on a loaded machine would be found again and get a second key, which
# then goes to whatever has the focus next. One still open gets the key again in the next round.
press() {
    xdotool mousemove --window "$1" 2 2 click 1 2>/dev/null || true
    send_key "$1" "$2"
    for _ in $(seq 100); do
        look_for_console
        viewable "$1" || return 0
        sleep 0.1
    done
}

start_dialog_seen=0
running_seen=0
boxes=0
colours=0
geometry=
lightmaps=0
deadline=$((SECONDS + deadline_seconds))
while kill -0 "$pid" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "no end within $deadline_seconds s"
    look_for_console
    if w=$(visible '^BASS output device selector$') && [[ -n $w ]]; then
        press "$w" Return
    elif w=$(visible '^(Error|Incorrect BASS.DLL)$') && [[ -n $w ]]; then
        boxes=$((boxes + 1))
        press "$w" Return
    elif w=$(visible '^Open$') && [[ -n $w ]]; then
        # A key that reached the start dialog's field would press its default button, "...":
        # the file dialog is not part of this run.
        press "$w" Escape
    elif w=$(visible '^Particles Demo$') && [[ -n $w ]]; then
        start_dialog_seen=1
        if [[ $mode == cancel ]]; then press "$w" Escape; else press "$w" alt+o; fi
    elif ((start_dialog_seen == 1)) && w=$(visible "^${main_title}\$") && [[ -n $w ]]; then
        # The window is made visible, then hidden until the start dialog has been answered. A
        # level that does not load ends the program after its box, with no key of ours.
        if [[ $mode == broken-map ]]; then
            running_seen=1
        elif ((running_seen == 0)); then
            running_seen=1
            geometry=$(window_size "$w")
            # The first frames take a while on a loaded machine: the screen is looked at until
            # it shows a level, for up to 20 s.
            for _ in $(seq 40); do
                sleep 0.5
                colours=$(screen_colours "$work/screen.png")
                ((colours > 1000)) && break
            done
            lightmaps=$(find "$work/run/images" -maxdepth 1 -name 'lm*.tga' 2>/dev/null | wc -l)
            if [[ -n $picture ]]; then cp "$work/screen.png" "$picture"; fi
        fi
        [[ $mode == broken-map ]] || send_key "$w" Escape
    fi
    sleep 0.2
done
set +e
wait "$pid"
code=$?
pid=
set -e

log=$(tr -d '\r' <"$work/run/log.txt")
((start_dialog_seen == 1)) || fail "the start dialog never appeared"
((console_seen == 1)) || fail "the debug console never appeared"
expected_code=0
[[ $mode == broken-map ]] && expected_code=1
((code == expected_code)) || fail "exit code $code, expected $expected_code"
built_in_lightmaps=$(find "$work/run/images" -maxdepth 1 -name 'lm*.tga' 2>/dev/null | wc -l)
case $mode in
confirm)
    ((running_seen == 1)) || fail "the running window never appeared"
    [[ $geometry == "${width}x${height}" ]] || fail "window is $geometry, not the desktop's size"
    # The textured, lit level gives tens of thousands; a dialog or the HUD alone some dozens.
    ((colours > 1000)) || fail "the screen shows $colours colours, not the level"
    ((lightmaps == 82)) || fail "$lightmaps lightmap files in images, expected 82"
    ((boxes == 0)) || fail "$boxes message boxes with a sound device"
    [[ $log == $'an earlier run\n--- End of Program ---' ]] || fail "log.txt is: $log"
    ;;
map)
    ((running_seen == 1)) || fail "the running window never appeared"
    [[ $geometry == "${width}x${height}" ]] || fail "window is $geometry, not the desktop's size"
    ((colours > 1000)) || fail "the screen shows $colours colours, not the level"
    # The level file is played instead of the built-in level, whose lightmaps are not baked.
    ((built_in_lightmaps == 0)) || fail "$built_in_lightmaps lightmaps of the built-in level"
    ((boxes == 0)) || fail "$boxes message boxes with a sound device and a good level"
    [[ $log == $'an earlier run\n--- End of Program ---' ]] || fail "log.txt is: $log"
    ;;
broken-map)
    # The level's messages are the one box; the normal shutdown ran.
    ((boxes == 1)) || fail "$boxes message boxes, expected the level's one"
    ((built_in_lightmaps == 0)) || fail "$built_in_lightmaps lightmaps of the built-in level"
    [[ $log == $'an earlier run\n--- End of Program ---' ]] || fail "log.txt is: $log"
    ;;
cancel)
    ((running_seen == 0)) || fail "the running window appeared after a cancel"
    [[ -z $(ls -A "$work/run/images") ]] || fail "a cancelled start wrote lightmaps"
    [[ $log == 'an earlier run' ]] || fail "log.txt is: $log"
    ;;
esac
echo "wine_run ($mode): passed in $SECONDS s; $boxes message boxes dismissed, screen of" \
    "$colours colours"
