/*
 * Supplies the window tests with recordings to open and with independent readings of files the
 * program wrote. Recordings are made by running zeftool through the shell in a scratch folder,
 * then described by parsing its printed summary and listing the folder; a finished one is kept for
 * later calls. The checking functions run ffprobe or zeftool in the same way and turn the output
 * into fields or lines. RunCommand carries these tool calls, and paths placed in a command go
 * through Quote.
 */
#include "support/media.h"

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <regex>
#include <sstream>
#include <algorithm>
#include <sys/wait.h>
#include <unistd.h>

#ifndef ZEF_GUI_ZEFTOOL
#define ZEF_GUI_ZEFTOOL "zeftool"
#endif

namespace gui_test {

namespace {

// Owns the scratch folder: made in the constructor, deleted with its contents in the destructor.
// An empty ZEF_TEST_TMP counts as unset and gives /tmp.
struct Scratch {
    std::string path;
    Scratch() {
        const char* base = std::getenv("ZEF_TEST_TMP");
        std::string root = base && *base ? base : "/tmp";
        std::system(("mkdir -p " + Quote(root)).c_str());
        std::string pattern = root + "/gui-media-XXXXXX";
        // mkdtemp replaces the six X's in place with a unique ending, so it needs a writable
        // string.
        if (!mkdtemp(&pattern[0]))
            std::abort();
        path = pattern;
    }
    ~Scratch() { std::system(("rm -rf " + Quote(path)).c_str()); }
};

}  // namespace

const std::string& ScratchDir() {
    // Made at the first call and destroyed at normal process exit; a process that aborts leaves
    // the folder behind.
    static Scratch scratch;
    return scratch.path;
}

// Wraps the text in single quotes, within which the shell takes characters literally. A single
// quote inside has to close the quoting, appear escaped, and open it again: it's becomes
// 'it'\''s'.
std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Reads standard output to its end and then waits for the command. The status is its exit code, or
// -1 if it could not be started or was ended by a signal. Standard error is not captured.
std::string RunCommand(const std::string& command, int* status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (status)
            *status = -1;
        return output;
    }
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int result = pclose(pipe);
    if (status)
        *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

// Finished recordings are looked up by name alone, so a name must stand for one set of options.
// The options go to the shell unquoted, because they are several words. After a failed run the
// returned recording has an empty first path, and that result is kept too.
const Recording& SynthRecording(const std::string& name, const std::string& options) {
    static std::map<std::string, Recording> made;
    auto found = made.find(name);
    if (found != made.end())
        return found->second;
    // A std::map keeps its elements in place as others are added, so references handed out earlier
    // stay valid.
    Recording& recording = made[name];
    const std::string folder = ScratchDir() + "/" + name;
    int status = 0;
    const std::string summary = RunCommand("mkdir -p " + Quote(folder) + " && " + Quote(ZEF_GUI_ZEFTOOL) + " synth " +
                                        Quote(folder + "/" + name) + " " + options,
                                    &status);
    if (status != 0)
        return recording;
    // "   1  Car park     mjpeg  352x288   7.50 fps  29 pictures, ..."
    const std::regex camera(R"(^\s*\d+\s+(.+?)\s+\S+\s+\d+x\d+\s+[\d.]+ fps\s+(\d+) pictures)");
    std::istringstream lines(summary);
    std::string line;
    std::smatch match;
    // The sample line above yields pictures["Car park"] = 29. The name may contain spaces because
    // its group extends until the rest of the line fits; lines of another form are skipped.
    while (std::getline(lines, line))
        if (std::regex_search(line, match, camera))
            recording.pictures[match[1]] = std::stoi(match[2]);
    DIR* dir = opendir(folder.c_str());
    std::vector<std::string> files;
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        const std::string file = entry->d_name;
        if (file.size() > 4 && file.compare(file.size() - 4, 4, ".zef") == 0)
            files.push_back(file.substr(0, file.size() - 4));
    }
    if (dir)
        closedir(dir);
    // readdir returns entries in no particular order, and the first name after sorting becomes the
    // file to open.
    std::sort(files.begin(), files.end());
    recording.names = files;
    if (!files.empty())
        recording.first = folder + "/" + files.front() + ".zef";
    return recording;
}

const Recording& SmallRecording() {
    return SynthRecording("cams", "--cameras 2 --seconds 4 --audio --partition-mib 0.2");
}

const Recording& LongRecording() {
    return SynthRecording("long", "--cameras 4 --fps 50 --seconds 60 --reuse 10 --partition-mib 20");
}

// The path must contain a folder and an extension, as it is cut at the last slash and the last
// dot. For /tmp/out.JPG it looks in /tmp for out_ followed by exactly six digits and .JPG.
std::vector<std::string> NumberedPictures(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const std::string folder = path.substr(0, slash);
    const std::string stem = path.substr(slash + 1, dot - slash - 1);
    const std::string extension = path.substr(dot);
    // Special characters in the stem are escaped so that they match literally; a file named a+b
    // would otherwise be read as a pattern.
    const std::regex numbered(std::regex_replace(stem, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                              "_[0-9]{6}" + std::regex_replace(extension, std::regex(R"(\.)"), R"(\.)"));
    std::vector<std::string> found;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = dir ? readdir(dir) : nullptr)
        if (std::regex_match(entry->d_name, numbered))
            found.push_back(folder + "/" + entry->d_name);
    if (dir)
        closedir(dir);
    // The numbers have a fixed width, so sorting by text also sorts by number.
    std::sort(found.begin(), found.end());
    return found;
}

wxArrayString Strings(const std::vector<std::string>& texts) {
    wxArrayString strings;
    for (const std::string& text : texts)
        strings.Add(wxString::FromUTF8(text));
    return strings;
}

std::vector<Fields> ProbeStreams(const std::string& path) {
    int status = 0;
    const std::string out = RunCommand("ffprobe -v error -count_packets -show_entries "
                                "stream=index,codec_type,codec_name,nb_read_packets,avg_frame_rate,time_base,duration"
                                " -of default=nw=0 " +
                                    Quote(path) + " 2>/dev/null",
                                &status);
    std::vector<Fields> streams;
    if (status != 0)
        return streams;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        // ffprobe prints a [STREAM] line ahead of a stream's fields. A field such as
        // codec_type=video is split at its first equals sign and goes to the latest stream;
        // [/STREAM] has no equals sign and is ignored.
        if (line == "[STREAM]") {
            streams.emplace_back();
        } else if (!streams.empty() && line.find('=') != std::string::npos) {
            const size_t eq = line.find('=');
            streams.back()[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return streams;
}

std::vector<std::string> ZefStreams(const std::string& path) {
    int status = 0;
    const std::string out = RunCommand(Quote(ZEF_GUI_ZEFTOOL) + " streams " + Quote(path) + " 2>/dev/null", &status);
    std::vector<std::string> streams;
    if (status != 0)
        return streams;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
        if (!line.empty())
            streams.push_back(line);
    return streams;
}

}  // namespace gui_test
