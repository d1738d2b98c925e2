# shellcheck shell=bash
# The virtual X server and the xdotool driving of the end-to-end runs that start a program on a
# display of their own (tests/e2e/desktop_run.sh, tests/windows/wine_run.sh), and of the Windows
# test suite (scripts/test-windows). Sourced; the caller defines fail MESSAGE, and calls
# stop_xserver from its cleanup.

xvfb=

# start_xserver WORK WIDTH HEIGHT: Xvfb on a free display (it picks the number itself and writes it
# to descriptor 5), exported as DISPLAY; its log goes to WORK/xvfb.log.
#
# -noreset: by default the server resets whenever its last client has gone, and a reset drops
# every connection still in its handshake. Any xdotool call can be that last client while the
# program's first connection (SDL's, made before it has a window) is still being set up: on a
# loaded machine SDL then found no X server now and then and fell back on its offscreen driver.
start_xserver() {
    Xvfb -displayfd 5 -screen 0 "$2x$3x24" -nolisten tcp -noreset 5>"$1/display" \
        2>"$1/xvfb.log" &
    xvfb=$!
    for _ in $(seq 100); do
        [[ -s $1/display ]] && break
        sleep 0.1
    done
    [[ -s $1/display ]] || fail "Xvfb did not start"
    DISPLAY=":$(head -n1 "$1/display")"
    export DISPLAY
    # On a loaded machine the server can name its display before it takes connections, and a
    # program started then finds no display at all.
    for _ in $(seq 100); do
        xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    fail "Xvfb takes no connections"
}

stop_xserver() {
    if [[ -n $xvfb ]]; then
        kill "$xvfb" 2>/dev/null || true
        wait "$xvfb" 2>/dev/null || true
    fi
}

# visible TITLE: the first visible window whose name matches the regular expression, or nothing.
visible() {
    xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true
}

# send_key WINDOW KEY: the key typed into the window, which gets the focus first.
send_key() {
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    xdotool key --clearmodifiers "$2" 2>/dev/null || true
}

# window_size WINDOW: its width x height.
window_size() {
    xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'
}

# screen_colours FILE: photographs the whole screen into FILE and prints its number of colours.
screen_colours() {
    import -window root "$1"
    convert "$1" -format %k info:
}
