/*
 * Tests a name against one rule after another and returns the text for the first one it breaks.
 */
#include "platform/util/PlainName.h"

namespace util {

std::optional<std::string> PlainFileNameProblem(std::string_view name)
{
    if (name.empty())
        return "is empty";
    if (name == "." || name == "..")
        return "\"" + std::string(name) + "\" is not a file name";
    if (name.size() > 255)
        return "is longer than 255 bytes";
    for (const char c : name) {
        // Where char is signed, the cast keeps UTF-8 bytes from 0x80 up from comparing as negative
        // and so as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return "holds a control character";
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            return "\"" + std::string(name) + "\" holds '" + std::string(1, c) + "'; it must be a plain file name";
    }
    return std::nullopt;
}

}  // namespace util
