#pragma once

#include "tools/DerivedSalt.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// Reports how many bytes of a product file have been handled so far.
using ProgressFunction = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Throws std::invalid_argument unless name is a plain file name that stays
// inside its target folder: not empty, not "." or "..", at most 255 bytes,
// without \ / : * ? " < > | or control characters. label names the name in
// the message.
void CheckTargetName(std::string_view name, std::string_view label = "the target name");

// Throws std::invalid_argument unless 0 <= kind <= 255.
void CheckTargetKind(long long kind);

// A target kind written in decimal; throws std::invalid_argument.
int ParseTargetKind(std::string_view text);

// MD5 of a file as 32 upper-case hex digits, read in a stream; sets size.
// Every byte read also goes to salt, when one is given.
std::string FileMd5Hex(const std::filesystem::path& file, std::uint64_t& size, SaltHash* salt = nullptr);

// Makes one payload container from a product file: its plain header (with
// the MD5 as 32 hex digits, see container/ContainerFormat.h), then the content,
// enciphered raw (not hex) with the legacy DES-EDE2/SHA-1 scheme with MAC
// under the container passphrase, with a salt derived from all of that, so
// the same product, name, kind and passphrase always give the same bytes.
// The product is streamed twice (digest, then enciphering), never held whole
// in memory. Throws std::runtime_error
// (std::invalid_argument for a bad kind or name); no partial container is left.
void MakeContainer(const std::filesystem::path& product, int kind, std::string_view targetName,
                   const std::filesystem::path& container, std::string_view passphrase,
                   const ProgressFunction& progress = {});
