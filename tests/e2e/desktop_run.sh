#!/usr/bin/env bash
# The real program under a virtual X server, driven with xdotool as a user would: the device
# dialog is confirmed, the start dialog confirmed (Alt+O) or cancelled (Escape), every message box
# dismissed, the running window checked and photographed, and Escape ends it.
#
# usage: desktop_run.sh <sandrel> <run directory> confirm|cancel
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/xserver.sh"

program=$1
assets=$2
mode=$3
width=800
height=600
main_title='OpenGL & Win32 Sandrel No.16'

work=$(mktemp -d "${TMPDIR:-/tmp}/sandrel-desktop-XXXXXX")
pid=
cleanup() {
    if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
    stop_xserver
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "desktop_run ($mode): $*" >&2
    echo "--- program output" >&2
    cat "$work/program.out" >&2 2>/dev/null || true
    exit 1
}

cp -r "$assets"/. "$work"/
rm -rf "$work/images" "$work/log.txt"
printf 'an earlier run\n' >"$work/log.txt"
cd "$work"

start_xserver "$work" "$width" "$height"

"$program" >"$work/program.out" 2>&1 &
pid=$!

start_dialog_seen=0
running_seen=0
boxes=0
colours=0
geometry=
deadline=$((SECONDS + 45))
while kill -0 "$pid" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "no end within 45 s"
    if w=$(visible '^BASS output device selector$') && [[ -n $w ]]; then
        send_key "$w" Return
    elif w=$(visible '^(Error|Incorrect BASS.DLL)$') && [[ -n $w ]]; then
        boxes=$((boxes + 1))
        send_key "$w" Return
    elif w=$(visible '^Open$') && [[ -n $w ]]; then
        # A key meant for a window that had just closed reached the start dialog's field, whose
        # Enter presses "...": the file dialog is not part of this run.
        send_key "$w" Escape
    elif w=$(visible '^Particles Demo$') && [[ -n $w ]]; then
        start_dialog_seen=1
        if [[ $mode == confirm ]]; then send_key "$w" alt+o; else send_key "$w" Escape; fi
    elif w=$(visible "^${main_title}\$") && [[ -n $w ]]; then
        if ((running_seen == 0)); then
            running_seen=1
            geometry=$(window_size "$w")
            sleep 0.5
            colours=$(screen_colours "$work/screen.png")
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

((start_dialog_seen == 1)) || fail "the start dialog never appeared"
((code == 0)) || fail "exit code $code, expected 0"
case $mode in
confirm)
    ((running_seen == 1)) || fail "the running window never appeared"
    [[ $geometry == "${width}x${height}" ]] || fail "window is $geometry, not the desktop's size"
    ((colours > 1)) || fail "the screen shows a single colour"
    [[ -f $work/images/lm0.tga ]] || fail "no lightmap was baked"
    [[ $(cat "$work/log.txt") == $'an earlier run\n--- End of Program ---' ]] ||
        fail "log.txt is: $(cat "$work/log.txt")"
    ;;
cancel)
    ((running_seen == 0)) || fail "the running window appeared after a cancel"
    [[ ! -e $work/images ]] || fail "a cancelled start built lightmaps"
    [[ $(cat "$work/log.txt") == 'an earlier run' ]] || fail "log.txt is: $(cat "$work/log.txt")"
    ;;
esac
echo "desktop_run ($mode): passed; $boxes message boxes dismissed, screen of $colours colours"
