#!/usr/bin/env bash
# The README's commands as a newcomer types them, from the root of the source tree: the real
# program under a virtual X server plays a level file and then the built-in level with the dialogs
# answered on the command line (no dialog may show, nobody is there to answer it), takes its data
# from the build's run folder, writes its log and lightmaps there, and leaves the source tree as it
# was. Without a display it says so and ends with code 1.
#
# usage: readme_run.sh <sandrel> <source root> <run folder>
set -euo pipefail
# shellcheck source=SCRIPTDIR/../support/xserver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/xserver.sh"
# shellcheck source=SCRIPTDIR/../support/drive_program.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/drive_program.sh"

program=$(realpath "$1")
root=$(realpath "$2")
run=$(realpath "$3")
main_title='OpenGL & Win32 Sandrel No.16'

work=$(mktemp -d "${TMPDIR:-/tmp}/sandrel-readme-XXXXXX")
pid=
cleanup() {
    if [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; then kill "$pid" 2>/dev/null || true; fi
    stop_xserver
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "readme_run: $*" >&2
    echo "--- program output" >&2
    cat "$work/program.out" >&2 2>/dev/null || true
    exit 1
}

# What git sees of the tree (nothing when it is not a git checkout): it must not change.
tree_state() {
    git -C "$root" status --porcelain --untracked-files=all 2>/dev/null || true
}
before=$(tree_state)

log_lines() {
    if [[ -f $run/log.txt ]]; then wc -l <"$run/log.txt"; else echo 0; fi
}

on_running() {
    watch_screen "$work/screen.png" 1 10
}

# play NAME dialogs|no-dialogs ARGUMENT...: the program from the root with these arguments,
# its dialogs confirmed if it shows them, until Escape ends it.
play() {
    local name=$1 dialogs=$2
    shift 2
    local logged
    logged=$(log_lines)
    colours=0
    (cd "$root" && exec "$program" "$@") >"$work/program.out" 2>&1 &
    pid=$!
    drive_program "$pid" "$main_title" alt+o 60 --watch '^BASS output device selector$'
    pid=
    ((code == 0)) || fail "$name: exit code $code, expected 0"
    ((running_seen == 1)) || fail "$name: the running window never appeared"
    if [[ $dialogs == dialogs ]]; then
        ((start_dialog_seen == 1)) || fail "$name: the start dialog never showed"
    else
        ((start_dialog_seen == 0)) || fail "$name: the start dialog showed"
        ((watched_seen == 0)) || fail "$name: the output-device dialog showed"
        ((boxes == 0)) || fail "$name: $boxes message boxes"
    fi
    ((colours > 1)) || fail "$name: the screen shows a single colour"
    (($(log_lines) == logged + 1)) || fail "$name: no log line in $run/log.txt"
    [[ $(tail -n1 "$run/log.txt") == '--- End of Program ---' ]] ||
        fail "$name: the log ends with $(tail -n1 "$run/log.txt")"
}

start_xserver "$work" 640 480

# As the README has them, with this build's programs and run folder for build/*.
spline=$(realpath --relative-to="$root" "$run")/default.spn
play "a level file" no-dialogs --map tests/level/maps/two_rooms.map --no-sound --spline "$spline"
rm -f "$run/images/lm0.tga"
play "the built-in level" no-dialogs --no-sound --spline "$spline"
[[ -f $run/images/lm0.tga ]] || fail "the built-in level baked no lightmap into $run/images"
rm -f "$run/images/lm0.tga"
play "the dialogs" dialogs
[[ -f $run/images/lm0.tga ]] || fail "the confirmed start baked no lightmap into $run/images"

# The headless runner's example, started in the run folder as the README says.
headless=$(dirname "$program")/sandrel-headless
if [[ -x $headless ]]; then
    (cd "$run" && "$headless" "$root/tests/e2e/example.script") >"$work/program.out" 2>&1 ||
        fail "the headless example ended with code $?"
fi

stop_xserver
xvfb=
set +e
(cd "$root" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 XDG_RUNTIME_DIR="$work" \
    timeout 30 "$program" --map tests/level/maps/two_rooms.map) >"$work/program.out" 2>&1
code=$?
set -e
((code == 1)) || fail "without a display: exit code $code, expected 1"
grep -q '^Error: There is no display to open the window on' "$work/program.out" ||
    fail "without a display the message does not say so"

[[ $(tree_state) == "$before" ]] || fail "the source tree changed: $(tree_state)"
echo "readme_run: passed"
