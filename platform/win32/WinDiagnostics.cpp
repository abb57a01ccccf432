/*
 * Reads system properties from the DirectX diagnostics over COM and version numbers from files.
 * OpenDxSystemInfo goes from provider to root to the system information container and gives all
 * three to one object, which reads single properties until it is destroyed. COM must be
 * initialised on the calling thread before that. FileVersion is independent of it and works
 * through function pointers that are loaded once.
 */
#include "platform/win32/WinDiagnostics.h"

#include "platform/util/WideText.h"

#include <windows.h>
#include <dxdiag.h>
#include <oleauto.h>

#include <new>
#include <string>
#include <vector>

namespace sys::win32 {

namespace {

const CLSID kDxDiagProvider = {0xA65B8071, 0x3BFE, 0x4213, {0x9A, 0x5B, 0x49, 0x1D, 0xA4, 0x46, 0x1C, 0xA7}};
const IID kIDxDiagProvider = {0x9C6B4CB0, 0x23F8, 0x49CC, {0xA3, 0xED, 0x45, 0xA5, 0x50, 0x00, 0xA6, 0xD2}};
constexpr DWORD kDxDiagHeaderVersion = 111;

// Takes over one reference to each interface without adding its own, so the caller must not
// release them after handing them in. They are released from the innermost container outwards.
class WinDxSystemInfo : public DxSystemInfo {
public:
    WinDxSystemInfo(IDxDiagProvider* provider, IDxDiagContainer* root, IDxDiagContainer* info)
        : provider_(provider), root_(root), info_(info)
    {
    }
    ~WinDxSystemInfo() override
    {
        info_->Release();
        root_->Release();
        provider_->Release();
    }

    std::optional<DxProperty> Property(const std::string& name) override
    {
        // Turns each char into one wide character, which suits names in plain ASCII.
        const std::wstring wide(name.begin(), name.end());
        VARIANT value;
        VariantInit(&value);
        if (FAILED(info_->GetProp(wide.c_str(), &value)))
            return std::nullopt;
        DxProperty property;
        // A value of another type still gives a property, with its type, number and text as
        // DxProperty starts them.
        if (value.vt == VT_UI4) {
            property.type = DxProperty::Type::UInt32;
            property.number = value.ulVal;
        } else if (value.vt == VT_BSTR) {
            property.type = DxProperty::Type::String;
            // A null BSTR stands for an empty string. SysStringLen gives the stored length, so the
            // text may contain null characters.
            if (value.bstrVal != nullptr)
                property.text = std::u16string(value.bstrVal, value.bstrVal + SysStringLen(value.bstrVal));
        }
        // Frees the string the variant owns, so the text has to be copied before this.
        VariantClear(&value);
        return property;
    }

private:
    IDxDiagProvider* provider_;
    IDxDiagContainer* root_;
    IDxDiagContainer* info_;
};

// The version functions, from the system folder's version.dll by full path:
// version.dll is no known system library, so importing it would let the
// loader take a copy from the program's folder before the program runs.
struct VersionFunctions {
    using SizeFunction = DWORD(WINAPI*)(LPCWSTR, LPDWORD);
    using InfoFunction = BOOL(WINAPI*)(LPCWSTR, DWORD, DWORD, LPVOID);
    using QueryFunction = BOOL(WINAPI*)(LPCVOID, LPCWSTR, LPVOID*, PUINT);
    SizeFunction size = nullptr;
    InfoFunction info = nullptr;
    QueryFunction query = nullptr;
};

const VersionFunctions& Version()
{
    // Initialised once, even with several threads calling. The library stays loaded because the
    // pointers into it are kept.
    static const VersionFunctions functions = [] {
        VersionFunctions found;
        wchar_t folder[MAX_PATH];
        const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
        // A result of MAX_PATH or more is the size needed, not a length written. Returning here
        // leaves the three pointers null, which FileVersion reports as NoVersion.
        if (length == 0 || length >= MAX_PATH)
            return found;
        const HMODULE library = LoadLibraryW((std::wstring(folder, length) + L"\\version.dll").c_str());
        if (library == nullptr)
            return found;
        const auto entry = [library](const char* name) {
            return reinterpret_cast<void*>(GetProcAddress(library, name));
        };
        found.size = reinterpret_cast<VersionFunctions::SizeFunction>(entry("GetFileVersionInfoSizeW"));
        found.info = reinterpret_cast<VersionFunctions::InfoFunction>(entry("GetFileVersionInfoW"));
        found.query = reinterpret_cast<VersionFunctions::QueryFunction>(entry("VerQueryValueW"));
        return found;
    }();
    return functions;
}

}  // namespace

std::unique_ptr<DxSystemInfo> WinDiagnostics::OpenDxSystemInfo()
{
    IDxDiagProvider* provider = nullptr;
    if (FAILED(CoCreateInstance(kDxDiagProvider, nullptr, CLSCTX_INPROC_SERVER, kIDxDiagProvider,
                                reinterpret_cast<void**>(&provider))))
        return nullptr;
    DXDIAG_INIT_PARAMS parameters{};
    parameters.dwSize = sizeof(parameters);
    parameters.dwDxDiagHeaderVersion = kDxDiagHeaderVersion;
    parameters.bAllowWHQLChecks = FALSE;
    parameters.pReserved = nullptr;
    IDxDiagContainer* root = nullptr;
    IDxDiagContainer* info = nullptr;
    // From here on each failure releases what was obtained so far; after the last step the new
    // object owns it all.
    if (FAILED(provider->Initialize(&parameters)) || FAILED(provider->GetRootContainer(&root))) {
        provider->Release();
        return nullptr;
    }
    if (FAILED(root->GetChildContainer(L"DxDiag_SystemInfo", &info))) {
        root->Release();
        provider->Release();
        return nullptr;
    }
    return std::make_unique<WinDxSystemInfo>(provider, root, info);
}

Diagnostics::VersionRead WinDiagnostics::FileVersion(const std::string& path, uint64_t& version)
{
    const VersionFunctions& functions = Version();
    const auto wide = util::ToWide(path);
    if (functions.size == nullptr || functions.info == nullptr || functions.query == nullptr || !wide)
        return VersionRead::NoVersion;
    DWORD handle = 0;
    // Zero covers a file without version data as well as one that cannot be read. The argument
    // version is written only on success.
    const DWORD size = functions.size(wide->c_str(), &handle);
    if (size == 0)
        return VersionRead::NoVersion;
    std::vector<char> block;
    try {
        // The size depends on the file, so a failed allocation becomes a result of its own instead
        // of an exception.
        block.resize(size);
    } catch (const std::bad_alloc&) {
        return VersionRead::OutOfMemory;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The path "\" asks for the fixed block at the root. fixed then points into block, not to a
    // copy.
    if (!functions.info(wide->c_str(), 0, size, block.data()) ||
        !functions.query(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) || fixed == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO))
        return VersionRead::NoVersion;
    version = (static_cast<uint64_t>(fixed->dwFileVersionMS) << 32) | fixed->dwFileVersionLS;
    return VersionRead::Ok;
}

}  // namespace sys::win32
