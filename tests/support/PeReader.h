#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

// What the tests check of a built Windows file, read from its bytes (PE32 or
// PE32+) without loading it, so that a 32-bit file is checked where no
// 32-bit program runs.
namespace testpe {

constexpr uint16_t kMachineI386 = 0x014C;
constexpr uint16_t kMachineAmd64 = 0x8664;
constexpr uint16_t kSubsystemGui = 2;

struct PeFacts {
    uint16_t machine = 0;
    bool pe32Plus = false;
    bool dll = false;
    uint16_t subsystem = 0;
    std::set<std::string> imports;  // library names, lower case
    std::set<std::string> exports;  // entry point names
    std::string manifest;           // the RT_MANIFEST resource with ID 1, empty without one
    std::set<std::string> sections;  // section names, long ones from the string table
    // The .gnu_debuglink section: the name of the file holding the debug
    // information and that file's CRC-32; empty without one.
    std::string debugLinkFile;
    uint32_t debugLinkCrc = 0;
};

// Nullopt when the bytes are no PE image or a table in it lies outside the file.
std::optional<PeFacts> ReadPeFacts(const std::string& bytes);

}  // namespace testpe
