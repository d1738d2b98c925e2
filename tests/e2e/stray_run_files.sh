#!/usr/bin/env bash
# What a run of the program leaves in the run directory (a log, lightmaps, pictures, a stray file
# of any name) changes no test: the test programs given run with such leftovers in place and must
# pass. The run directory's own files are put back as they were afterwards.
#
# usage: stray_run_files.sh <run directory> <test program>...
set -euo pipefail

run=$1
shift
saved=$(mktemp -d "${TMPDIR:-/tmp}/sandrel-stray-XXXXXX")
leftovers=(log.txt images example.png stray.bin)
restore() {
    for name in "${leftovers[@]}"; do
        rm -rf "${run:?}/$name"
        if [[ -e $saved/$name ]]; then mv "$saved/$name" "$run/$name"; fi
    done
    rm -rf "$saved"
}
trap restore EXIT

for name in "${leftovers[@]}"; do
    if [[ -e $run/$name ]]; then mv "$run/$name" "$saved/$name"; fi
done
printf 'an earlier run\n--- End of Program ---\n' >"$run/log.txt"
mkdir "$run/images"
printf 'not a lightmap' >"$run/images/lm0.tga"
printf 'not a picture' >"$run/example.png"
head -c 4096 /dev/zero >"$run/stray.bin"

for program in "$@"; do
    "$program" --gtest_brief=1 || {
        echo "stray_run_files: $(basename "$program") failed with leftovers in $run" >&2
        exit 1
    }
done
echo "stray_run_files: passed with leftovers in $run"
