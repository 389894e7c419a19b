// A conversion must never write over the recording it reads: opening the
// output truncates it, and the evidence is gone. The window's "Match Input"
// names a ZEF output after its input with the extension "ZEF", and the ZEF
// output writes "<base>.zef" whatever the case of the extension given, so
// converting rec_001.zef to rec_001.ZEF would do exactly that.
#pragma once

#include <string>
#include <vector>

// The file of `inputs` (the input path and the files of its run) that an
// output written to `target` would overwrite, or "" when it overwrites none.
// For a ZEF output (`zef`), every file the recording's run may take counts:
// "<base>.zef", "<base>_001.zef", ... and, for a base without a number, the
// "<base>_000.zef", "<base>_000_001.zef", ... it is renamed to at its end.
std::string OverwrittenInput(const std::vector<std::string>& inputs, const std::string& target, bool zef);
