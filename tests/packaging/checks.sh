# Shared by the packaging tests (sourced): failures are counted, not fatal,
# so that one run tells everything that is wrong.
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# finish WHAT: the test's verdict.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures failures" >&2
        exit 1
    fi
    echo "ok: $*"
}

# expect_output TEXT COMMAND...: COMMAND exits 0 and prints a line that
# begins with TEXT.
expect_output() {
    local text=$1 out
    shift
    if ! out=$("$@" 2>&1); then
        fail "$* failed: $out"
    elif ! awk -v t="$text" 'index($0, t) == 1 { found = 1 } END { exit !found }' <<<"$out"; then
        fail "$* printed \"$out\", not a line beginning \"$text\""
    fi
}

# check_links_inside ROOT: every ELF file under ROOT finds all its shared
# libraries, and finds ours inside ROOT (not in the build tree, not in the
# system), with no help from LD_LIBRARY_PATH.
check_links_inside() {
    local root=$1 file links n=0
    while IFS= read -r -d '' file; do
        [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
        n=$((n + 1))
        links=$(env -u LD_LIBRARY_PATH ldd "$file" 2>&1) || { fail "ldd $file: $links"; continue; }
        if grep -q "not found" <<<"$links"; then
            fail "$file misses libraries: $(grep 'not found' <<<"$links" | tr -s ' \t' ' ')"
        fi
        while read -r line; do
            case "$line" in
                *"not found"*) ;;
                "libzefreader.so"*" => $root/"*) ;;
                "libzefreader.so"*) fail "$file takes the library from outside $root: $line" ;;
            esac
        done <<<"$links"
    done < <(find "$root" -type f -print0)
    [ "$n" -gt 0 ] || fail "no ELF files under $root"
    echo "$n ELF files under $root checked"
}
