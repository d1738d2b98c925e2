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
#   map-wad FILE.map       as map, with the texture archive wads\room.wad the level names and a
#                          palette levels\palette.lmp, both written here: the wall in front of
#                          the start shows the archive's red (tests/level/maps/wad_room.map)
#   map-reload FILE.map    as map-wad, with --no-sound (no sound system, no device dialog): once
#                          the room shows, the level is saved again (written beside it and
#                          renamed over it) with the wall in front of the start in the floor's
#                          texture, and the running program shows it green
#   broken-map             a level file that does not load: its "Error" box, then exit code 1
#   elsewhere              started from a folder without the program's data, the dialogs
#                          answered on the command line: the data, the lightmaps and the log are
#                          the package folder's
set -euo pipefail
# shellcheck source=SCRIPTDIR/../support/xserver.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/xserver.sh"
# shellcheck source=SCRIPTDIR/../support/drive_program.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/drive_program.sh"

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

# bytes VALUE...: the bytes of those values; word VALUE: a little-endian 32-bit word.
bytes() {
    local value
    for value in "$@"; do printf %b "\\0$(printf %03o "$value")"; done
}
word() {
    bytes $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255))
}
# repeated VALUE COUNT: COUNT bytes of VALUE.
repeated() {
    head -c "$2" /dev/zero | tr '\0' "\\$(printf %03o "$1")"
}
# named NAME: a name in a 16-byte field, NUL after it.
named() {
    printf %s "$1"
    repeated 0 $((16 - ${#1}))
}

# pixel_colour FILE X Y: the pixel's colour as white, red, green or its red, green and blue.
pixel_colour() {
    local at="p{$2,$3}" red green blue
    read -r red green blue < <(convert "$1" -format \
        "%[fx:int(255*$at.r)] %[fx:int(255*$at.g)] %[fx:int(255*$at.b)]" info:)
    if ((red > 200 && green > 200 && blue > 200)); then
        echo white
    elif ((red > 120 && green < 80 && blue < 80)); then
        echo red
    elif ((green > 120 && red < 80 && blue < 80)); then
        echo green
    else
        echo "($red,$green,$blue)"
    fi
}
# room_colours FILE: the colours of the picture's middle column near the top, at the middle and
# near the bottom: the ceiling, the wall in front of the start and the floor.
room_colours() {
    local x=$((width / 2)) y
    for y in 20 $((height / 2)) $((height - 20)); do pixel_colour "$1" "$x" "$y"; done | paste -sd' '
}

# The WAD2 archive of wad_room.map: one 16 x 16 texture of one palette index per name given as
# NAME:INDEX, each lump its 40-byte header and four mip levels, then the directory.
write_room_wad() {
    local file=$1 size=16 texture name index
    shift
    local texels=$((size * size + size * size / 4 + size * size / 16 + size * size / 64))
    local lump=$((40 + texels)) offset=12
    {
        printf WAD2
        word $#
        word $((12 + $# * lump))
        for texture in "$@"; do
            name=${texture%:*}
            index=${texture#*:}
            named "$name"
            word $size
            word $size
            word 40
            word $((40 + size * size))
            word $((40 + size * size * 5 / 4))
            word $((40 + size * size * 21 / 16))
            repeated "$index" $texels
        done
        for texture in "$@"; do
            word $offset
            word $lump
            word $lump
            bytes 68 0 0 0
            named "${texture%:*}"
            offset=$((offset + lump))
        done
    } >"$file"
}

arguments=()
case $mode in
map | map-wad | map-reload)
    mkdir "$work/run/levels"
    cp "$argument" "$work/run/levels/"
    arguments=(--map "levels\\$(basename "$argument")")
    [[ $mode == map-reload ]] && arguments+=(--no-sound)
    if [[ $mode != map ]]; then
        mkdir "$work/run/wads"
        write_room_wad "$work/run/wads/room.wad" room_front:1 room_floor:2 room_ceiling:4 \
            room_wall:4
        # Black but for 1 red, 2 green, 4 white.
        {
            bytes 0 0 0 220 20 20 20 220 20 0 0 0 230 230 230
            repeated 0 $((768 - 15))
        } >"$work/run/levels/palette.lmp"
    fi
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
[[ $mode != cancel && $mode != map-reload ]] && sound=capture
start=$work/run
program=./sandrel.exe
if [[ $mode == elsewhere ]]; then
    start=$work/elsewhere
    program=../run/sandrel.exe
    mkdir "$start"
    cp "$work/run/default.spn" "$start/tour.spn"
    arguments=(--device 0 --spline tour.spn)
fi
(cd "$start" && SANDREL_WINE_SOUND=$sound exec "$wine_run" "$program" "${arguments[@]}") \
    >"$work/program.out" 2>&1 &
pid=$!

colours=0
room=
reloaded_room=
geometry=
lightmaps=0
on_running() {
    # A level that does not load ends the program after its box, with no key of ours.
    [[ $mode == broken-map ]] && return 0
    geometry=$(window_size "$1")
    if [[ $mode == map-wad || $mode == map-reload ]]; then
        # The archive's room has a few plain colours: photographed until they show.
        for _ in $(seq 40); do
            sleep 0.5
            colours=$(screen_colours "$work/screen.png")
            room=$(room_colours "$work/screen.png")
            [[ $room == "white red green" ]] && break
        done
    fi
    if [[ $mode == map-reload && $room == "white red green" ]]; then
        local level
        level="$work/run/levels/$(basename "$argument")"
        sed 's/room_front/room_floor/' "$level" >"$level.saving"
        mv "$level.saving" "$level"
        for _ in $(seq 40); do
            sleep 0.5
            screen_colours "$work/screen.png" >/dev/null
            reloaded_room=$(room_colours "$work/screen.png")
            [[ $reloaded_room == "white green green" ]] && break
        done
    elif [[ $mode != map-wad && $mode != map-reload ]]; then
        watch_screen "$work/screen.png" 1000 20
    fi
    lightmaps=$(find "$work/run/images" -maxdepth 1 -name 'lm*.tga' 2>/dev/null | wc -l)
    if [[ -n $picture ]]; then cp "$work/screen.png" "$picture"; fi
    # Without a dialog to wait at, the running window can be the first window the run sees: the
    # console, behind it, is looked for once more while the program still runs.
    look_for_watched
}
start_key=alt+o
[[ $mode == cancel ]] && start_key=Escape
quit=()
[[ $mode == broken-map ]] && quit=(--no-quit)
after_start=(--after-start)
[[ $mode == elsewhere ]] && after_start=()
# The console lives as long as the program, which a cancelled start ends soon.
drive_program "$pid" "$main_title" "$start_key" "$deadline_seconds" --click \
    --watch '^Debug Window$' "${after_start[@]}" "${quit[@]}"
pid=

log=$(tr -d '\r' <"$work/run/log.txt")
if [[ $mode == elsewhere ]]; then
    ((start_dialog_seen == 0)) || fail "the start dialog appeared with --spline"
else
    ((start_dialog_seen == 1)) || fail "the start dialog never appeared"
fi
((watched_seen == 1)) || fail "the debug console never appeared"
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
map | map-wad | map-reload)
    ((running_seen == 1)) || fail "the running window never appeared"
    [[ $geometry == "${width}x${height}" ]] || fail "window is $geometry, not the desktop's size"
    if [[ $mode == map ]]; then
        ((colours > 1000)) || fail "the screen shows $colours colours, not the level"
    elif [[ $mode == map-reload ]]; then
        [[ $room == "white red green" ]] || fail "before the save the room is $room, not" \
            "white, red and green"
        [[ $reloaded_room == "white green green" ]] || fail "after the save the ceiling, the" \
            "wall in front of the start and the floor are $reloaded_room, not white, green" \
            "and green: the level was not reloaded"
    else
        # The archive's textures through the level's palette, not the built-in images.
        [[ $room == "white red green" ]] || fail "the ceiling, the wall in front of the start" \
            "and the floor are $room, not the archive's white, red and green"
    fi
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
elsewhere)
    ((running_seen == 1)) || fail "the running window never appeared"
    ((colours > 1000)) || fail "the screen shows $colours colours, not the level"
    ((lightmaps == 82)) || fail "$lightmaps lightmap files in the package's images, expected 82"
    ((boxes == 0)) || fail "$boxes message boxes"
    [[ $log == $'an earlier run\n--- End of Program ---' ]] || fail "log.txt is: $log"
    [[ $(ls -A "$start") == tour.spn ]] || fail "the start folder holds $(ls -A "$start")"
    ;;
cancel)
    ((running_seen == 0)) || fail "the running window appeared after a cancel"
    [[ -z $(ls -A "$work/run/images") ]] || fail "a cancelled start wrote lightmaps"
    [[ $log == 'an earlier run' ]] || fail "log.txt is: $log"
    ;;
esac
echo "wine_run ($mode): passed in $SECONDS s; $boxes message boxes dismissed, screen of" \
    "$colours colours"
