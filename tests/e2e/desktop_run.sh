#!/usr/bin/env bash
# The real program under a virtual X server, driven with xdotool as a user would: the device
# dialog is confirmed, the start dialog confirmed (Alt+O) or cancelled (Escape), every message box
# dismissed, the running window checked and photographed, and Escape ends it.
#
# usage: desktop_run.sh <sandrel> <asset directory> confirm|cancel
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

viewable() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# Presses a key in a window that the key closes, then waits for it to go. A window that is slow
# to close (a loaded machine) would otherwise be found again and get the key a second time,
# which then goes to whatever has the focus next: a second Escape for the file dialog cancels
# the start dialog. One still open after 10 s gets the key again in the next round.
press_closing() {
    send_key "$1" "$2"
    for _ in $(seq 100); do
        viewable "$1" || return 0
        sleep 0.1
    done
}

start_dialog_seen=0
running_seen=0
boxes=0
colours=0
geometry=
deadline=$((SECONDS + 45))
while kill -0 "$pid" 2>/dev/null; do
    ((SECONDS < deadline)) || fail "no end within 45 s"
    if w=$(visible '^BASS output device selector$') && [[ -n $w ]]; then
        press_closing "$w" Return
    elif w=$(visible '^(Error|Incorrect BASS.DLL)$') && [[ -n $w ]]; then
        boxes=$((boxes + 1))
        press_closing "$w" Return
    elif w=$(visible '^Open$') && [[ -n $w ]]; then
        # A key meant for a window that had just closed reached the start dialog's field, whose
        # Enter presses "...": the file dialog is not part of this run.
        press_closing "$w" Escape
    elif w=$(visible '^Particles Demo$') && [[ -n $w ]]; then
        start_dialog_seen=1
        if [[ $mode == confirm ]]; then press_closing "$w" alt+o; else press_closing "$w" Escape; fi
    elif w=$(visible "^${main_title}\$") && [[ -n $w ]]; then
        if ((running_seen == 0)); then
            running_seen=1
            geometry=$(window_size "$w")
            # The first frames may take a while on a loaded machine: the screen is looked at
            # until it shows the level, for up to 10 s.
            for _ in $(seq 20); do
                sleep 0.5
                colours=$(screen_colours "$work/screen.png")
                ((colours > 1)) && break
            done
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
