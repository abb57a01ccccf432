// The product's filter plug-ins as COM servers, the project file type, and
// the product's entry in the list of installed programs.
#include "install/Registration.h"
#include "shell/Unit1.h"

#include "platform/sys/System.h"
#include "platform/vcl/Registry.h"

#include <optional>
#include <vector>

namespace {

// The product's entry in the system's list of installed programs.
constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orlisto";

// The keys AssociateProjectFiles writes a default value to, parents first.
const char* const kProjectFileKeys[] = {".orl",
                                        "Orlisto.Project",
                                        "Orlisto.Project\\shell",
                                        "Orlisto.Project\\shell\\open",
                                        "Orlisto.Project\\shell\\open\\command",
                                        "Orlisto.Project\\DefaultIcon"};

}  // namespace

std::function<void()> ProjectFileAssociationRestorer(sys::Registry& registry)
{
    struct Before {
        std::string key;
        bool existed;
        std::optional<sys::RegValue> value;
    };
    std::vector<Before> before;
    for (const char* key : kProjectFileKeys) {
        const auto root = sys::RootKey::ClassesRoot;
        before.push_back(
            {key, registry.OpenKey(root, key, false, sys::RegAccess::Read), registry.ReadValue(root, key, "")});
    }
    return [&registry, before] {
        // Subkeys before their parents.
        for (auto key = before.rbegin(); key != before.rend(); ++key) {
            if (!key->existed)
                registry.DeleteKey(sys::RootKey::ClassesRoot, key->key);
            else if (key->value && key->value->type == sys::kRegSz)
                registry.WriteString(sys::RootKey::ClassesRoot, key->key, "", key->value->data);
        }
    };
}

void TForm1::RegisterPlugins(bool Register)
{
    const char* entryPoint = Register ? "DllRegisterServer" : "DllUnregisterServer";
    for (const char* plugin : {"orlfilter2.ax", "wavdest.ax"}) {
        auto library = Sys().libraries->Load(DPath->Text() + "\\plugin\\" + plugin);
        if (!library)
            return;  // a missing first plug-in ends it: the second is not tried
        if (auto entry = reinterpret_cast<sys::SelfRegistrationFunction>(library->Entry(entryPoint)))
            entry();
    }
}

void TForm1::AssociateProjectFiles(bool Associate)
{
    TRegistry registry(*Sys().registry);
    registry.RootKey = sys::RootKey::ClassesRoot;
    if (!Associate) {
        registry.DeleteKey(".orl");
        registry.DeleteKey("Orlisto.Project");
        return;
    }
    const std::string program = DPath->Text() + "\\orlisto.exe";
    registry.OpenKey(".orl", true);
    registry.WriteString("", "Orlisto.Project");
    registry.CloseKey();
    registry.OpenKey("Orlisto.Project", true);
    registry.WriteString("", "Orlisto Project");
    registry.OpenKey("shell", true);
    registry.WriteString("", "open");
    registry.OpenKey("open", true);
    registry.WriteString("", "open");
    registry.OpenKey("command", true);
    // The program's path is quoted too, so that a folder with blanks can't
    // make the shell start a shorter path's program instead.
    registry.WriteString("", "\"" + program + "\" \"%1\"");
    registry.CloseKey();
    registry.OpenKey("Orlisto.Project", true);
    registry.OpenKey("DefaultIcon", true);
    registry.WriteString("", program + ",0");
}

void TForm1::RegisterUninstall(bool Register, uint32_t estimatedSizeKb)
{
    TRegistry registry(*Sys().registry);
    registry.RootKey = sys::RootKey::LocalMachine;
    if (!Register) {
        registry.DeleteKey(kUninstallKey);
        return;
    }
    const std::string folder = DPath->Text() + "\\";
    registry.OpenKey(kUninstallKey, true);
    registry.WriteString("DisplayName", "Orlisto");
    registry.WriteString("DisplayVersion", ORLISTO_VERSION);
    registry.WriteString("DisplayIcon", folder + "orlisto.exe,0");
    registry.WriteString("InstallLocation", folder);
    // Quoted, so that a folder with blanks can't start a shorter path's program.
    registry.WriteString("UninstallString", "\"" + folder + "setup.exe\" /u");
    registry.WriteInteger("NoModify", 1);
    registry.WriteInteger("NoRepair", 1);
    registry.WriteInteger("EstimatedSize", estimatedSizeKb);
}
