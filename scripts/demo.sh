#!/usr/bin/env bash
# The main job on a fresh Debian 12 machine: install, build, then what a user
# does: make a recording and convert it to MP4, and see what ffprobe says of
# the result.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
build_dir=${BUILD_DIR:-build}
out=${1:-$build_dir/demo}
zeftool="$build_dir/tools/zeftool/zeftool"
rm -rf "$out"
mkdir -p "$out"

show() { printf '\n$ %s\n' "$*"; "$@"; }

# Two JPEG cameras and an MPEG-4 one with IMA ADPCM audio, 20 s over a run of
# partition files.
show "$zeftool" synth "$out/rec" --cameras 3 --seconds 20 --audio --mpeg4 --partition-mib 1
show "$zeftool" streams "$out/rec_000.zef"
# MP3 audio, as MP4 takes it (PCM it does not).
show "$zeftool" convert "$out/rec_000.zef" "$out/rec.mp4" --audio mp3
show ffprobe -v error -show_entries format=duration,size:stream=index,codec_name,width,height,sample_rate,nb_frames,duration \
  -of default=noprint_wrappers=1 "$out/rec.mp4"
"$zeftool" version
