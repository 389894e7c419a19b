#!/usr/bin/env bash
# An install into any prefix runs from there, and still runs once the whole
# prefix is moved elsewhere: the programs find the library relative to
# themselves.
#   installed_prefix_moves.sh BUILD_DIR SCRATCH_DIR VERSION
set -uo pipefail
source "$(dirname "$0")/checks.sh"
build=$1 scratch=$2 version=$3
rm -rf "$scratch" && mkdir -p "$scratch" || exit 1
cmake --install "$build" --prefix "$scratch/first" >"$scratch/install.log" || { cat "$scratch/install.log"; exit 1; }
mv "$scratch/first" "$scratch/moved"
prefix=$scratch/moved

expect_output "ZefReader $version" "$prefix/bin/zeftool" version
expect_output "usage:" "$prefix/bin/zeftool" --help
for cgi in "$prefix"/lib/cgi-bin/zef-variable.cgi "$prefix"/lib/cgi-bin/zef-display.cgi; do
    [ -x "$cgi" ] || fail "$cgi is not installed"
done
# A variable request answered by the moved CGI host (nothing is configured,
# so the value is empty, but the reply comes from the library).
mkdir -p "$scratch/appdata"
expect_output "Content-type: text/html" env APPDATA="$scratch/appdata" QUERY_STRING="variable=utc_offset" \
    SERVER_NAME=127.0.0.1 SERVER_PORT=8080 REQUEST_METHOD=GET "$prefix/lib/cgi-bin/zef-variable.cgi"
check_links_inside "$prefix"
finish "an install moved to another prefix runs"
