# shellcheck shell=bash disable=SC2034 # its results are the caller's to read
# The user of the end-to-end runs (tests/e2e/desktop_run.sh, tests/windows/wine_run.sh): answers
# the program's windows with xdotool until it ends, on the display of tests/support/xserver.sh,
# which is sourced first. The device dialog is confirmed, every message box dismissed, a stray
# file dialog closed, the start dialog answered, and the running window, once it shows, handed
# to the caller and then sent Escape. Sourced; the caller defines fail MESSAGE and on_running
# WINDOW, which is called once, when the running window first shows.
#
# drive_program PID MAIN_TITLE START_KEY SECONDS [option...]: drives the program PID (a child of
# the caller's shell) until it ends; fails when it runs longer than SECONDS. START_KEY answers
# the start dialog (alt+o confirms, Escape cancels). Options:
#   --click        each dialog is clicked on its top left corner, where no control lies, before
#                  its key: wine makes a window the active one when it is clicked
#   --watch TITLE  a window that may live only briefly, looked for whenever the run waits;
#                  watched_seen is 1 once it was seen
#   --after-start  the running window counts only after the start dialog: wine makes it visible,
#                  then hides it until the start dialog has been answered
#   --no-quit      the running window gets no Escape: the program ends by itself
# Sets start_dialog_seen, running_seen, boxes (the message boxes dismissed), watched_seen and
# code (the program's exit code).

drive_click=0
drive_watch=
watched_seen=0

# viewable WINDOW: whether the window is mapped and shown.
viewable() {
    xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

look_for_watched() {
    if [[ -n $drive_watch && -n $(visible "$drive_watch") ]]; then watched_seen=1; fi
}

# press_closing WINDOW KEY: presses a key in a window that the key closes, then waits for it to
# go. A window that is slow to close (a loaded machine) would otherwise be found again and get
# the key a second time, which then goes to whatever has the focus next: a second Escape for the
# file dialog cancels the start dialog. One still open after 10 s gets the key again in the next
# round.
press_closing() {
    if ((drive_click)); then xdotool mousemove --window "$1" 2 2 click 1 2>/dev/null || true; fi
    send_key "$1" "$2"
    for _ in $(seq 100); do
        look_for_watched
        viewable "$1" || return 0
        sleep 0.1
    done
}

drive_program() {
    local child=$1 main_title=$2 start_key=$3 seconds=$4
    shift 4
    local after_start=0 quit=1
    while (($#)); do
        case $1 in
        --click) drive_click=1 ;;
        --watch)
            drive_watch=$2
            shift
            ;;
        --after-start) after_start=1 ;;
        --no-quit) quit=0 ;;
        *) fail "drive_program: unknown option $1" ;;
        esac
        shift
    done

    start_dialog_seen=0
    running_seen=0
    boxes=0
    local w deadline=$((SECONDS + seconds))
    while kill -0 "$child" 2>/dev/null; do
        ((SECONDS < deadline)) || fail "no end within $seconds s"
        look_for_watched
        if w=$(visible '^BASS output device selector$') && [[ -n $w ]]; then
            press_closing "$w" Return
        elif w=$(visible '^(Error|Incorrect BASS.DLL)$') && [[ -n $w ]]; then
            boxes=$((boxes + 1))
            press_closing "$w" Return
        elif w=$(visible '^Open$') && [[ -n $w ]]; then
            # A key meant for a window that had just closed reached the start dialog's field,
            # whose Enter presses "...": the file dialog is not part of the run.
            press_closing "$w" Escape
        elif w=$(visible '^Particles Demo$') && [[ -n $w ]]; then
            start_dialog_seen=1
            press_closing "$w" "$start_key"
        elif ((after_start == 0 || start_dialog_seen == 1)) &&
            w=$(visible "^${main_title}\$") && [[ -n $w ]]; then
            if ((running_seen == 0)); then
                running_seen=1
                on_running "$w"
            fi
            if ((quit)); then send_key "$w" Escape; fi
        fi
        sleep 0.2
    done
    code=0
    wait "$child" || code=$?
}

# watch_screen FILE MIN_COLOURS SECONDS: the first frames take a while on a loaded machine: the
# screen is photographed into FILE every half second until it shows more than MIN_COLOURS
# colours, for up to SECONDS. Sets colours.
watch_screen() {
    local _
    for _ in $(seq $(($3 * 2))); do
        sleep 0.5
        colours=$(screen_colours "$1")
        if ((colours > $2)); then return 0; fi
    done
}
