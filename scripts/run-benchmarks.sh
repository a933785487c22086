#!/usr/bin/env bash
# Runs the benchmark programs of a benchmark build tree (make bench): the programs only, not
# the folders beside them (bench_*_autogen). The offscreen platform's note that it cannot
# pass size hints to a window manager it does not have is kept out of the output; all else a
# program writes is shown. Every program runs; the exit status is the last failing one's.
set -u -o pipefail

tree=${1:?usage: run-benchmarks.sh BENCH-BUILD-TREE}
status=0
for program in "$tree"/bench/bench_*; do
    [[ -f $program && -x $program ]] || continue
    # stdout as it is; stderr through the filter. The pipeline's status is the program's.
    { "$program" 2>&1 1>&3 3>&- |
        { grep --line-buffered -v -F 'This plugin does not support propagateSizeHints()' || true; } >&2; } 3>&1
    rc=$?
    if ((rc != 0)); then
        echo "$program: exit status $rc" >&2
        status=$rc
    fi
done
exit "$status"
