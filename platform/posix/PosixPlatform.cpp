#include "platform/posix/PosixPlatform.h"

#include "platform/util/AsciiCase.h"

#include <algorithm>

namespace sys::posix {

namespace fs = std::filesystem;

namespace {

constexpr char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
constexpr char kPendingRenames[] = "PendingFileRenameOperations";

// The pending renames without the deletions of the paths (compared as Windows
// compares names), and whether there were any.
std::pair<std::string, bool> WithoutDeletionsOf(const std::string& pending, const std::vector<std::string>& paths)
{
    std::vector<std::string> strings;
    for (size_t start = 0; start < pending.size();) {
        const size_t end = std::min(pending.find('\0', start), pending.size());
        strings.push_back(pending.substr(start, end - start));
        start = end + 1;
    }
    std::string kept;
    bool cancelled = false;
    // The strings go in pairs of old and new name; a last one without a partner is dropped.
    for (size_t i = 0; i + 1 < strings.size(); i += 2) {
        const std::string& from = strings[i];
        // Only an empty new name means a deletion, so a real rename of the same file is kept.
        const bool named = strings[i + 1].empty() && from.starts_with("\\??\\") &&
                           std::any_of(paths.begin(), paths.end(), [&from](const std::string& path) {
                               return util::EqualsIgnoringCase(std::string_view(from).substr(4), path);
                           });
        if (named)
            cancelled = true;
        else
            kept += from + '\0' + strings[i + 1] + '\0';
    }
    return {kept, cancelled};
}

}  // namespace

PosixPlatform::PosixPlatform(fs::path root, std::vector<std::string> arguments, fs::path tempFolder,
                             fs::path interpreter, std::string userName)
    : drives_(std::move(root)),
      files_(drives_),
      system_(drives_, std::move(arguments), std::move(tempFolder), std::move(userName)),
      libraries_(drives_),
      registry_(files_, drives_.ToWindows(drives_.Root() / "system.reg")),
      shell_(drives_, files_, std::move(interpreter)),
      diagnostics_(files_)
{
    // Where Windows keeps the files to delete at its next start: pairs of a
    // path and an empty new name.
    files_.KeepRestartDeletes(
        [this](const std::string& path) {
            if (!registry_.OpenKey(RootKey::LocalMachine, kSessionManager, true, RegAccess::AllAccess))
                return false;
            // An absent value starts as an empty list; an existing one is added to, so earlier
            // deletions stay noted.
            RegValue pending = registry_.ReadValue(RootKey::LocalMachine, kSessionManager, kPendingRenames)
                                   .value_or(RegValue{kRegMultiSz, ""});
            // The first NUL ends the path, the second is the whole of the empty new name. They are
            // added as characters because a "\0" literal would add nothing.
            pending.data += "\\??\\" + path + '\0' + '\0';
            return registry_.WriteValue(RootKey::LocalMachine, kSessionManager, kPendingRenames, pending);
        },
        [this](const std::vector<std::string>& paths) {
            const auto pending = registry_.ReadValue(RootKey::LocalMachine, kSessionManager, kPendingRenames);
            if (!pending)
                return true;
            const auto [kept, cancelled] = WithoutDeletionsOf(pending->data, paths);
            if (!cancelled)
                return true;
            // When the last pair goes, the value goes with it.
            return kept.empty() ? registry_.DeleteValue(RootKey::LocalMachine, kSessionManager, kPendingRenames)
                                : registry_.WriteValue(RootKey::LocalMachine, kSessionManager, kPendingRenames,
                                                       {kRegMultiSz, kept});
        });
    std::error_code ec;
    for (const fs::path& folder : {fs::path(PosixSystem::kSystemFolder), fs::path("windows/Temp"),
                                   fs::path(system_.ProgramsFolder()), fs::path("Program Files")})
        fs::create_directories(drives_.DriveC() / folder, ec);
}

std::string ProgramPath(const DriveMap& drives)
{
    std::error_code ec;
    // The kernel's link names the running program whatever argv[0] says.
    return drives.ToWindows(fs::read_symlink("/proc/self/exe", ec));
}

}  // namespace sys::posix
