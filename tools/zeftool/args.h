// A small argument reader shared by the subcommands: positional arguments,
// "--name VALUE" options and "--flag" switches, with a clear message for
// anything it cannot take.
#pragma once

#include <string>
#include <vector>

class Args {
  public:
    // Takes argv[1..argc) of a subcommand. `with_value` lists the options
    // that take a value, `switches` those that do not; anything else that
    // begins with "--" is an error.
    Args(int argc, char** argv, std::vector<std::string> with_value, std::vector<std::string> switches);

    // The first problem found ("unknown option --x", "--limit needs a value"),
    // or empty.
    const std::string& error() const { return error_; }
    bool help() const { return help_; }
    const std::vector<std::string>& positional() const { return positional_; }

    bool has(const std::string& name) const;
    // The last value given for an option, or `fallback`.
    std::string value(const std::string& name, const std::string& fallback = "") const;
    // Every value given for a repeatable option, in order.
    std::vector<std::string> values(const std::string& name) const;
    // The value as a whole decimal number within [min, max]; a value that is
    // not records an error and gives `fallback`.
    long number(const std::string& name, long fallback, long min, long max);

  private:
    std::vector<std::pair<std::string, std::string>> options_;
    std::vector<std::string> positional_;
    std::string error_;
    bool help_ = false;
};
