#!/usr/bin/env bash
# Runs every libFuzzer target for a short fixed time, starting from its
# corpus in fuzz/corpus/<name>/ (target fuzz_<name>) and its dictionary in
# fuzz/dict/. The corpus in the repository is only read: each run grows a
# copy in the build folder. A finding fails the script; the input that
# found it is kept in $BUILD_DIR/findings/ and named in the output.
#   FUZZ_SECONDS   seconds per target (default 30)
#   BUILD_DIR      the fuzz build (default build-fuzz)
#   FUZZ_TARGETS   names to run (default: every folder of fuzz/corpus)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-30}
jobs=$(nproc)

CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZEF_BUILD_FUZZ=ON -DZEF_BUILD_TESTS=OFF -DZEF_BUILD_BENCH=OFF -DZEF_BUILD_ZEFCOPY=OFF >/dev/null
cmake --build "$build_dir" --target fuzz_targets -j "$jobs"
root=$(pwd)
build_dir=$(cd "$build_dir" && pwd)

names=${FUZZ_TARGETS:-$(ls "$root/fuzz/corpus")}
work=$(mktemp -d "${TMPDIR:-/tmp}/zef-fuzz-smoke.XXXXXX")
trap 'rm -rf "$work"' EXIT
findings=$build_dir/findings
mkdir -p "$findings"

# dict_of NAME: the dictionary of a target's input format.
dict_of() {
    case $1 in
        query|display_request) echo request ;;
        variable_request) echo variable ;;
        cgi_decode|settings) echo "$1" ;;
        *) echo zef ;;
    esac
}

# run_one NAME: one target for $seconds on a copy of its corpus.
run_one() {
    local name=$1 target=$build_dir/fuzz/fuzz_$1 log=$work/$1.log
    local dict=$root/fuzz/dict/$(dict_of "$name").dict
    mkdir -p "$work/$name/corpus" "$work/$name/tmp"
    cp -r "$root/fuzz/corpus/$name/." "$work/$name/corpus/"
    if (cd "$work/$name" && TMPDIR=$work/$name/tmp "$target" -max_total_time="$seconds" -timeout=25 \
            -rss_limit_mb=2048 -max_len=16384 -print_final_stats=1 -artifact_prefix="$work/$name/" \
            -dict="$dict" corpus) >"$log" 2>&1; then
        echo "fuzz_$name: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$') runs, no finding"
    else
        for f in "$work/$name"/crash-* "$work/$name"/leak-* "$work/$name"/timeout-* "$work/$name"/oom-*; do
            [ -f "$f" ] && cp "$f" "$findings/fuzz_${name}_$(basename "$f")"
        done
        echo "fuzz_$name: FINDING (inputs in $findings)"
        grep -E 'rule broken|ERROR|SUMMARY|runtime error|Test unit written' "$log" | head -20
        return 1
    fi
}
export -f run_one dict_of
export root build_dir seconds work findings

echo "Fuzzing each target for $seconds s, $jobs at a time"
# xargs exits non-zero when any run did.
printf '%s\n' $names | xargs -P "$jobs" -I{} bash -c 'run_one {}'
