/*
 * Gives tests a folder of their own and the means to fill it. SetUp creates it before each test
 * and TearDown deletes it with its content; Write and Read pass whole files as strings in between.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

// A test whose files live in a fresh temporary folder, removed afterwards.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device device;
        // create_directory returns false if the name is taken, and another number is then drawn.
        do
            dir = std::filesystem::temp_directory_path() / ("orlisto-test-" + std::to_string(device()));
        while (!std::filesystem::create_directory(dir));
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path Write(const std::string& name, std::string_view content) const
    {
        const std::filesystem::path path = dir / name;
        // The temporary stream closes at the end of the statement, so a child process sees the
        // whole file. Subfolders must already exist.
        std::ofstream(path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
        return path;
    }

    static std::string Read(const std::filesystem::path& path)
    {
        // A missing file reads as an empty string.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path dir;
};

// A complete settings file with the given built-in passphrase.
inline std::string SecretsText(std::string_view builtin = "Test#pw1", std::string_view archivePassword = "zip-pass",
                               std::string_view containerPassphrase = "container-pass")
{
    // Tests rely on these six lines and their default values.
    return "# test secrets\nbuiltin_passphrase = " + std::string(builtin) + "\narchive_password = " +
           std::string(archivePassword) + "\ncontainer_passphrase = " + std::string(containerPassphrase) +
           "\ninstall_failure_message = The installation failed.\n"
           "digest_failure_message = A product file failed its check.\n";
}
