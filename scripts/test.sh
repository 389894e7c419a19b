#!/usr/bin/env bash
# The whole test suite on a fresh Debian 12 machine: dependencies, build,
# then every test registered with CTest; then the same tests once more in a
# sanitizer build, and each fuzz target for a short time on its corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
(cd "${BUILD_DIR:-build}" && ctest --output-on-failure -j "$(nproc)" --timeout 600)
BUILD_DIR=build-sanitize bash scripts/test-sanitized.sh
BUILD_DIR=build-fuzz bash scripts/fuzz-smoke.sh
