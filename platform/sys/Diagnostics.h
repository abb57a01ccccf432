#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace sys {

// A property of the DirectX diagnostics provider's "DxDiag_SystemInfo"
// container as its variant holds it.
struct DxProperty {
    enum class Type { UInt32, String, Other } type = Type::Other;
    uint32_t number = 0;                // UInt32
    std::optional<std::u16string> text;  // String; nothing for a null string
};

// The provider's system information, opened and initialised; released when
// destroyed.
class DxSystemInfo {
public:
    virtual ~DxSystemInfo() = default;
    // Nothing when the provider does not deliver the property.
    virtual std::optional<DxProperty> Property(const std::string& name) = 0;
};

// What the program reads about installed system components.
class Diagnostics {
public:
    virtual ~Diagnostics() = default;
    // Creates and initialises the diagnostics provider and opens its system
    // information; null when there is no provider or a step fails. COM must
    // be initialised by the caller.
    virtual std::unique_ptr<DxSystemInfo> OpenDxSystemInfo() = 0;

    enum class VersionRead { Ok, NoVersion, OutOfMemory };
    // The fixed file version of a file's version resource: the upper 32 bits
    // dwFileVersionMS, the lower dwFileVersionLS.
    virtual VersionRead FileVersion(const std::string& path, uint64_t& version) = 0;
};

}  // namespace sys
