#include "command_table.h"

#include "commands.h"

const Subcommand SUBCOMMANDS[] = {
    {"info", "FILE",
     "The run of files the recording spans from FILE onwards, FILE's header,\n"
     "its frame count, start and end, and its cameras.\n",
     run_info},
    {"frames", "FILE [--limit N]",
     "One line per frame, across the run of files: position, kind, stream,\n"
     "flags, time (UTC), bytes and text. --limit N stops after N frames.\n",
     run_frames},
    {"extract", "FILE OUTDIR [--camera N] [--limit N]",
     "Writes every JPEG picture of the recording to OUTDIR as\n"
     "camCC_NNNNNN.jpg; --camera N keeps one camera, --limit N stops after N.\n",
     run_extract},
    {"demo", "[DIR]",
     "Records a short two-camera scene with the library's writer into DIR\n"
     "(default zef-demo) and reads it back with info, frames and extract.\n",
     run_demo},
    {"version", "", "The version of the ZefReader library in use.\n", run_version},
    {nullptr, nullptr, nullptr, nullptr},
};
