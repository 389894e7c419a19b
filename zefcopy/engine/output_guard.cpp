#include "output_guard.h"

#include <strings.h>

#include <cctype>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// The path with links and "." and ".." resolved as far as it exists, so two
// names of one file compare equal.
std::string Resolved(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path : p.string();
}

// Whether `file` is `base` followed by ".zef" or by "_NNN.zef".
bool IsRunFile(const std::string& file, const std::string& base) {
    if (file.compare(0, base.size(), base) != 0) return false;
    std::string rest = file.substr(base.size());
    if (rest == ".zef") return true;
    return rest.size() == 8 && rest[0] == '_' && std::isdigit(static_cast<unsigned char>(rest[1])) &&
           std::isdigit(static_cast<unsigned char>(rest[2])) && std::isdigit(static_cast<unsigned char>(rest[3])) &&
           rest.compare(4, 4, ".zef") == 0;
}

}  // namespace

std::string OverwrittenInput(const std::vector<std::string>& inputs, const std::string& target, bool zef) {
    const std::string output = Resolved(target);
    std::string base = output;
    if (base.size() > 4 && strcasecmp(base.c_str() + base.size() - 4, ".zef") == 0) base.resize(base.size() - 4);
    for (const std::string& input : inputs) {
        std::error_code ec;
        if (input.empty() || !fs::exists(input, ec)) continue;
        const std::string file = Resolved(input);
        if (file == output || fs::equivalent(target, input, ec)) return input;
        if (zef && (IsRunFile(file, base) || IsRunFile(file, base + "_000"))) return input;
    }
    return "";
}
