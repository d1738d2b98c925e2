#!/usr/bin/env bash
# sandrel.exe under wine on a virtual X server of its own, driven with xdotool as a user would:
# the device dialog is answered, the start dialog confirmed (Alt+O) or cancelled (Escape), every
# message box dismissed, the running window photographed, and Escape ends the program. The run
# has a wine prefix of its own, so that its wine session draws on this X server and nothing else
# does; the session and the server are torn down however the run ends.
#
# usage: wine_run.sh <wine-run> <package folder> confirm|cancel [picture.png]
#   confirm  with one sound device (wine-run's capture); cancel  with no sound system at all.
#   picture.png, when given, keeps the photograph of the running program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/xserver.sh"

wine_run=$(realpath "$1")
package=$2
mode=$3
picture=${4:-}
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

start_xserver "$work" "$width" "$height"

sound=none
[[ $mode == confirm ]] && sound=capture
(cd "$work/run" && SANDREL_WINE_SOUND=$sound exec "$wine_run" ./sandrel.exe) \
    >"$work/program.out" 2>&1 &
pid=$!

# Wine makes a window the active one when it is clicked: a click on its top left corner, where
# no control lies, before the keys.
press() {
    xdotool mousemove --window "$1" 2 2 click 1 2>/dev/null || true
    send_key "$1" "$2"
}

start_dialog_seen=0
console_seen=0
running_seen=0
boxes=0
colours=0
geometry=
lightmaps=0
deadline=$((SECONDS + deadline_seconds))
while kill -0 "$pid" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "no end within $deadline_seconds s"
    [[ -n $(visible '^Debug Window$') ]] && console_seen=1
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
        if [[ $mode == confirm ]]; then press "$w" alt+o; else press "$w" Escape; fi
    elif ((start_dialog_seen == 1)) && w=$(visible "^${main_title}\$") && [[ -n $w ]]; then
        # The window is made visible, then hidden until the start dialog has been answered.
        if ((running_seen == 0)); then
            running_seen=1
            geometry=$(window_size "$w")
            lightmaps=$(find "$work/run/images" -name 'lm*.tga' | wc -l)
            # Frames have been drawn for a while before the picture is taken.
            sleep 1.5
            colours=$(screen_colours "$work/screen.png")
            if [[ -n $picture ]]; then cp "$work/screen.png" "$picture"; fi
        fi
        send_key "$w" Escape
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
((code == 0)) || fail "exit code $code, expected 0"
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
cancel)
    ((running_seen == 0)) || fail "the running window appeared after a cancel"
    [[ -z $(ls -A "$work/run/images") ]] || fail "a cancelled start wrote lightmaps"
    [[ $log == 'an earlier run' ]] || fail "log.txt is: $log"
    ;;
esac
echo "wine_run ($mode): passed in $SECONDS s; $boxes message boxes dismissed, screen of" \
    "$colours colours"
