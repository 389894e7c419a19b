#!/usr/bin/env bash
# ZefCopy's desktop files as a desktop reads them: installed by cmake
# --install, the menu entry valid and in the video menus, the icon in every
# size, .zef recordings known as video/x-zef by name and by content, and the
# program offered for them.
set -euo pipefail
build=$1 scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
prefix=$scratch/prefix
share=$prefix/share
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" --component zefcopy >/dev/null
[ -x "$prefix/bin/zefcopy" ] || fail "no program in bin/"

entry=$share/applications/zefcopy.desktop
desktop-file-validate "$entry" || fail "desktop-file-validate refused the entry"
grep -qx 'Exec=zefcopy %f' "$entry" || fail "Exec line"
grep -qx 'Icon=zefcopy' "$entry" || fail "Icon line"
categories=$(sed -n 's/^Categories=//p' "$entry")
case ";$categories" in *";AudioVideo;"*) ;; *) fail "not in AudioVideo: $categories" ;; esac
case ";$categories" in *";Video;"*) ;; *) fail "not in Video: $categories" ;; esac

[ -s "$share/icons/hicolor/scalable/apps/zefcopy.svg" ] || fail "no scalable icon"
for size in 16 32 48 64 128 256; do
    png=$share/icons/hicolor/${size}x${size}/apps/zefcopy.png
    file "$png" | grep -q "PNG image data, $size x $size" || fail "icon $png is not $size x $size"
done

export XDG_DATA_DIRS=$share XDG_DATA_HOME=$scratch/home/.local/share HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config
# A desktop offers only programs it finds on the PATH.
export PATH=$prefix/bin:$PATH
# What the package system's triggers do after an install.
update-mime-database "$share/mime"
update-desktop-database "$share/applications"
mkdir -p "$HOME"
content_type() { gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'; }
# A partition file begins with "ZEF" and a zero byte.
printf 'ZEF\0\0\0\0\0' > "$scratch/rec_001.zef"
head -c 200 /dev/zero >> "$scratch/rec_001.zef"
cp "$scratch/rec_001.zef" "$scratch/recording-without-extension"
printf 'not a recording' > "$scratch/other.ZEF"
[ "$(content_type "$scratch/rec_001.zef")" = video/x-zef ] || fail "rec_001.zef is $(content_type "$scratch/rec_001.zef")"
[ "$(content_type "$scratch/recording-without-extension")" = video/x-zef ] || fail "a recording without extension is not known by its content"
[ "$(content_type "$scratch/other.ZEF")" = video/x-zef ] || fail "the name's case matters"

offered=$(gio mime video/x-zef 2>&1)
if ! grep -q 'zefcopy.desktop' <<<"$offered"; then
    echo "$offered" >&2
    ls -la --time-style=full-iso "$share/applications" >&2
    cat "$share/applications/mimeinfo.cache" >&2 || true
    fail "zefcopy is not offered for video/x-zef"
fi
echo "desktop files: entry, icon in 6 sizes and SVG, video/x-zef by name and content, zefcopy offered"
