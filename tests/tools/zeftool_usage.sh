#!/usr/bin/env bash
# zeftool's help and usage rules, for every subcommand that `zeftool --help`
# lists: asked-for help goes to standard output with exit 0, a wrong use
# gets the usage on standard error and exit 2.
#   zeftool_usage.sh ZEFTOOL SCRATCH_DIR
set -uo pipefail
zeftool=$1
scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch" && cd "$scratch" || exit 1
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# run EXPECTED_RC STREAM PATTERN ARGS...: STREAM (out or err) holds the usage
# with PATTERN, the other stream stays empty.
run() {
    local expected_rc=$1 stream=$2 pattern=$3
    shift 3
    "$zeftool" "$@" >out.txt 2>err.txt </dev/null
    local rc=$?
    local what="zeftool $*"
    [ "$rc" -eq "$expected_rc" ] || fail "$what: exit $rc, expected $expected_rc"
    local quiet=err
    [ "$stream" = err ] && quiet=out
    grep -q "^usage:" "$stream.txt" || fail "$what: no usage on std$stream"
    grep -qF -- "$pattern" "$stream.txt" || fail "$what: std$stream lacks \"$pattern\""
    [ ! -s "$quiet.txt" ] || fail "$what: std$quiet not empty: $(head -c 200 "$quiet.txt")"
}

run 0 out "zeftool version" --help
run 0 out "zeftool version" -h
run 0 out "zeftool version" help
run 2 err "zeftool version"
run 2 err "unknown command \"no-such-command\"" no-such-command
run 2 err "unknown command \"no-such-command\"" help no-such-command

# Every subcommand, as the overview lists them ("  zeftool NAME ...").
"$zeftool" --help >overview.txt
mapfile -t names < <(sed -n 's/^  zeftool \([a-z][a-z0-9-]*\).*/\1/p' overview.txt | sort -u)
[ "${#names[@]}" -ge 5 ] || fail "the overview lists only ${#names[@]} commands"
for name in "${names[@]}"; do
    run 0 out "zeftool $name" "$name" --help
    run 0 out "zeftool $name" "$name" -h
    run 0 out "zeftool $name" help "$name"
    # --help wins wherever it stands, even after arguments it would refuse.
    run 0 out "zeftool $name" "$name" no-such-file.zef --no-such-option --help
    # Its help is more than the synopsis: a line of text after a blank line.
    "$zeftool" "$name" --help | awk 'blank && NF { found = 1 } !NF { blank = 1 } END { exit !found }' ||
        fail "zeftool $name --help: no text below the synopsis"
    run 2 err "zeftool $name" "$name" --no-such-option
    grep -qF -- "--no-such-option" err.txt || fail "zeftool $name --no-such-option: the option is not named"
done

if [ "$failures" -ne 0 ]; then
    echo "$failures failures over ${#names[@]} commands: ${names[*]}" >&2
    exit 1
fi
echo "help and usage hold for ${#names[@]} commands: ${names[*]}"
