/*
 * Sorts a command's arguments into named options and positional ones. All parsing happens in the
 * constructor, and the accessors then look up the stored values, throwing UsageError when the
 * command's needs are not met.
 */
#include "tools/CommandLine.h"

#include <algorithm>

Arguments::Arguments(const std::vector<std::string>& args, const std::vector<std::string_view>& known)
{
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A single dash does not make an option, so "-" and "-x" are positional, as is everything
        // after a lone "--".
        if (optionsEnded || arg.rfind("--", 0) != 0) {
            positional_.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        const auto equals = arg.find('=');
        // In "--out=a=b" the first '=' is at position 5, so the name is the 3 characters "out" and
        // the value is "a=b".
        const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        if (std::find(known.begin(), known.end(), name) == known.end())
            throw UsageError("unknown option --" + name);
        // "--name=" gives an empty value. Without '=' the next argument is consumed whatever it
        // looks like, even "--"; a repeated option keeps its last value.
        if (equals != std::string::npos)
            options_[name] = arg.substr(equals + 1);
        else if (i + 1 < args.size())
            options_[name] = args[++i];
        else
            throw UsageError("option --" + name + " needs a value");
    }
}

const std::string& Arguments::Required(const std::string& option) const
{
    const auto found = options_.find(option);
    if (found == options_.end())
        throw UsageError("option --" + option + " is required");
    return found->second;
}

std::string Arguments::Optional(const std::string& option, const std::string& fallback) const
{
    const auto found = options_.find(option);
    return found == options_.end() ? fallback : found->second;
}

const std::vector<std::string>& Arguments::Positional(std::size_t count) const
{
    if (positional_.size() != count)
        throw UsageError("expected " + std::to_string(count) + " argument" + (count == 1 ? "" : "s") + " besides the options, got " +
                         std::to_string(positional_.size()));
    return positional_;
}
