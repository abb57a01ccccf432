#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A command line that does not fit the command; main prints the usage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The options ("--name value" or "--name=value") and the other arguments of
// one command.
class Arguments {
public:
    // Parses args; an option not in known, or one without a value, throws.
    Arguments(const std::vector<std::string>& args, const std::vector<std::string_view>& known);

    bool Has(const std::string& option) const { return options_.count(option) != 0; }
    // The value of an option that the command needs; throws UsageError.
    const std::string& Required(const std::string& option) const;
    std::string Optional(const std::string& option, const std::string& fallback) const;
    // The other arguments, exactly count of them; throws UsageError.
    const std::vector<std::string>& Positional(std::size_t count) const;

private:
    std::map<std::string, std::string> options_;
    std::vector<std::string> positional_;
};
