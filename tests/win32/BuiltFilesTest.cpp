// The built Windows files read as the loader would find them, without
// running them: the shipped 32-bit build (also where no 32-bit program runs)
// and this test's own build, PE32 or PE32+.
#include "support/PeReader.h"
#include "win32/Desktop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Build {
    const char* name;
    fs::path folder;   // the build folder: dist/ and product-files/
    uint16_t machine;
};

void PrintTo(const Build& build, std::ostream* out)
{
    *out << build.name << " build " << build.folder;
}

const uint16_t kOwnMachine = sizeof(void*) == 8 ? testpe::kMachineAmd64 : testpe::kMachineI386;

std::vector<Build> Builds()
{
    std::vector<Build> builds = {{"shipped", ORLISTO_SHIPPED_BUILD, testpe::kMachineI386}};
    if (fs::path(ORLISTO_OWN_BUILD) != fs::path(ORLISTO_SHIPPED_BUILD))
        builds.push_back({"own", ORLISTO_OWN_BUILD, kOwnMachine});
    return builds;
}

std::string Contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class BuiltFiles : public testing::TestWithParam<Build> {
protected:
    // The facts of a built file, checked to be a PE file of the build's machine.
    testpe::PeFacts Read(const fs::path& relative)
    {
        const fs::path path = GetParam().folder / relative;
        EXPECT_TRUE(fs::exists(path)) << path << " is missing: build the shipped Windows build first";
        const auto facts = testpe::ReadPeFacts(Contents(path));
        EXPECT_TRUE(facts) << path << " is no PE file";
        if (!facts)
            return {};
        EXPECT_EQ(facts->machine, GetParam().machine) << path;
        EXPECT_EQ(facts->pe32Plus, GetParam().machine == testpe::kMachineAmd64) << path;
        return *facts;
    }
};

TEST_P(BuiltFiles, SetupIsAWindowedProgramImportingOnlyKnownSystemLibraries)
{
    // The loader takes these from the system's known-library list, whatever
    // lies in the program's folder; every other library is loaded at run time.
    const std::set<std::string> known = {"kernel32.dll", "user32.dll",   "gdi32.dll", "advapi32.dll",
                                         "shell32.dll",  "ole32.dll",    "oleaut32.dll", "msvcrt.dll"};
    const testpe::PeFacts setup = Read("dist/setup.exe");
    EXPECT_FALSE(setup.dll);
    EXPECT_EQ(setup.subsystem, testpe::kSubsystemGui);
    ASSERT_FALSE(setup.imports.empty());
    for (const std::string& name : setup.imports)
        EXPECT_TRUE(known.count(name)) << name;
}

TEST_P(BuiltFiles, SetupCarriesItsManifestAskingForAdministratorRightsAndScalingItself)
{
    // Without it Windows would guess from the name "setup.exe" alone.
    const std::string manifest = Read("dist/setup.exe").manifest;
    EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos) << manifest;
    EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos) << manifest;
    // It scales itself to each monitor; the system must not stretch its pixels.
    EXPECT_NE(manifest.find(">PerMonitorV2, PerMonitor</dpiAwareness>"), std::string::npos) << manifest;
    EXPECT_NE(manifest.find(">true/pm</dpiAware>"), std::string::npos) << manifest;
    // The common controls it asks for are of its own architecture: a 64-bit
    // program given the 32-bit ones cannot load them and makes no controls.
    const std::string own = GetParam().machine == testpe::kMachineAmd64 ? "amd64" : "x86";
    const std::string attribute = "processorArchitecture=\"";
    for (size_t at = manifest.find(attribute); at != std::string::npos; at = manifest.find(attribute, at + 1)) {
        const size_t start = at + attribute.size();
        const std::string architecture = manifest.substr(start, manifest.find('"', start) - start);
        EXPECT_TRUE(architecture == "*" || architecture == own) << architecture << " in a build for " << own;
    }
}

// The form's pictures, as the system decodes them from the program's
// resources (stored compressed there), are the artwork's pixels.
TEST_P(BuiltFiles, SetupCarriesTheArtworkPixelForPixel)
{
    const std::vector<std::string> artwork = {ORLISTO_FORM_PICTURES};
    const std::string setup = (GetParam().folder / "dist/setup.exe").string();
    for (size_t i = 0; i < artwork.size(); ++i) {
        const Pixels expected = LoadPng(ORLISTO_ASSETS_DIR "/" + artwork[i]);
        ASSERT_GT(expected.width, 0) << artwork[i];
        const Pixels carried = LoadBitmapResource(setup, 100 + static_cast<int>(i));
        ASSERT_EQ(carried.width, expected.width) << artwork[i];
        ASSERT_EQ(carried.height, expected.height) << artwork[i];
        size_t differing = 0;
        for (int y = 0; y < expected.height; ++y)
            for (int x = 0; x < expected.width; ++x)
                if (carried.At(x, y) != expected.At(x, y) && differing++ == 0)
                    ADD_FAILURE() << artwork[i] << " at " << x << "," << y << ": " << std::hex << carried.At(x, y)
                                  << " where the artwork has " << expected.At(x, y) << std::dec;
        EXPECT_EQ(differing, 0u) << artwork[i];
    }
}

TEST_P(BuiltFiles, LibrariesExportWhatTheProgramLoads)
{
    const struct {
        const char* file;
        std::vector<std::string> entries;
    } libraries[] = {
        {"dist/UnzDll.dll", {"UnzGetApi"}},
        {"product-files/orlfilter2.ax", {"DllRegisterServer", "DllUnregisterServer", "DllGetClassObject"}},
        {"product-files/wavdest.ax", {"DllRegisterServer", "DllUnregisterServer", "DllGetClassObject"}},
    };
    for (const auto& library : libraries) {
        const testpe::PeFacts facts = Read(library.file);
        EXPECT_TRUE(facts.dll) << library.file;
        for (const std::string& entry : library.entries)
            EXPECT_TRUE(facts.exports.count(entry)) << library.file << " lacks " << entry;
    }
}

TEST_P(BuiltFiles, EveryProductProgramIsBuiltForTheMachine)
{
    for (const auto& entry : fs::directory_iterator(GetParam().folder / "product-files")) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".exe" || extension == ".dll" || extension == ".ax")
            Read(fs::relative(entry.path(), GetParam().folder));
    }
}

// The CRC-32 that a .gnu_debuglink section holds of its debug file.
uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= static_cast<uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

// What a user receives holds no symbols or debug information; each file names
// the file beside the build that keeps its debug information, checksum and all.
TEST_P(BuiltFiles, ShippedFilesAreStrippedAndNameTheirDebugInformation)
{
    std::vector<fs::path> shipped = {"dist/setup.exe", "dist/UnzDll.dll"};
    for (const auto& entry : fs::directory_iterator(GetParam().folder / "product-files")) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".exe" || extension == ".dll" || extension == ".ax")
            shipped.push_back(fs::relative(entry.path(), GetParam().folder));
    }
    for (const fs::path& file : shipped) {
        const testpe::PeFacts facts = Read(file);
        for (const std::string& section : facts.sections)
            EXPECT_NE(section.rfind(".debug", 0), 0u) << file << " holds " << section;
        const std::string debugName = file.filename().string() + ".debug";
        EXPECT_EQ(facts.debugLinkFile, debugName) << file;
        const std::string debug = Contents(GetParam().folder / "debug" / debugName);
        EXPECT_NE(debug.find(".debug_info"), std::string::npos) << debugName << " holds no debug information";
        EXPECT_EQ(facts.debugLinkCrc, Crc32(debug)) << debugName << " is not the one " << file << " names";
        // Crypto++'s DLL self-test, which would check a DLL we link it into as if it were Crypto++'s own.
        EXPECT_EQ(Contents(GetParam().folder / file).find("DLL integrity check"), std::string::npos) << file;
    }
    // What a user downloads: the program, its unzip library and the archive.
    uintmax_t download = 0;
    for (const char* file : {"dist/setup.exe", "dist/UnzDll.dll", "dist/orlinst.ilb"})
        download += fs::file_size(GetParam().folder / file);
    EXPECT_LT(download, 4'000'000u) << "unstripped, it took 26 MB; with the whole of Crypto++ and plain pictures, 7 MB";
}

INSTANTIATE_TEST_SUITE_P(Windows, BuiltFiles, testing::ValuesIn(Builds()),
                         [](const testing::TestParamInfo<Build>& param) { return std::string(param.param.name); });

}  // namespace
