#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// The build's secrets: the passphrase built into the setup program, the
// archive password, the container passphrase and the two hidden messages.
struct Secrets {
    std::string builtinPassphrase;
    std::string archivePassword;
    std::string containerPassphrase;
    std::string installFailureMessage;
    std::string digestFailureMessage;
};

// A settings file that cannot be used. The message names the file, the line
// where it applies and the problem, never a secret value.
class SecretsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses "key = value" lines ('#' starts a comment line). Every key must be
// given once, unknown keys are refused, values must not be empty, and the
// built-in passphrase must be exactly 8 printable ASCII characters.
Secrets ParseSecrets(std::string_view text, const std::string& origin);

// Reads and parses a settings file; throws SecretsError.
Secrets ReadSecrets(const std::filesystem::path& file);
