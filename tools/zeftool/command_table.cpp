#include "command_table.h"

#include "command_repair.h"
#include "commands.h"
#include "engine_commands.h"

const Subcommand SUBCOMMANDS[] = {
    {"info", "FILE",
     "The run of files the recording spans from FILE onwards, FILE's header,\n"
     "its frame count, start and end, and its cameras.\n",
     run_info},
    {"frames", "FILE [--limit N]",
     "One line per frame, across the run of files: position, kind, stream,\n"
     "flags, time (UTC), bytes and text. --limit N stops after N frames.\n"
     "A record that cannot be loaded is passed over; their number is\n"
     "reported at the end, and the exit status is then 1.\n",
     run_frames},
    {"extract", "FILE OUTDIR [--camera N] [--limit N]",
     "Writes every JPEG picture of the recording to OUTDIR as\n"
     "camCC_NNNNNN.jpg; --camera N keeps one camera, --limit N stops after N.\n"
     "Records that cannot be loaded are passed over and counted, as for frames.\n",
     run_extract},
    {"repair", "FILE [--output NEW]\nFILE --in-place",
     "Gets back the records of a file whose writer was killed before it wrote\n"
     "the index, or whose index or some records are damaged: scans the data\n"
     "section for whole records and writes them with a rebuilt index to NEW\n"
     "(default: repaired-FILE beside it; never over an existing file).\n"
     "--in-place writes a new file beside FILE and renames it over FILE.\n"
     "Reports the records recovered, the bytes it could not place, where the\n"
     "first damage is and a record cut short at the end. Exit status: 0\n"
     "repaired (or nothing to repair), 1 records or bytes lost or the repair\n"
     "failed, 2 refused.\n",
     run_repair},
    {"demo", "[DIR]",
     "Makes a short recording with synth into DIR (default zef-demo): three\n"
     "cameras, one MPEG-4, and audio, over several files; then reads it back\n"
     "with info, frames and extract.\n",
     run_demo},
    {"synth",
     "OUT_BASE [--cameras N] [--seconds S] [--fps F] [--audio] [--audio-rate HZ] [--mpeg4] "
     "[--partition-mib M] [--seed N] [--reuse N] [--threads N]",
     "Makes a synthetic recording: OUT_BASE.zef, OUT_BASE_001.zef, ... (a base\n"
     "whose file name has no digit gets _000 added, so the run is found from\n"
     "its first file). N cameras (default 4) of moving JPEG pictures with the\n"
     "name and time drawn in, some stored as bare scans, both samplings; the\n"
     "fastest at F pictures per second (default 10), the others at 3/4, 1/2\n"
     "and 1/4 of it; S seconds (default 10) from a date in 2013 chosen by the\n"
     "seed (default 1). Alarm and status texts and bitmap blocks come with it.\n"
     "  --audio          one channel of IMA ADPCM, a sweeping tone, at\n"
     "                   --audio-rate HZ (default 8000)\n"
     "  --mpeg4          the last camera is MPEG-4, at F pictures per second\n"
     "                   in groups of 2 s without B-frames\n"
     "  --partition-mib  longest file, MiB, 0.0625 to 50 (default 1; recorders\n"
     "                   use 5 to 50)\n"
     "  --reuse N        encode N pictures per JPEG camera (and the MPEG-4\n"
     "                   camera's first groups of pictures) and repeat them,\n"
     "                   for large recordings made fast (their time repeats)\n"
     "  --threads N      encoding threads (default: one per processor)\n"
     "The same options give the same bytes.\n",
     run_synth},
    {"streams", "INPUT",
     "The streams of a recording (or any media file) as the converter sees\n"
     "them, one a line: stream index, codec, description.\n",
     run_streams},
    {"convert", "INPUT OUTPUT [--format asf|avi|jpg|mp4|zef] [--stream N]... [--audio pcm|mp3|wma] [--fps RATE] [--no-zero-start] [-v]",
     "Converts the recording that INPUT belongs to (its run of files from INPUT\n"
     "onwards) into OUTPUT, as the desktop converter does.\n"
     "  --format F       asf, avi, jpg, mp4 or zef (default: OUTPUT's extension)\n"
     "  --stream N       convert stream N (repeatable; default: every video and\n"
     "                   audio stream, see zeftool streams)\n"
     "  --audio A        IMA ADPCM audio becomes pcm (default), mp3 or wma;\n"
     "                   audio goes into ASF and AVI, MP3 also into MP4\n"
     "  --fps RATE       write the pictures at RATE a second, one after another\n"
     "  --no-zero-start  shift all streams by one start time, not each by its own\n"
     "  -v, --verbose    the converter's info lines too (-vv: debug lines)\n"
     "JPG output writes one file per picture: OUTPUT out.jpg gives out_000001.jpg,\n"
     "out_000002.jpg, ... (or give a pattern such as pic%05d.jpg).\n"
     "A progress bar goes to standard error when it is a terminal. Ctrl-C stops\n"
     "the conversion as the Stop button does: OUTPUT is a valid, shorter file.\n"
     "Exit status: 0 done, 1 done with errors counted or stopped, 2 failed or\n"
     "refused.\n",
     run_convert},
    {"version", "", "The version of the ZefReader library in use.\n", run_version},
    {nullptr, nullptr, nullptr, nullptr},
};
