#!/usr/bin/env bash
# Builds the Debian packages: a release build for /usr in build-deb/ (or
# $BUILD_DIR), with Debian's own compiler and linker flags, then CPack.
# The .deb files land in build-deb/packages/. Arguments go to cmake's
# configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build_dir=${BUILD_DIR:-build-deb}

# Optimisation and hardening as Debian builds its packages (-O2, stack
# protector, fortified sources, read-only relocations).
eval "$(dpkg-buildflags --export=sh)"
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DZEF_BUILD_TESTS=OFF -DZEF_BUILD_BENCH=OFF -DZEF_BUILD_FUZZ=OFF "$@"
cmake --build "$build_dir" -j "$(nproc)"
rm -rf "$build_dir/packages"
cmake --build "$build_dir" --target deb
ls -1 "$build_dir"/packages/*.deb
