#!/usr/bin/env bash
# A C program outside the tree builds against an install in a scratch
# prefix, once with pkg-config and once with CMake's find_package, and runs.
#   c_clients.sh BUILD_DIR SCRATCH_DIR VERSION C_COMPILER CMAKE_GENERATOR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/checks.sh"
build=$1 scratch=$2 version=$3 cc=$4 generator=$5
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" || { cat "$scratch/install.log"; exit 1; }
# The library folder is lib/ or lib/<multiarch>/, as the build was configured.
pc_file=$(find "$prefix" -name zefreader.pc)
[ -n "$pc_file" ] || { fail "no zefreader.pc installed"; finish; }

# pkg-config, with nothing but the scratch prefix to look in.
export PKG_CONFIG_LIBDIR=$(dirname "$pc_file")
unset PKG_CONFIG_PATH
[ "$(pkg-config --modversion zefreader)" = "$version" ] || fail "pkg-config --modversion: $(pkg-config --modversion zefreader 2>&1)"
libdir=$(pkg-config --variable=libdir zefreader)
[ "$libdir" = "$(dirname "$PKG_CONFIG_LIBDIR")" ] || fail "pkg-config libdir $libdir is not where the .pc lies"
[ "$(pkg-config --variable=includedir zefreader)" = "$prefix/include" ] || fail "pkg-config includedir: $(pkg-config --variable=includedir zefreader)"
# shellcheck disable=SC2046
if "$cc" -std=c99 -Wall -Wextra -pedantic -Werror "$here/client/client.c" -o "$scratch/pc-client" \
        $(pkg-config --cflags --libs zefreader) -Wl,-rpath,"$libdir" 2>"$scratch/pc-build.log"; then
    expect_output "ZefReader $version" "$scratch/pc-client"
    expect_output "opened $scratch/none.zef: 0" "$scratch/pc-client" "$scratch/none.zef"
else
    fail "the pkg-config client does not build: $(cat "$scratch/pc-build.log")"
fi

# CMake: find_package(ZefReader) and the target ZefReader::zefreader.
cmake_client() {  # cmake_client DIR WANTED_VERSION
    cmake -S "$here/client" -B "$1" -G "$generator" -DCMAKE_C_COMPILER="$cc" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF -DZEF_WANT="$2" >"$1.log" 2>&1
}
if cmake_client "$scratch/cmake-client" 1.11; then
    grep -qF "ZefReader $version from $libdir/cmake/ZefReader" "$scratch/cmake-client.log" ||
        fail "find_package did not take the scratch install: $(grep 'ZefReader' "$scratch/cmake-client.log")"
    if cmake --build "$scratch/cmake-client" >"$scratch/cmake-build.log" 2>&1; then
        expect_output "ZefReader $version" "$scratch/cmake-client/client"
    else
        fail "the CMake client does not build: $(cat "$scratch/cmake-build.log")"
    fi
else
    fail "find_package(ZefReader 1.11) failed: $(cat "$scratch/cmake-client.log")"
fi
# A version this install cannot stand in for is refused: a newer minor one,
# and another major one (another soname).
for wanted in 1.99 2.0; do
    if cmake_client "$scratch/cmake-client-$wanted" "$wanted"; then
        fail "find_package(ZefReader $wanted) accepted version $version"
    fi
done
finish "C clients build against the installed library with pkg-config and CMake"
