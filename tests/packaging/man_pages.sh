#!/usr/bin/env bash
# The man pages format without a warning, and zeftool(1) has an entry for
# every subcommand that `zeftool --help` lists.
#   man_pages.sh ZEFTOOL ZEFTOOL_PAGE ZEFCOPY_PAGE_SOURCE VERSION
set -uo pipefail
source "$(dirname "$0")/checks.sh"
zeftool=$1 zeftool_page=$2 zefcopy_source=$3 version=$4

# groff -ww: every warning; -z: format, print nothing but the warnings.
lint() {  # lint NAME ROFF-ON-STDIN
    local warnings
    warnings=$(groff -man -Tutf8 -ww -z 2>&1) || fail "$1: groff failed: $warnings"
    [ -z "$warnings" ] || fail "$1: $warnings"
}
lint zeftool.1 <"$zeftool_page"
sed 's/@ZEFCOPY_VERSION@/0.0/' "$zefcopy_source" | lint zefcopy.1

grep -qF "\"ZefReader $version\"" "$zeftool_page" || fail "zeftool.1 does not name version $version"
mapfile -t names < <("$zeftool" --help | sed -n 's/^  zeftool \([a-z][a-z0-9-]*\).*/\1/p' | sort -u)
[ "${#names[@]}" -gt 0 ] || fail "zeftool --help lists no commands"
for name in "${names[@]}"; do
    grep -qx "\.SS $name" "$zeftool_page" || fail "zeftool.1 has no entry for \"$name\""
    grep -qx "\.B zeftool $name" "$zeftool_page" || fail "zeftool.1 has no synopsis for \"$name\""
done
# The page as a reader sees it: no roff requests leak into the text.
rendered=$(groff -man -Tutf8 -P-cbou <"$zeftool_page" 2>&1) || fail "groff zeftool.1 failed"
grep -nE '^ *\.[A-Z]{1,2}( |$)|\\f|\\-' <<<"$rendered" && fail "zeftool.1 shows roff source as text"
finish "man pages: zeftool.1 with ${#names[@]} commands, zefcopy.1"
