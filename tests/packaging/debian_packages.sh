#!/usr/bin/env bash
# The Debian packages as scripts/package.sh makes them: names, versions,
# computed dependencies and contents, nothing installed left out of them,
# dependencies that this system can satisfy, and the programs running from
# the unpacked packages.
#   debian_packages.sh SOURCE_DIR SCRATCH_DIR VERSION ZEFCOPY_VERSION WITH_ZEFCOPY(0|1)
set -uo pipefail
source "$(dirname "$0")/checks.sh"
src=$1 scratch=$2 version=$3 zefcopy_version=$4 with_zefcopy=$5
# The package build is kept between runs (it is rebuilt as needed), the rest
# is made afresh.
build=$scratch/build
mkdir -p "$scratch" && find "$scratch" -mindepth 1 -maxdepth 1 ! -name build -exec rm -rf {} + || exit 1
if ! BUILD_DIR=$build bash "$src/scripts/package.sh" >"$scratch/package.log" 2>&1; then
    tail -40 "$scratch/package.log"
    fail "scripts/package.sh failed"
    finish
fi
debs=$build/packages
multiarch=lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
arch=$(dpkg --print-architecture)
seen=()

# expect NAME VERSION "DEPENDS;..." "PATH-REGEX;...": the package NAME_VERSION_ARCH.deb
# exists, its Depends holds every DEPENDS fragment and its contents a path
# matching every PATH-REGEX (anchored, below ./).
expect() {
    local name=$1 ver=$2 deb="$debs/${1}_${2}_${arch}.deb" fragment pattern
    seen+=("$(basename "$deb")")
    if [ ! -f "$deb" ]; then
        fail "no package $(basename "$deb") among: $(cd "$debs" && ls)"
        return
    fi
    [ "$(dpkg-deb --field "$deb" Package)" = "$name" ] || fail "$deb: Package is $(dpkg-deb --field "$deb" Package)"
    [ "$(dpkg-deb --field "$deb" Version)" = "$ver" ] || fail "$deb: Version is $(dpkg-deb --field "$deb" Version)"
    [ "$(dpkg-deb --field "$deb" Architecture)" = "$arch" ] || fail "$deb: Architecture is not $arch"
    local depends
    depends=$(dpkg-deb --field "$deb" Depends)
    IFS=';' read -r -a fragments <<<"$3"
    for fragment in "${fragments[@]}"; do
        grep -qF -- "$fragment" <<<"$depends" || fail "$name: Depends \"$depends\" lacks \"$fragment\""
    done
    dpkg-deb --contents "$deb" | awk '{ print $6 }' | sed 's|^\./||' >"$scratch/$name.contents"
    IFS=';' read -r -a patterns <<<"$4"
    for pattern in "${patterns[@]}"; do
        grep -qE "^$pattern\$" "$scratch/$name.contents" || fail "$name holds no $pattern"
    done
}

# The runtime library computes its dependencies from what it links (cJSON,
# the C and C++ run time); the packages that link it name it.
expect "libzefreader1" "$version" "libcjson1 (>=;libc6 (>=;libstdc++6 (>=" \
    "usr/$multiarch/libzefreader\.so\.1;usr/$multiarch/libzefreader\.so\.$version"
expect "libzefreader-dev" "$version" "libzefreader1 (= $version)" \
    "usr/include/zefreader\.h;usr/$multiarch/libzefreader\.so;usr/$multiarch/pkgconfig/zefreader\.pc;usr/$multiarch/cmake/ZefReader/ZefReaderConfig\.cmake;usr/$multiarch/cmake/ZefReader/ZefReaderConfigVersion\.cmake;usr/$multiarch/cmake/ZefReader/ZefReaderTargets\.cmake"
expect "zeftool" "$version" "libzefreader1 (>= $version);libjpeg62-turbo (>=" \
    "usr/bin/zeftool;usr/share/man/man1/zeftool\.1\.gz"
expect "zefreader-cgi" "$version" "libzefreader1 (>= $version)" \
    "usr/lib/cgi-bin/zef-display\.cgi;usr/lib/cgi-bin/zef-variable\.cgi"
if [ "$with_zefcopy" = 1 ]; then
    expect "zefcopy" "$zefcopy_version" "libzefreader1 (>= $version);libwxgtk3.2-1 (>=;libavformat59 (>=" \
        "usr/bin/zefcopy;usr/share/man/man1/zefcopy\.1\.gz;usr/share/applications/[^/]+\.desktop;usr/share/mime/packages/[^/]+\.xml;usr/share/icons/hicolor/.+"
fi
for deb in "$debs"/*.deb; do
    [[ " ${seen[*]} " == *" $(basename "$deb") "* ]] || fail "an unexpected package: $(basename "$deb")"
done

# The library tells dpkg-shlibdeps what programs built against it need.
dpkg-deb --ctrl-tarfile "$debs/libzefreader1_${version}_${arch}.deb" | tar -xO ./shlibs >"$scratch/shlibs" 2>/dev/null
[ "$(cat "$scratch/shlibs")" = "libzefreader 1 libzefreader1 (>= $version)" ] || fail "shlibs: $(cat "$scratch/shlibs")"

# No file is in two packages (dpkg would refuse to install the second), and
# everything an install puts in place is in some package.
for name in "${seen[@]%%_*}"; do
    dpkg-deb --contents "$debs/${name}_"*.deb | awk '$1 !~ /^d/ { print $6 }'
done | sort | uniq -d >"$scratch/shared.list"
[ ! -s "$scratch/shared.list" ] || fail "files in more than one package: $(tr '\n' ' ' <"$scratch/shared.list")"
DESTDIR=$scratch/installed cmake --install "$build" >/dev/null || fail "cmake --install of the package build failed"
(cd "$scratch/installed" && find . ! -type d | sed 's|^\./||' | sort) >"$scratch/installed.list"
cat "$scratch"/*.contents | sort -u >"$scratch/packaged.list"
comm -23 "$scratch/installed.list" "$scratch/packaged.list" >"$scratch/unpackaged.list"
[ ! -s "$scratch/unpackaged.list" ] || fail "installed but in no package: $(tr '\n' ' ' <"$scratch/unpackaged.list")"

# apt can install them all here: every dependency is satisfiable.
if ! (cd "$debs" && apt-get -s install ./*.deb) >"$scratch/apt.log" 2>&1; then
    fail "apt-get -s install refuses the packages: $(tail -20 "$scratch/apt.log")"
fi

# Unpacked into a scratch root, the programs run and find the unpacked library.
root=$scratch/root
for deb in "$debs"/*.deb; do dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x $deb failed"; done
expect_output "ZefReader $version" "$root/usr/bin/zeftool" version
mkdir -p "$scratch/appdata"
expect_output "Content-type: text/html" env APPDATA="$scratch/appdata" QUERY_STRING="variable=utc_offset" \
    SERVER_NAME=127.0.0.1 SERVER_PORT=8080 REQUEST_METHOD=GET "$root/usr/lib/cgi-bin/zef-variable.cgi"
check_links_inside "$root"
finish "the Debian packages: ${seen[*]}"
