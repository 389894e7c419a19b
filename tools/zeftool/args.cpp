/*
 * Sorts a subcommand's words into options, positional arguments and a help mark in one pass, then
 * answers lookups by scanning the stored options in command-line order. The constructor and
 * number() share one error text, which the first problem fills and later ones leave alone. A
 * caller therefore has to look at error() after construction and again after any number() call.
 */
#include "args.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace {

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

Args::Args(int argc, char** argv, std::vector<std::string> with_value, std::vector<std::string> switches) {
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // A lone "-" and words such as "-5" or "-x" are positional; apart from "-h", only words
        // starting with "--" are examined as options, until a bare "--" ends them.
        if (options_done || arg.size() < 2 || arg[0] != '-' || (arg[1] != '-' && arg != "-h")) {
            positional_.push_back(arg);
        } else if (arg == "--") {
            options_done = true;
        } else if (arg == "--help" || arg == "-h") {
            help_ = true;
        } else if (contains(with_value, arg)) {
            if (i + 1 >= argc) {
                if (error_.empty()) error_ = arg + " needs a value";
            } else {
                options_.emplace_back(arg, argv[++i]);
            }
        } else if (contains(switches, arg)) {
            options_.emplace_back(arg, "");
        } else if (error_.empty()) {
            error_ = "unknown option " + arg;
        }
    }
}

bool Args::has(const std::string& name) const {
    return std::any_of(options_.begin(), options_.end(), [&](const auto& o) { return o.first == name; });
}

std::string Args::value(const std::string& name, const std::string& fallback) const {
    std::string found = fallback;
    for (const auto& o : options_)
        if (o.first == name) found = o.second;
    return found;
}

std::vector<std::string> Args::values(const std::string& name) const {
    std::vector<std::string> found;
    for (const auto& o : options_)
        if (o.first == name) found.push_back(o.second);
    return found;
}

long Args::number(const std::string& name, long fallback, long min, long max) {
    if (!has(name)) return fallback;
    std::string text = value(name);
    char* end = nullptr;
    errno = 0;
    long n = std::strtol(text.c_str(), &end, 10);
    // Empty text also leaves *end at '\0', so it needs its own test; ERANGE catches digits beyond
    // the range of long, which strtol clamps instead of rejecting.
    if (text.empty() || *end != '\0' || errno == ERANGE || n < min || n > max) {
        if (error_.empty())
            error_ = name + " takes a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                     ", not \"" + text + "\"";
        return fallback;
    }
    return n;
}
