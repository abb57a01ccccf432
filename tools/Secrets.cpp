/*
 * Reads "key = value" text into a Secrets object, guided by a table that ties each key to its
 * field. ReadSecrets loads the file and hands its text to ParseSecrets, which checks each line as
 * it comes and, after the last one, that no key is missing and that the built-in passphrase has
 * the right form. The first problem ends the work with a SecretsError.
 */
#include "platform/util/Trim.h"
#include "tools/Secrets.h"

#include <array>
#include <fstream>
#include <sstream>

namespace {

// The pointer to member lets one assignment in ParseSecrets fill whichever field the name selects,
// so a new key needs a field and a row in the table.
struct Key {
    std::string_view name;
    std::string Secrets::*field;
};

constexpr std::array<Key, 5> kKeys{{
    {"builtin_passphrase", &Secrets::builtinPassphrase},
    {"archive_password", &Secrets::archivePassword},
    {"container_passphrase", &Secrets::containerPassphrase},
    {"install_failure_message", &Secrets::installFailureMessage},
    {"digest_failure_message", &Secrets::digestFailureMessage},
}};

constexpr size_t kBuiltinPassphraseLength = 8;

bool IsPrintableAscii(char c) { return c >= 0x20 && c <= 0x7e; }

bool HasControlCharacter(std::string_view s)
{
    // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative and
    // count as control characters. They are accepted here, as are tabs.
    for (const char c : s)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
            return true;
    return false;
}

[[noreturn]] void Fail(const std::string& where, const std::string& problem)
{
    throw SecretsError(where + ": " + problem);
}

}  // namespace

Secrets ParseSecrets(std::string_view text, const std::string& origin)
{
    Secrets secrets;
    std::array<bool, kKeys.size()> seen{};
    size_t lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // A last line without a newline leaves end at npos; emptying the text then ends the loop.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        const std::string where = origin + ":" + std::to_string(lineNumber);

        const std::string_view line = util::Trim(raw);
        if (line.empty() || line.front() == '#')
            continue;
        // The first equals sign splits the line, so a value may hold more of them:
        // "archive_password = a=b" gives "a=b".
        const auto equals = line.find('=');
        if (equals == std::string_view::npos)
            Fail(where, "expected \"key = value\"");
        const std::string_view name = util::Trim(line.substr(0, equals));
        const std::string_view value = util::Trim(line.substr(equals + 1));

        size_t index = 0;
        // Ends at kKeys.size() when no name matches, which the next test reports as an unknown
        // key.
        while (index < kKeys.size() && kKeys[index].name != name)
            ++index;
        if (index == kKeys.size())
            Fail(where, "unknown key \"" + std::string(name) + "\"");
        if (seen[index])
            Fail(where, "key \"" + std::string(name) + "\" is given twice");
        if (value.empty())
            Fail(where, "key \"" + std::string(name) + "\" has an empty value");
        if (HasControlCharacter(value))
            Fail(where, "key \"" + std::string(name) + "\" holds a control character");
        seen[index] = true;
        secrets.*kKeys[index].field = std::string(value);
    }

    // Reports the first missing key in table order, against the file as a whole since no line is
    // to blame.
    for (size_t i = 0; i < kKeys.size(); ++i)
        if (!seen[i])
            Fail(origin, "missing key \"" + std::string(kKeys[i].name) + "\"");

    const std::string& builtin = secrets.builtinPassphrase;
    bool printable = true;
    for (const char c : builtin)
        printable = printable && IsPrintableAscii(c);
    // The length counts bytes, so a letter encoded in two bytes counts twice. The message gives
    // the length but not the value.
    if (builtin.size() != kBuiltinPassphraseLength || !printable)
        Fail(origin, "builtin_passphrase must be exactly 8 printable ASCII characters (it has " +
                         std::to_string(builtin.size()) + (printable ? "" : ", not all printable ASCII") + ")");
    return secrets;
}

Secrets ReadSecrets(const std::filesystem::path& file)
{
    std::error_code error;
    // Refuses an existing path of another kind, such as a directory. A path that does not exist
    // passes on to the open below, which reports it.
    if (std::filesystem::exists(file, error) && !std::filesystem::is_regular_file(file, error))
        throw SecretsError(file.string() + ": the secrets file is not a regular file");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw SecretsError(file.string() + ": cannot open the secrets file");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw SecretsError(file.string() + ": cannot read the secrets file");
    // An empty file arrives as empty text and is refused for its first missing key.
    return ParseSecrets(text.str(), file.string());
}
