#pragma once

#include <memory>
#include <optional>
#include <string>

namespace sys {

// The result of initialising COM on the calling thread.
enum class ComInit { Ok, AlreadyInitialised, Failed };

// A shell link object (IShellLinkW with its IPersistFile).
class ShellLink {
public:
    virtual ~ShellLink() = default;
    virtual void SetPath(const std::string& path) = 0;
    virtual void SetDescription(const std::string& description) = 0;
    virtual void SetArguments(const std::string& arguments) = 0;
    virtual void SetIconLocation(const std::string& path, int index) = 0;
    virtual void SetWorkingDirectory(const std::string& folder) = 0;
    // Saves the link to a file named in UTF-16 (replacing it); false when the
    // link offers no file interface or the file cannot be written.
    virtual bool Save(const std::u16string& linkFile) = 0;
};

// The Windows shell and COM as the program uses them.
class Shell {
public:
    virtual ~Shell() = default;
    virtual ComInit CoInitialize() = 0;
    virtual void CoUninitialize() = 0;
    // Creates the shell's link object; null when it cannot be created.
    virtual std::unique_ptr<ShellLink> CreateShellLink() = 0;
    // Opens a web page in the user's browser (ShellExecuteW, "open").
    virtual bool OpenWebPage(const std::string& address) = 0;
    // Starts the system's command interpreter, "cmd.exe" of the system
    // folder, on a batch script, hidden and without the commands a user may
    // have set to run at each of its starts (/d), in workingFolder; does not
    // wait for it.
    virtual bool StartScript(const std::string& script, const std::string& workingFolder) = 0;
    // A path as the command interpreter reads it in a batch script: in the
    // interpreter's (OEM) code page, or by its short 8.3 name where that code
    // page cannot spell it; nothing where neither works.
    virtual std::optional<std::string> PathForScript(const std::string& path) = 0;
};

}  // namespace sys
