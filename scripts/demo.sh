#!/usr/bin/env bash
# The main job on a fresh Debian 12 machine: install, build, then record a
# short synthetic scene with the library and read it back with zeftool.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
build_dir=${BUILD_DIR:-build}
out=${1:-$build_dir/demo}
rm -rf "$out"
"$build_dir/tools/zeftool/zeftool" demo "$out"
"$build_dir/tools/zeftool/zeftool" version
