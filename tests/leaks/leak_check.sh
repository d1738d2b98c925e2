#!/usr/bin/env bash
# The leak check: one whole run of sandrel-headless (whole_run.script) in a fresh copy of the
# build's assets, either under valgrind's memcheck or, in a sanitizer build, as it is
# (AddressSanitizer and LeakSanitizer then do the checking at exit). It passes when the program ends with code 0,
# the checker finds no error and nothing definitely or indirectly lost, the log got its line and
# check_run.py finds that the run did what the script says.
#
# usage: leak_check.sh memcheck|direct <sandrel-headless> <asset directory> <script> [suppressions]
set -euo pipefail

mode=$1
program=$2
assets=$3
script=$4
suppressions=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
# Distinct from the program's own exit codes (0, 1 and 2).
checker_error=99

work=$(mktemp -d "${TMPDIR:-/tmp}/sandrel-leaks-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "leak_check ($mode): $*" >&2
    exit 1
}

cp -r "$assets"/. "$work"/
rm -rf "$work/images" "$work/log.txt"
cd "$work"

case $mode in
memcheck)
    command -v valgrind >/dev/null || fail "valgrind is not installed (scripts/install-deps)"
    # Under valgrind every thread runs in turn, so llvmpipe's rasteriser threads only add
    # switches: LP_NUM_THREADS=0 draws on the program's own thread.
    checker=(env LP_NUM_THREADS=0 valgrind --tool=memcheck --error-exitcode="$checker_error"
        --leak-check=full "--show-leak-kinds=definite,indirect"
        "--errors-for-leak-kinds=definite,indirect" --num-callers=30
        --log-file="$work/checker.log")
    if [[ -n $suppressions ]]; then
        checker+=(--suppressions="$suppressions")
    fi
    ;;
direct)
    checker=()
    ;;
*)
    fail "unknown mode $mode"
    ;;
esac

# Mesa's shader cache writes a newly compiled shader from a thread of the lowest priority, and
# at exit drops the writes still queued without freeing them. On a busy machine that thread may
# not run again before the end, so whether a run lost those blocks would hang on the load and on
# what earlier runs left in the user's cache. Without the cache there is no such thread, nothing
# of the run depends on the home folder, and what is lost at exit is the program's own (or one of
# Mesa's few blocks in memcheck.supp). A suppression could only match these blocks on Mesa's
# unnamed frames below the engine's draw calls, so it would hide whatever Mesa lost there.
export MESA_SHADER_CACHE_DISABLE=true

set +e
"${checker[@]}" "$program" "$script" >program.out 2>program.err
code=$?
set -e

# A sanitizer build reports on standard error (and ends with code 1 when it found a leak).
if grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' program.err; then
    cat program.err >&2
    fail "the sanitizers reported (above)"
fi
if [[ $code != 0 ]]; then
    [[ -f checker.log ]] && cat checker.log >&2
    cat program.err >&2
    if [[ $code == "$checker_error" ]]; then
        fail "valgrind found errors or lost blocks (above)"
    fi
    fail "the program ended with code $code"
fi
if [[ -f checker.log ]]; then
    grep -E 'ERROR SUMMARY|definitely lost|indirectly lost|possibly lost|still reachable' \
        checker.log | sed 's/^==[0-9]*== */leak_check: /'
fi
[[ $(tail -n 1 log.txt 2>/dev/null) == "--- End of Program ---" ]] ||
    fail "log.txt did not get its last line: the shutdown did not run to the end"
python3 "$here/check_run.py" program.out || fail "the run did not do what the script says"
echo "leak_check ($mode): passed"
