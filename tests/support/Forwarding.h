/*
 * Wraps the file system, registry, shell and system services, one class for each, handing a call
 * with its arguments to the wrapped object and its result back unchanged. A test derives from a
 * wrapper, overrides a method and puts its object's address into the world's services before the
 * code under test uses them. An override affects only calls that come in through the wrapper: what
 * the wrapped object calls on itself does not pass through here.
 */
#pragma once

#include "platform/sys/Services.h"

#include <istream>
#include <ostream>

// Services that pass every call on to the real ones; a test overrides the
// one call whose fault it injects (a full disk, a refused registry value,
// COM already initialised), which the real services cannot produce on demand.

class ForwardingFileSystem : public sys::FileSystem {
public:
    // Keeps a reference and takes no ownership, so the real file system must outlive the wrapper.
    // The same holds for the other three classes.
    explicit ForwardingFileSystem(sys::FileSystem& real) : real_(real) {}
    bool MakeDir(const std::string& path) override { return real_.MakeDir(path); }
    bool MakePrivateDir(const std::string& path) override { return real_.MakePrivateDir(path); }
    bool RemoveDir(const std::string& path) override { return real_.RemoveDir(path); }
    uint32_t GetAttributes(const std::string& path) override { return real_.GetAttributes(path); }
    bool SetAttributes(const std::string& path, uint32_t attributes) override
    {
        return real_.SetAttributes(path, attributes);
    }
    bool Delete(const std::string& path) override { return real_.Delete(path); }
    bool Move(const std::string& from, const std::string& to) override { return real_.Move(from, to); }
    bool Copy(const std::string& from, const std::string& to) override { return real_.Copy(from, to); }
    bool InUse(const std::string& path) override { return real_.InUse(path); }
    bool DeleteAtRestart(const std::string& path) override { return real_.DeleteAtRestart(path); }
    // Separate from DeleteAtRestart: a test that overrides that one to record paths without
    // passing them on has to answer for this one as well.
    bool CancelDeleteAtRestart(const std::vector<std::string>& paths) override
    {
        return real_.CancelDeleteAtRestart(paths);
    }
    // Tells the real file system's last error. An override that fails by itself, without calling
    // the real one, leaves this unchanged, so a test that cares about the error has to override it
    // too.
    sys::FileError LastError() override { return real_.LastError(); }
    std::vector<sys::FoundFile> List(const std::string& pattern) override { return real_.List(pattern); }
    std::unique_ptr<std::istream> OpenRead(const std::string& path) override { return real_.OpenRead(path); }
    // An override can act first and then call this version to get the real stream, as the
    // second-setup test does when the install opens its first product file. The caller owns the
    // stream.
    std::unique_ptr<std::ostream> OpenWrite(const std::string& path) override { return real_.OpenWrite(path); }
    // Goes to the real call as a whole, so a fault injected into OpenWrite or Move of the wrapper
    // does not touch it.
    bool ReplaceAtomically(const std::string& path, const std::string& bytes) override
    {
        return real_.ReplaceAtomically(path, bytes);
    }
    bool AppendDurably(const std::string& path, const std::string& bytes) override
    {
        return real_.AppendDurably(path, bytes);
    }

private:
    sys::FileSystem& real_;
};

class ForwardingRegistry : public sys::Registry {
public:
    explicit ForwardingRegistry(sys::Registry& real) : real_(real) {}
    bool OpenKey(sys::RootKey root, const std::string& path, bool create, sys::RegAccess access) override
    {
        return real_.OpenKey(root, path, create, access);
    }
    // Strings, numbers and ready-made values are written through three separate methods. A test
    // that refuses a value must override the one its code uses, since none of them leads to
    // another here.
    bool WriteString(sys::RootKey root, const std::string& path, const std::string& name,
                     const std::string& value) override
    {
        return real_.WriteString(root, path, name, value);
    }
    bool WriteDword(sys::RootKey root, const std::string& path, const std::string& name, uint32_t value) override
    {
        return real_.WriteDword(root, path, name, value);
    }
    // An empty result is passed on as it is, so the caller sees a missing value just as it would
    // without the wrapper.
    std::optional<sys::RegValue> ReadValue(sys::RootKey root, const std::string& path,
                                           const std::string& name) override
    {
        return real_.ReadValue(root, path, name);
    }
    bool WriteValue(sys::RootKey root, const std::string& path, const std::string& name,
                    const sys::RegValue& value) override
    {
        return real_.WriteValue(root, path, name, value);
    }
    bool DeleteValue(sys::RootKey root, const std::string& path, const std::string& name) override
    {
        return real_.DeleteValue(root, path, name);
    }
    std::vector<sys::NamedRegValue> Values(sys::RootKey root, const std::string& path) override
    {
        return real_.Values(root, path);
    }
    std::vector<std::string> SubkeyNames(sys::RootKey root, const std::string& path) override
    {
        return real_.SubkeyNames(root, path);
    }
    bool DeleteKey(sys::RootKey root, const std::string& path) override { return real_.DeleteKey(root, path); }

private:
    sys::Registry& real_;
};

class ForwardingShell : public sys::Shell {
public:
    explicit ForwardingShell(sys::Shell& real) : real_(real) {}
    // No count is kept here. If an override reports a result without calling the real shell,
    // CoUninitialize still reaches it, so the two may have to be overridden together to stay
    // balanced.
    sys::ComInit CoInitialize() override { return real_.CoInitialize(); }
    void CoUninitialize() override { real_.CoUninitialize(); }
    // The link comes back unwrapped and its calls go straight to the real object; a fault in the
    // link itself needs a link class of the test's own, returned from here.
    std::unique_ptr<sys::ShellLink> CreateShellLink() override { return real_.CreateShellLink(); }
    bool OpenWebPage(const std::string& address) override { return real_.OpenWebPage(address); }
    bool StartScript(const std::string& script, const std::string& workingFolder) override
    {
        return real_.StartScript(script, workingFolder);
    }
    std::optional<std::string> PathForScript(const std::string& path) override { return real_.PathForScript(path); }

private:
    sys::Shell& real_;
};

class ForwardingSystem : public sys::System {
public:
    explicit ForwardingSystem(sys::System& real) : real_(real) {}
    std::vector<std::string> Arguments() override { return real_.Arguments(); }
    std::string TempPath() override { return real_.TempPath(); }
    std::optional<std::string> WindowsDirectory() override { return real_.WindowsDirectory(); }
    std::optional<std::string> SystemDirectory() override { return real_.SystemDirectory(); }
    // The wizard test overrides this one to return no folder; the number is passed on unchecked.
    std::optional<std::string> SpecialFolder(int csidl) override { return real_.SpecialFolder(csidl); }
    bool RunsElevated() override { return real_.RunsElevated(); }
    bool SetCurrentFolder(const std::string& path) override { return real_.SetCurrentFolder(path); }
    // The lock comes from the wrapped system, so a wrapper and its real system compete for the
    // same one. It belongs to the caller, who lets go by destroying it.
    std::unique_ptr<sys::SetupLock> LockSetup() override { return real_.LockSetup(); }
    void CatchEndRequests(bool catching) override { real_.CatchEndRequests(catching); }
    sys::EndRequest TakeEndRequest() override { return real_.TakeEndRequest(); }

private:
    sys::System& real_;
};
