// zeftool convert: a recording into an ASF, AVI, JPG, MP4 or ZEF file, with
// the same engine, the same commands and the same refusals as the desktop
// program.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" {
#include <libavutil/avutil.h>
}

#include "args.h"
#include "engine_commands.h"
#include "engine_session.h"
#include "usage.h"

using namespace CtrlEvent;

namespace {

const char* const kPcmRefusal = "PCM audio data is not supported in that container format";
const char* const kJpegRefusal = "JPEG output only supported for files containing JPEG frames";

std::string Lower(std::string s) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 can be in a plain char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

std::string Extension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder name: "a.b/out" gives "", while
    // "a.b/out.x.MP4" gives "mp4".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return Lower(path.substr(dot + 1));
}

bool KnownFormat(const std::string& f) {
    return f == "asf" || f == "avi" || f == "jpg" || f == "mp4" || f == "zef";
}

// Whether re-encoded audio of `audio` may go into `format`. The desktop
// program allows audio only in ASF and AVI (its PCM default fits nothing
// else); MP3 fits MP4 as well.
bool AudioFits(const std::string& format, const std::string& audio) {
    if (format == "asf" || format == "avi") return true;
    return format == "mp4" && audio == "mp3";
}

}  // namespace

int run_convert(int argc, char** argv) {
    // "-v" is the short form of --verbose; Args takes "--" options only.
    std::vector<char*> rest;
    int verbose = 0;
    // Index 0 is always kept, because Args starts reading at argv[1] and expects the command's
    // name before it. Each "-v" adds one and "-vv" adds two; --verbose adds one however often it
    // is given, since has() only tells whether it is there.
    for (int i = 0; i < argc; ++i) {
        std::string a = argv[i];
        if (i > 0 && a == "-v")
            ++verbose;
        else if (i > 0 && a == "-vv")
            verbose += 2;
        else
            rest.push_back(argv[i]);
    }
    Args args(static_cast<int>(rest.size()), rest.data(), {"--format", "--stream", "--audio", "--fps"},
              {"--no-zero-start", "--verbose"});
    if (args.has("--verbose")) ++verbose;
    if (!args.error().empty()) return refuse_usage("convert", args.error());
    if (args.positional().size() != 2) return refuse_usage("convert", "takes an INPUT and an OUTPUT");
    const std::string input = args.positional()[0];
    const std::string output = args.positional()[1];

    // An explicit --format wins over the output's extension. Both are lowered, and "jpeg" is
    // folded into "jpg" before the check, so the later comparisons need only the one spelling.
    std::string format = Lower(args.value("--format", Extension(output)));
    if (format == "jpeg") format = "jpg";
    if (!KnownFormat(format)) {
        if (!args.has("--format"))
            return refuse_usage("convert", "cannot tell the format from \"" + output + "\": give --format");
        return refuse_usage("convert", "--format takes asf, avi, jpg, mp4 or zef, not \"" + format + "\"");
    }
    std::string audio = Lower(args.value("--audio", "pcm"));
    if (audio != "pcm" && audio != "mp3" && audio != "wma")
        return refuse_usage("convert", "--audio takes pcm, mp3 or wma, not \"" + audio + "\"");
    std::string fps = args.value("--fps", "0");
    {
        char* end = nullptr;
        errno = 0;
        double rate = std::strtod(fps.c_str(), &end);
        // Written as !(rate >= 0) so that NaN, which strtod accepts as text, is refused along with
        // negative rates. Testing *end turns away trailing characters, as in "25fps". The number
        // serves only for this check; the engine gets the text itself.
        if (fps.empty() || *end || errno == ERANGE || !(rate >= 0) || rate > 1000)
            return refuse_usage("convert", "--fps takes a frame rate from 0 (none) to 1000, not \"" + fps + "\"");
    }
    std::vector<int> wanted;
    for (const std::string& s : args.values("--stream")) {
        char* end = nullptr;
        long n = std::strtol(s.c_str(), &end, 10);
        // No errno test is needed here: on overflow strtol returns LONG_MAX or LONG_MIN, and both
        // fall outside 0..100000. The upper bound also keeps the cast to int exact.
        if (s.empty() || *end || n < 0 || n > 100000)
            return refuse_usage("convert", "--stream takes a stream index, not \"" + s + "\"");
        wanted.push_back(static_cast<int>(n));
    }

    EngineSession session(isatty(STDERR_FILENO) == 1, verbose);
    if (!session.Open(input)) {
        if (session.stopped()) std::fprintf(stderr, "zeftool convert: stopped\n");
        return 2;
    }
    const auto& streams = session.streams();
    if (wanted.empty()) {
        // Every video and audio stream: the worker confirms exactly those.
        for (size_t i = 0; i < streams.size(); ++i)
            if (streams[i].type == AVMEDIA_TYPE_VIDEO || streams[i].type == AVMEDIA_TYPE_AUDIO)
                session.Select(static_cast<int>(i));
    } else {
        // The index is compared with the stream count before Select() sees it, so a number past
        // the end gets its own message. The first bad stream ends the command before any output
        // setting has been pushed.
        for (int n : wanted) {
            if (static_cast<size_t>(n) >= streams.size()) {
                std::fprintf(stderr, "zeftool convert: the input has no stream %d\n", n);
                return 2;
            }
            if (!session.Select(n)) {
                std::fprintf(stderr, "zeftool convert: stream %d is neither video nor audio\n", n);
                return 2;
            }
        }
    }
    bool anySelected = false, audioSelected = false, onlyJpeg = true;
    // The flags come from the session's own selected marks rather than from `wanted`, so they hold
    // for both ways of selecting above. A selected audio stream clears onlyJpeg too, as its codec
    // is not "mjpeg".
    for (const EngineStream& s : streams) {
        if (!s.selected) continue;
        anySelected = true;
        if (s.type == AVMEDIA_TYPE_AUDIO) audioSelected = true;
        if (s.codec != "mjpeg") onlyJpeg = false;
    }
    if (!anySelected) {
        std::fprintf(stderr, "zeftool convert: the input has no video or audio stream to convert\n");
        return 2;
    }
    // The desktop program's checks, in its order: when both fail, the JPEG
    // message is the one shown.
    const char* refusal = nullptr;
    // The second test overwrites the first. For MJPEG video with audio, format jpg and the default
    // pcm, both tests fail and the JPEG message is shown. With mp4 and pcm only the first fails,
    // and --audio mp3 gets past it.
    if (audioSelected && !AudioFits(format, audio)) refusal = kPcmRefusal;
    if (format == "jpg" && !onlyJpeg) refusal = kJpegRefusal;
    if (refusal) {
        std::fprintf(stderr, "zeftool convert: %s\n", refusal);
        return 2;
    }

    ConsoleEngine& engine = session.engine();
    // All settings are queued before Convert() is called. The format name goes through unchanged
    // except for zef, which is sent as "libzef".
    engine.Push(CMD_SET_OUTPUT_FILE, wxString::FromUTF8(output));
    engine.Push(CMD_SET_OUTPUT_FORMAT, format == "zef" ? wxString("libzef") : wxString::FromUTF8(format));
    engine.Push(CMD_SET_AUDIO_CODEC, wxString::FromUTF8(audio));
    engine.Push(CMD_SET_FPS_OVERRIDE, wxString::FromUTF8(fps));
    // The value travels in the third argument, with an empty string in the second: 1 unless
    // --no-zero-start was given.
    engine.Push(CMD_SET_START_FROM_ZERO, wxString(), args.has("--no-zero-start") ? 0 : 1);
    int status = session.Convert();
    // Status 2 gets no note about partial output, even when the session was stopped; other
    // statuses after a stop name the file that holds what was converted.
    if (status != 2 && session.stopped())
        std::fprintf(stderr, "zeftool convert: stopped; %s holds what was converted until then\n", output.c_str());
    return status;
}
