/*
 * Makes and removes the folders that hold the program's passing files. Whether the program runs
 * elevated decides both the parent and the call that makes the folder: the Windows temp folder
 * with MakePrivateDir, or the user's temp folder with MakeDir. Both share one loop that tries
 * random names and gives a path ending in a backslash, or an empty string. Removal relies on that
 * backslash, since it appends file names straight to the folder.
 */
#include "install/PrivateFolder.h"

#include "container/ContainerFormat.h"
#include "platform/vcl/SysUtils.h"
#include "platform/vcl/ZipBuilder.h"

#include <random>

namespace {

// Makes a new folder "orlinst-<random number>" in parent (which ends in a
// backslash) with make, which fails where the name is taken: a folder or
// link found there is never used.
template <typename Make>
std::string NewFolderIn(const std::string& parent, Make make)
{
    std::random_device random;
    // A try is used up whatever made it fail, so a parent that can't be written to ends in an
    // empty string, not an endless loop.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string folder = parent + "orlinst-" + std::to_string(random()) + "\\";
        if (make(ExtractFileDir(folder)))
            return folder;
    }
    return {};
}

std::string WindowsTemp(sys::System& system)
{
    const auto windows = system.WindowsDirectory();
    return windows ? *windows + "\\Temp\\" : std::string();
}

}  // namespace

std::string NewPrivateFolder(sys::Services& services)
{
    const std::string temp = WindowsTemp(*services.system);
    if (temp.empty())
        return {};
    return NewFolderIn(temp, [&services](const std::string& path) { return services.files->MakePrivateDir(path); });
}

std::string WorkFoldersParent(sys::Services& services)
{
    return services.system->RunsElevated() ? WindowsTemp(*services.system) : services.system->TempPath();
}

std::string NewWorkFolder(sys::Services& services)
{
    if (services.system->RunsElevated())
        return NewPrivateFolder(services);
    const std::string temp = services.system->TempPath();
    if (temp.empty())
        return {};
    return NewFolderIn(temp, [&services](const std::string& path) { return services.files->MakeDir(path); });
}

void RemoveWorkFolder(sys::FileSystem& files, const std::string& folder)
{
    std::vector<std::string> names = {TZipBuilder::kTemporaryName};
    for (const std::string_view name : kContainerBaseNames)
        names.push_back(std::string(name) + ".cry");
    for (const std::string& name : names) {
        // Windows refuses to delete a read-only file, so the attributes are cleared first.
        files.SetAttributes(folder + name, 0);
        files.Delete(folder + name);
    }
    files.RemoveDir(folder);
}
