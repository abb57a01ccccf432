#include "support/TestWorld.h"

#include "platform/win32/WinPlatform.h"
#include "support/Distribution.h"

#include <windows.h>

#include <random>
#include <set>

namespace fs = std::filesystem;

struct TestWorld::Platform : sys::win32::WinPlatform {
    using WinPlatform::WinPlatform;
};

namespace {

// The entries of the folders where tests make their own: what is not there
// when a world begins is removed when it ends.
const char* const kTestPlaces[] = {"C:\\", "C:\\Program Files"};

std::set<fs::path> Entries()
{
    std::set<fs::path> entries;
    std::error_code ec;
    for (const char* place : kTestPlaces)
        for (fs::directory_iterator it(place, ec), end; !ec && it != end; it.increment(ec))
            entries.insert(it->path());
    return entries;
}

std::set<fs::path> existing;

}  // namespace

namespace {

// What the program and the tests may leave on the system: the folders and
// files a test names, the install's places and its registry keys.
void RemoveTree(const fs::path& path)
{
    std::error_code ec;
    for (fs::recursive_directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        SetFileAttributesA(it->path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
    fs::remove_all(path, ec);
}

void ClearSystem(sys::Services& services)
{
    for (const char* folder : {"C:\\dist", "C:\\App", "C:\\Work", "C:\\work", "C:\\Program Files\\Orlisto",
                               "C:\\Program Files\\Orlisto Video"})
        RemoveTree(folder);
    for (const char* file : {"C:\\setup.exe", "C:\\orlinst.ilb", "C:\\UnzDll.dll"})
        RemoveTree(file);
    RemoveTree(services.system->TempPath() + "orlinst");
    if (const auto programs = services.system->SpecialFolder(sys::kCsidlPrograms))
        RemoveTree(*programs + "\\Orlisto");
    for (const char* key : {".orl", "Orlisto.Project", "CLSID\\{6F726C69-7374-6F00-0000-000000000002}",
                            "CLSID\\{6F726C69-7374-6F00-0000-0000000000D5}"})
        RegDeleteTreeA(HKEY_CLASSES_ROOT, key);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orlisto");
}

}  // namespace

TestWorld::TestWorld(std::vector<std::string> arguments)
{
    platform_ = std::make_unique<Platform>(std::move(arguments));
    ClearSystem(services());
    existing = Entries();
    root = fs::path(services().system->TempPath()) / ("orlisto-test-" + std::to_string(std::random_device()()));
    fs::create_directories(root);
    fs::create_directories("C:\\dist");
}

TestWorld::~TestWorld()
{
    application_.reset();
    ClearSystem(services());
    for (const fs::path& entry : Entries())
        if (!existing.count(entry))
            RemoveTree(entry);
    RemoveTree(root);
}

void TestWorld::Restart(std::vector<std::string> arguments)
{
    application_.reset();
    restarted_.push_back(std::move(platform_));
    platform_ = std::make_unique<Platform>(std::move(arguments));
    view.messages.clear();
    view.gaugePositions.clear();
}

sys::Services& TestWorld::services()
{
    return platform_->services();
}

fs::path TestWorld::Host(const std::string& windowsPath) const
{
    // As the stand-in names it: without a trailing backslash.
    std::string path = windowsPath;
    while (path.size() > 3 && path.back() == '\\')
        path.pop_back();
    return fs::path(path);
}

std::vector<fs::path> TestWorld::FilesNamedLike(const std::string& part) const
{
    std::vector<fs::path> found;
    const auto look = [&found, &part](const auto& entries) {
        for (const auto& entry : entries)
            if (entry.path().filename().string().find(part) != std::string::npos)
                found.push_back(entry.path());
    };
    std::error_code ec;
    look(fs::directory_iterator("C:\\", ec));
    look(fs::directory_iterator(fs::current_path(), ec));
    std::vector<std::string> trees = {"C:\\dist", "C:\\work", "C:\\App", "C:\\Program Files",
                                      platform_->services().system->TempPath()};
    if (const auto programs = platform_->services().system->SpecialFolder(sys::kCsidlPrograms))
        trees.push_back(*programs);
    for (const std::string& tree : trees)
        if (fs::is_directory(tree, ec))
            look(fs::recursive_directory_iterator(tree, ec));
    return found;
}

void TestWorld::PutDistribution(const std::string& archiveBytes) const
{
    WriteFile("C:\\dist\\orlinst.ilb", archiveBytes);
    for (const char* name : {"UnzDll.dll", "setup.exe"})
        CopyFileA(BuiltDistributionFile(name).c_str(), (std::string("C:\\dist\\") + name).c_str(), FALSE);
}
