#!/usr/bin/env bash
# The real program where there is no display at all: the failure it meets first, that there is
# no display, is printed as "caption: text" on standard error instead of a message box, and it
# ends with code 1 without writing anything.
#
# usage: no_display.sh <sandrel>
set -euo pipefail
program=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/sandrel-nodisplay-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# SDL is held to X11, so that on a machine with a graphics card the test cannot take over the
# console's screen through the kernel's display driver.
set +e
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 XDG_RUNTIME_DIR="$work" timeout 30 \
    "$program" >out.txt 2>err.txt
code=$?
set -e

if [[ $code != 1 ]]; then
    echo "no_display: exit code $code, expected 1" >&2
    cat err.txt >&2
    exit 1
fi
if ! grep -qx 'Error: There is no display to open the window on: start the program on a desktop (sandrel-headless runs it off screen).' err.txt; then
    echo "no_display: the failure was not printed as caption: text" >&2
    cat err.txt >&2
    exit 1
fi
if [[ -e log.txt ]]; then
    echo "no_display: a log line was written" >&2
    exit 1
fi
echo "no_display: passed"
