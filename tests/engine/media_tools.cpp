/*
 * Runs the ffmpeg and ffprobe programs through the shell and turns their printed text into values
 * a test can compare. Every command goes through Run, with file paths passed through Quote. Inputs
 * are generated on first request in a folder private to the process, and their paths are kept in
 * statics. The probing functions drop the programs' error output, so a failed probe shows up as an
 * empty or short result; DecodeErrors keeps it, as that text is its result.
 */
#include "media_tools.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace engine_test {

namespace {

struct TempFolder {
    std::string path;
    TempFolder() {
        const char* root = std::getenv("ZEF_TEST_TMP");
        std::filesystem::path base = root && *root ? root : std::filesystem::temp_directory_path();
        // The process id keeps test programs running at the same time out of each other's folders.
        base /= "engine-" + std::to_string(getpid());
        std::filesystem::create_directories(base);
        path = base.string();
    }
    // Runs at normal exit, as the folder is a static; std::abort, which Engine::Quit may call,
    // skips it and leaves the folder behind. The error_code overload reports a failed removal
    // without throwing, and an exception leaving a destructor would end the process.
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

std::string Make(const std::string& name, const std::string& ffmpegArgs) {
    std::string path = TempPath(name);
    if (!std::filesystem::exists(path)) {
        int status = 0;
        Run("ffmpeg -nostdin -v error -y " + ffmpegArgs + " " + Quote(path) + " 2>&1", &status);
        // A failed run may leave a partial file, which the existence check above would later take
        // for a finished one. The path is returned even so, and then names no file.
        if (status != 0) std::filesystem::remove(path);
    }
    return path;
}

// Reads one map per non-empty line: "index=0|codec_name=mjpeg" gives index "0" and codec_name
// "mjpeg". The split is at the first equals sign, so a value may contain others; a part without
// one is dropped.
std::vector<Fields> ParseCompact(const std::string& text) {
    std::vector<Fields> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        Fields f;
        std::istringstream parts(line);
        std::string part;
        while (std::getline(parts, part, '|')) {
            size_t eq = part.find('=');
            if (eq != std::string::npos) f[part.substr(0, eq)] = part.substr(eq + 1);
        }
        out.push_back(f);
    }
    return out;
}

}  // namespace

const std::string& TempDir() {
    static TempFolder folder;
    return folder.path;
}

std::string TempPath(const std::string& name) { return TempDir() + "/" + name; }

std::string Quote(const std::string& s) {
    std::string out = "'";
    // Nothing can be escaped inside single quotes in a shell, so a quote closes the string, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string Run(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status) *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // Called only after the output has been read to its end; closing earlier could cut off a
    // command that is still writing.
    int rc = pclose(pipe);
    // A command ended by a signal has no exit status and gives -1, as does a pipe that could not
    // be opened.
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

const std::string& MjpegAdpcmAvi() {
    // Both lavfi sources are endless, so -t 4 is what ends the run.
    static const std::string path =
        Make("mjpeg_adpcm.avi",
             "-f lavfi -i testsrc=size=160x120:rate=10 -f lavfi -i sine=frequency=440:sample_rate=8000 -t 4 "
             "-c:v mjpeg -q:v 5 -c:a adpcm_ima_wav");
    return path;
}

const std::string& MjpegAvi() {
    static const std::string path =
        Make("mjpeg.avi", "-f lavfi -i testsrc=size=160x120:rate=10 -t 4 -c:v mjpeg -q:v 5");
    return path;
}

const std::string& Mpeg4Avi() {
    // Key pictures fall at 0, 10 and 20. Without B-frames the packets are stored in display order.
    static const std::string path =
        Make("mpeg4.avi", "-f lavfi -i testsrc=size=160x120:rate=10 -t 3 -c:v mpeg4 -g 10 -bf 0 -q:v 5");
    return path;
}

const std::string& AdpcmWav() {
    static const std::string path =
        Make("adpcm.wav", "-f lavfi -i sine=frequency=440:sample_rate=8000 -t 4 -c:a adpcm_ima_wav");
    return path;
}

std::vector<Fields> ProbeStreams(const std::string& path) {
    // p=0 leaves out the section name that would otherwise start each line, so that every part is
    // a key=value pair.
    return ParseCompact(Run("ffprobe -v error -show_entries "
                            "stream=index,codec_name,codec_type,time_base,duration,duration_ts,nb_frames,sample_rate,"
                            "channels,width,height -of compact=p=0 " +
                            Quote(path) + " 2>/dev/null"));
}

std::vector<Fields> ProbePackets(const std::string& path, int stream) {
    return ParseCompact(Run("ffprobe -v error -select_streams " + std::to_string(stream) +
                            " -show_entries packet=pts,dts,duration,size,flags -of compact=p=0 " + Quote(path) +
                            " 2>/dev/null"));
}

std::string DecodeErrors(const std::string& path) {
    int status = 0;
    std::string out = Run("ffmpeg -nostdin -v error -xerror -i " + Quote(path) + " -f null - 2>&1", &status);
    // A failure without any message still gives text, so an empty result means that ffmpeg exited
    // with 0 and printed nothing.
    if (status != 0 && out.empty()) out = "ffmpeg exit status " + std::to_string(status);
    return out;
}

// The stream text is put after "0:" in -map, so "1" and "a:0" both work. With -c copy the stored
// packets are hashed, not decoded pictures.
std::vector<std::string> PacketMd5s(const std::string& path, const std::string& stream) {
    std::vector<std::string> out;
    std::string text = Run("ffmpeg -nostdin -v error -i " + Quote(path) + " -map 0:" + stream +
                           " -c copy -f framemd5 - 2>/dev/null");
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') continue;
        // The hash is the last column of a framemd5 line, padded with spaces after the comma;
        // lines starting with # are its header.
        size_t comma = line.rfind(',');
        if (comma != std::string::npos) {
            std::string md5 = line.substr(comma + 1);
            md5.erase(0, md5.find_first_not_of(' '));
            out.push_back(md5);
        }
    }
    return out;
}

}  // namespace engine_test
