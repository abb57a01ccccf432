// The product's filter plug-ins as COM servers, the project file type, and
// the product's entry in the list of installed programs.
#include "install/Registration.h"

#include "platform/vcl/Registry.h"

namespace {

constexpr char kProductFileType[] = "Orlisto.Project";
// Where the uninstall entry keeps what ".orl" named before the install.
constexpr char kFileTypeBeforeValue[] = "ProjectFileTypeBefore";

// Type and text must both match exactly: the same text stored as an expandable string counts as
// another program's.
bool NamesTheProduct(const std::optional<sys::RegValue>& fileType)
{
    return fileType && fileType->type == sys::kRegSz && fileType->data == kProductFileType;
}

}  // namespace

const char* const kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orlisto";

std::vector<std::string> PluginPaths(const std::string& destination)
{
    return {destination + "\\plugin\\orlfilter2.ax", destination + "\\plugin\\wavdest.ax"};
}

bool CallSelfRegistration(sys::Libraries& libraries, const std::string& path, bool Register)
{
    auto library = libraries.Load(path);
    if (!library)
        return false;
    const char* entryPoint = Register ? "DllRegisterServer" : "DllUnregisterServer";
    // The result tells only whether the library loaded; a plug-in without the entry point still
    // gives true.
    if (auto entry = reinterpret_cast<sys::SelfRegistrationFunction>(library->Entry(entryPoint)))
        entry();
    return true;
}

// For the destination "C:\Orlisto" the command is "C:\Orlisto\orlisto.exe" "%1", in which the
// shell puts the opened file for %1; the icon's ",0" picks the program's first icon.
std::vector<std::pair<std::string, std::string>> ProjectFileType(const std::string& destination)
{
    const std::string program = destination + "\\orlisto.exe";
    // The program's path is quoted too, so that a folder with blanks can't
    // make the shell start a shorter path's program instead.
    return {{".orl", kProductFileType},
            {kProductFileType, "Orlisto Project"},
            {"Orlisto.Project\\shell", "open"},
            {"Orlisto.Project\\shell\\open", "open"},
            {"Orlisto.Project\\shell\\open\\command", "\"" + program + "\" \"%1\""},
            {"Orlisto.Project\\DefaultIcon", program + ",0"}};
}

void WriteProjectFileType(sys::Registry& registry, const std::string& destination)
{
    TRegistry keys(registry);
    keys.RootKey = sys::RootKey::ClassesRoot;
    for (const auto& [key, value] : ProjectFileType(destination)) {
        // The leading backslash makes the path count from the root key, not from a key opened
        // earlier; the empty value name below is the key's default value.
        keys.OpenKey("\\" + key, true);
        keys.WriteString("", value);
        keys.CloseKey();
    }
}

// Has to be asked before WriteProjectFileType runs, after which ".orl" names the product. If it
// does so already, from an earlier install, the answer is the value kept in the uninstall entry,
// or nothing if none was kept.
std::optional<sys::RegValue> FileTypeBefore(sys::Registry& registry)
{
    const auto now = registry.ReadValue(sys::RootKey::ClassesRoot, ".orl", "");
    if (!NamesTheProduct(now))
        return now;
    return registry.ReadValue(sys::RootKey::LocalMachine, kUninstallKey, kFileTypeBeforeValue);
}

void RemoveProjectFileType(sys::Registry& registry)
{
    const auto root = sys::RootKey::ClassesRoot;
    if (NamesTheProduct(registry.ReadValue(root, ".orl", ""))) {
        // Reads the uninstall entry, so that must still be there when this runs. A kept value goes
        // back with its type. Without one, the ".orl" key goes only if the default value is all it
        // holds; if another program added, say, a "Content Type" value or a subkey, just the
        // default value is removed.
        if (const auto before = registry.ReadValue(sys::RootKey::LocalMachine, kUninstallKey, kFileTypeBeforeValue))
            registry.WriteValue(root, ".orl", "", *before);
        else if (registry.Values(root, ".orl").size() == 1 && registry.SubkeyNames(root, ".orl").empty())
            registry.DeleteKey(root, ".orl");
        else
            registry.DeleteValue(root, ".orl", "");
    }
    // Outside the condition above: the product's own type goes even when ".orl" now names another
    // program's.
    registry.DeleteKey(root, kProductFileType);
}

void WriteUninstallEntry(sys::Registry& registry, const std::string& destination, uint32_t estimatedSizeKb,
                         const std::optional<sys::RegValue>& fileTypeBefore)
{
    TRegistry entry(registry);
    entry.RootKey = sys::RootKey::LocalMachine;
    const std::string folder = destination + "\\";
    entry.OpenKey(kUninstallKey, true);
    entry.WriteString("DisplayName", "Orlisto");
    entry.WriteString("DisplayVersion", ORLISTO_VERSION);
    entry.WriteString("DisplayIcon", folder + "orlisto.exe,0");
    entry.WriteString("InstallLocation", folder);
    // Quoted, so that a folder with blanks can't start a shorter path's program.
    entry.WriteString("UninstallString", "\"" + folder + "setup.exe\" /u");
    // These two values make Windows offer no Change or Repair for the product, only the uninstall.
    entry.WriteInteger("NoModify", 1);
    entry.WriteInteger("NoRepair", 1);
    entry.WriteInteger("EstimatedSize", estimatedSizeKb);
    // Written through the registry itself because the value must keep the type it was found with,
    // where WriteString would set its own. That call reports failure by its result, so the error
    // is raised here to match the other writes.
    if (fileTypeBefore &&
        !registry.WriteValue(sys::RootKey::LocalMachine, kUninstallKey, kFileTypeBeforeValue, *fileTypeBefore))
        throw ERegistryException(std::string("Failed to set data for '") + kFileTypeBeforeValue + "'");
}
