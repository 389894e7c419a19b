#!/usr/bin/env bash
# The whole test suite on a fresh Debian 12 machine: dependencies, build,
# then every test registered with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
cd "${BUILD_DIR:-build}"
ctest --output-on-failure -j "$(nproc)" --timeout 600
