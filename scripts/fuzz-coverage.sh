#!/usr/bin/env bash
# Line coverage of reader/ from the fuzz corpora, with clang's source
# coverage: the targets are built with -DZEF_FUZZ_COVERAGE=ON into
# build-fuzz-cov/ (or $BUILD_DIR), each runs every input of its corpus once,
# and llvm-cov reports the lines of reader/ the runs reached, all targets
# together.
#   fuzz-coverage.sh [CORPORA]   folder holding one corpus folder per target
#                                (<name> for fuzz_<name>); default fuzz/corpus
# Needs clang, llvm-profdata and llvm-cov (Debian: clang, llvm-14).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
corpora=$(cd "${1:-fuzz/corpus}" && pwd)
build_dir=${BUILD_DIR:-build-fuzz-cov}
profdata=${LLVM_PROFDATA:-llvm-profdata-14}
cov=${LLVM_COV:-llvm-cov-14}

CC=${CC:-clang} CXX=${CXX:-clang++} cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZEF_BUILD_FUZZ=ON -DZEF_FUZZ_COVERAGE=ON -DZEF_BUILD_TESTS=OFF -DZEF_BUILD_BENCH=OFF -DZEF_BUILD_ZEFCOPY=OFF >/dev/null
cmake --build "$build_dir" --target fuzz_targets -j "$(nproc)"
build_dir=$(cd "$build_dir" && pwd)

profiles=$build_dir/profiles
rm -rf "$profiles" && mkdir -p "$profiles"
work=$(mktemp -d "${TMPDIR:-/tmp}/zef-fuzz-cov.XXXXXX")
trap 'rm -rf "$work"' EXIT
objects=()
for dir in "$corpora"/*/; do
    name=$(basename "$dir")
    target=$build_dir/fuzz/fuzz_$name
    [ -x "$target" ] || { echo "no target fuzz_$name for $dir" >&2; exit 1; }
    mkdir -p "$work/$name"
    # -runs=0: every input of the corpus once, nothing new.
    (cd "$work/$name" && TMPDIR=$work/$name LLVM_PROFILE_FILE=$profiles/$name-%p.profraw \
        "$target" -runs=0 -timeout=60 -rss_limit_mb=4096 "$dir") >"$work/$name.log" 2>&1 ||
        { tail -20 "$work/$name.log"; echo "fuzz_$name failed on its corpus" >&2; exit 1; }
    echo "fuzz_$name: $(ls "$dir" | wc -l) inputs"
    objects+=(-object "$target")
done
"$profdata" merge -sparse "$profiles"/*.profraw -o "$build_dir/fuzz.profdata"
# The first object is given plainly, the others after -object.
first=${objects[1]}
"$cov" report "$first" "${objects[@]:2}" -instr-profile="$build_dir/fuzz.profdata" \
    $(find "$root/reader" \( -name '*.cpp' -o -name '*.h' \) | sort) | tee "$build_dir/coverage.txt"
