#!/usr/bin/env bash
# The real program under a virtual X server, driven with xdotool as a user would: the device
# dialog is confirmed, the start dialog confirmed (Alt+O) or cancelled (Escape), every message box
# dismissed, the running window checked and photographed, and Escape ends it.
#
# usage: desktop_run.sh <sandrel> <asset directory> confirm|cancel
set -euo pipefail
# shellcheck source=SCRIPTDIR/../support/xserver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/xserver.sh"
# shellcheck source=SCRIPTDIR/../support/drive_program.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/drive_program.sh"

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

colours=0
geometry=
on_running() {
    geometry=$(window_size "$1")
    watch_screen "$work/screen.png" 1 10
}
start_key=Escape
[[ $mode == confirm ]] && start_key=alt+o
drive_program "$pid" "$main_title" "$start_key" 45
pid=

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
