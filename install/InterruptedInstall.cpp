#include "install/InterruptedInstall.h"

#include "install/InstallJournal.h"
#include "install/JournalText.h"
#include "install/PrivateFolder.h"
#include "platform/vcl/SysUtils.h"

#include <istream>
#include <iterator>

namespace {

constexpr char kJournalName[] = "orlinst.journal";
// The registry's name of a program with administrator rights' journal.
constexpr char kJournalKey[] = "Software\\Orlisto Setup Journal";

std::optional<std::string> NamedJournal(sys::Registry& registry)
{
    const auto value = registry.ReadValue(sys::RootKey::LocalMachine, kJournalKey, "");
    if (!value || value->type != sys::kRegSz || value->data.empty())
        return std::nullopt;
    return value->data;
}

}  // namespace

std::optional<std::string> NewJournalFile(sys::Services& services)
{
    if (!services.system->RunsElevated())
        return services.system->TempPath() + kJournalName;
    const std::string folder = NewPrivateFolder(services);
    sys::Registry& registry = *services.registry;
    if (folder.empty() || !registry.OpenKey(sys::RootKey::LocalMachine, kJournalKey, true, sys::RegAccess::AllAccess) ||
        !registry.WriteString(sys::RootKey::LocalMachine, kJournalKey, "", folder + kJournalName)) {
        if (!folder.empty())
            services.files->RemoveDir(ExtractFileDir(folder));
        return std::nullopt;
    }
    return folder + kJournalName;
}

void RemoveJournalFile(sys::Services& services, const std::string& file)
{
    services.files->Delete(file);
    if (services.system->RunsElevated()) {
        services.files->RemoveDir(ExtractFileDir(file));
        services.registry->DeleteKey(sys::RootKey::LocalMachine, kJournalKey);
    }
}

bool TakeBackInterruptedInstall(sys::Services& services)
{
    // A program with administrator rights reads no journal that any program
    // of the user could have written.
    const auto file = services.system->RunsElevated() ? NamedJournal(*services.registry)
                                                      : std::optional(services.system->TempPath() + kJournalName);
    if (!file || !services.files->FileExists(*file))
        return false;
    std::string text;
    if (auto in = services.files->OpenRead(*file))
        text.assign(std::istreambuf_iterator<char>(*in), {});
    InstallJournal::TakeBack(services, ReadJournalText(text));
    RemoveJournalFile(services, *file);
    return true;
}
