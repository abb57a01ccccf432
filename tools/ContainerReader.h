#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// What a well-formed payload container holds, besides its content.
struct ContainerContent {
    int kind = 0;
    std::string targetName;
    std::string storedDigest;    // as the container holds it
    std::uint64_t contentSize = 0;
    std::string contentMd5;      // computed, upper-case hex
};

// A container that does not decipher, does not parse or fails its digest.
class ContainerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Deciphers a container fed piece by piece and checks it: key check and MAC
// of the enciphering, a complete header with a plain target name and a
// 32-digit digest, and the MD5 of the content against that digest (letters
// compared without regard to case). Holds no more than the header in memory.
class ContainerReader {
public:
    explicit ContainerReader(std::string_view passphrase);
    ~ContainerReader();
    ContainerReader(const ContainerReader&) = delete;
    ContainerReader& operator=(const ContainerReader&) = delete;

    // Throws ContainerError when the bytes cannot be the container's.
    void Put(const void* data, std::size_t size);
    // Ends the input and returns the checked content; throws ContainerError.
    ContainerContent Finish();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Checks a container file (see ContainerReader); throws ContainerError.
ContainerContent CheckContainerFile(const std::filesystem::path& file, std::string_view passphrase);
