// Two weaknesses of installers, closed: a setup program started from a
// downloads folder must not load a DLL that lies beside it in place of a
// system library (its import table is checked with the built files); an
// elevated program's self-removal script must lie where the same user
// without administrator rights cannot change it.
#include "platform/HostPlatform.h"
#include "platform/win32/WinFileSystem.h"
#include "platform/win32/WinShell.h"
#include "support/Distribution.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <optional>
#include <random>
#include <string>

namespace {

TEST(DllPlanting, LibrariesByNameNoLongerComeFromTheProgramFolder)
{
    char program[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string folder(program, length);
    folder.resize(folder.find_last_of('\\') + 1);
    const std::string planted = folder + "orlplant.dll";
    ASSERT_TRUE(CopyFileA(BuiltDistributionFile("UnzDll.dll").c_str(), planted.c_str(), FALSE));

    HMODULE before = LoadLibraryA("orlplant.dll");
    EXPECT_NE(before, nullptr) << "the program folder is searched by default";
    if (before != nullptr)
        FreeLibrary(before);

    const auto host = StartHostPlatform(0, nullptr);
    EXPECT_EQ(LoadLibraryA("orlplant.dll"), nullptr);
    EXPECT_NE(LoadLibraryA(planted.c_str()), nullptr) << "a full path still loads";
    DeleteFileA(planted.c_str());
}

TEST(ElevatedScriptFolder, IsNewAndOnlySystemAndAdministratorsMayChangeIt)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "orlisto-private-" + std::to_string(std::random_device()());
    sys::win32::WinFileSystem files;
    ASSERT_TRUE(files.MakePrivateDir(folder));
    EXPECT_FALSE(files.MakePrivateDir(folder)) << "an existing folder may have been made by anyone";

    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoA(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    &dacl, nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(GetSecurityDescriptorControl(descriptor, &control, &revision));
    if ((control & SE_DACL_PROTECTED) == 0) {
        // Wine keeps a folder's descriptor only where it can store it; it then
        // answers with one made from the host's permission bits.
        LocalFree(descriptor);
        RemoveDirectoryA(folder.c_str());
        GTEST_SKIP() << "this system does not keep the security descriptor of a folder";
    }

    BYTE system[SECURITY_MAX_SID_SIZE];
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof(system);
    ASSERT_TRUE(CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &size));
    size = sizeof(administrators);
    ASSERT_TRUE(CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
    ASSERT_NE(dacl, nullptr);
    EXPECT_EQ(dacl->AceCount, 2);
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        ACE_HEADER* ace = nullptr;
        ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
        ASSERT_EQ(ace->AceType, ACCESS_ALLOWED_ACE_TYPE);
        PSID sid = &reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
        char* name = nullptr;
        ConvertSidToStringSidA(sid, &name);
        EXPECT_TRUE(EqualSid(sid, system) || EqualSid(sid, administrators)) << "entry " << i << ": " << name;
        LocalFree(name);
    }
    LocalFree(descriptor);
    RemoveDirectoryA(folder.c_str());
}

// The self-removal script's paths in the interpreter's code page, which
// Windows' "Use Unicode UTF-8 for worldwide language support" makes 65001:
// every name is spelled there, and none is replaced by a look-alike anywhere.
TEST(ScriptPaths, AreSpelledInTheInterpretersCodePageOrNotAtAll)
{
    const struct {
        const wchar_t* path;
        unsigned codePage;
        std::optional<std::string> text;
    } cases[] = {
        {L"C:\\Program Files\\Orlisto\\", 65001, "C:\\Program Files\\Orlisto\\"},
        {L"C:\\\x041F\x0440\x043E\x0433\\", 65001, "C:\\\xD0\x9F\xD1\x80\xD0\xBE\xD0\xB3\\"},
        {L"C:\\\xD83D\xDE00\\", 65001, "C:\\\xF0\x9F\x98\x80\\"},
        {L"C:\\\xD83D\\", 65001, std::nullopt},  // half a character
        {L"C:\\Program Files\\Orlisto\\", 437, "C:\\Program Files\\Orlisto\\"},
        {L"C:\\Orl\x00E9\\", 850, "C:\\Orl\x82\\"},
        {L"C:\\\x041F\x0440\x043E\x0433\\", 437, std::nullopt},
        {L"C:\\Orl\x0101\\", 1252, std::nullopt},  // ā has no byte, and no "a" stands for it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(sys::win32::TextInCodePage(c.path, c.codePage), c.text);
    }
}

}  // namespace
