/*
 * Keeps the registry in one file, with no copy in memory between calls. An operation on a root and
 * path takes the mutex, loads the whole store, works on it and, if it changes something, saves it
 * before letting go. The overloads that take a full key name split off the root and pass the work
 * to these. The exported C functions at the end have no object to work on, so they reach the
 * registry through a process-wide pointer that the constructor sets and the destructor clears.
 */
#include "platform/posix/PosixRegistry.h"

#include "platform/util/AsciiCase.h"
#include "platform/posix/HostRegistry.h"
#include "platform/winformats/RegistryStore.h"

#include <array>

namespace sys::posix {

using winformats::RegistryStore;
using winformats::RegRoot;

namespace {

// The registry constructed last; null once that one is destroyed, even if an older one still
// lives.
PosixRegistry* current = nullptr;

RegRoot StoreRoot(RootKey root)
{
    switch (root) {
    case RootKey::ClassesRoot:
        return RegRoot::ClassesRoot;
    case RootKey::CurrentUser:
        return RegRoot::CurrentUser;
    case RootKey::LocalMachine:
        return RegRoot::LocalMachine;
    case RootKey::Users:
        return RegRoot::Users;
    }
    return RegRoot::CurrentUser;
}

// Splits "HKEY_CLASSES_ROOT\path" into its root and the path below it.
std::optional<std::pair<RootKey, std::string>> SplitFullKey(const std::string& fullKey)
{
    const std::pair<const char*, RootKey> roots[] = {{"HKEY_CLASSES_ROOT", RootKey::ClassesRoot},
                                                     {"HKEY_CURRENT_USER", RootKey::CurrentUser},
                                                     {"HKEY_LOCAL_MACHINE", RootKey::LocalMachine},
                                                     {"HKEY_USERS", RootKey::Users}};
    // A bare root name has no separator and gives an empty path. hkey_users\A\B gives Users and
    // A\B; a short form such as HKCR matches no root and gives nothing.
    const size_t cut = fullKey.find('\\');
    const std::string head = fullKey.substr(0, cut);
    for (const auto& [name, root] : roots)
        if (util::EqualsIgnoringCase(head, name))
            return std::pair(root, cut == std::string::npos ? std::string() : fullKey.substr(cut + 1));
    return std::nullopt;
}

std::string Trimmed(const std::string& path)
{
    size_t begin = 0;
    while (begin < path.size() && path[begin] == '\\')
        ++begin;
    size_t end = path.size();
    while (end > begin && path[end - 1] == '\\')
        --end;
    return path.substr(begin, end - begin);
}

}  // namespace

PosixRegistry::PosixRegistry(FileSystem& files, std::string file) : files_(files), file_(std::move(file))
{
    current = this;
}

PosixRegistry::~PosixRegistry()
{
    // An older registry that goes away must not unhook a newer one that has taken its place.
    if (current == this)
        current = nullptr;
}

PosixRegistry* PosixRegistry::Current()
{
    return current;
}

// The access asked for plays no part here. Without create this only tells whether the key exists.
bool PosixRegistry::OpenKey(RootKey root, const std::string& path, bool create, RegAccess)
{
    const std::lock_guard lock(mutex_);
    RegistryStore store;
    if (!store.Load(files_, file_))
        return false;
    // An existing key returns before Save, so opening one does not rewrite the file.
    if (store.KeyExists(StoreRoot(root), Trimmed(path)))
        return true;
    return create && store.CreateKey(StoreRoot(root), Trimmed(path)) && store.Save(files_, file_);
}

bool PosixRegistry::WriteString(RootKey root, const std::string& path, const std::string& name,
                                const std::string& value)
{
    const std::lock_guard lock(mutex_);
    RegistryStore store;
    // The order of the chain matters: Save runs only after a good load and a good change, so a
    // file that could not be read is not overwritten with an empty store.
    return store.Load(files_, file_) && store.SetValue(StoreRoot(root), Trimmed(path), name, {kRegSz, value}) &&
           store.Save(files_, file_);
}

bool PosixRegistry::WriteDword(RootKey root, const std::string& path, const std::string& name, uint32_t value)
{
    const std::lock_guard lock(mutex_);
    std::string bytes;
    // A DWORD is stored low byte first, whatever the host's own order: 0x12345678 becomes 78 56 34
    // 12.
    for (int shift = 0; shift < 32; shift += 8)
        bytes += static_cast<char>((value >> shift) & 0xFF);
    RegistryStore store;
    return store.Load(files_, file_) && store.SetValue(StoreRoot(root), Trimmed(path), name, {kRegDword, bytes}) &&
           store.Save(files_, file_);
}

std::optional<RegValue> PosixRegistry::ReadValue(RootKey root, const std::string& path, const std::string& name)
{
    const std::lock_guard lock(mutex_);
    RegistryStore store;
    // The caller cannot tell a registry that failed to load from a value that is not there.
    if (!store.Load(files_, file_))
        return std::nullopt;
    const auto value = store.GetValue(StoreRoot(root), Trimmed(path), name);
    if (!value)
        return std::nullopt;
    return RegValue{value->type, value->data};
}

bool PosixRegistry::WriteValue(RootKey root, const std::string& path, const std::string& name, const RegValue& value)
{
    const std::lock_guard lock(mutex_);
    RegistryStore store;
    return store.Load(files_, file_) && store.SetValue(StoreRoot(root), Trimmed(path), name, value) &&
           store.Save(files_, file_);
}

bool PosixRegistry::DeleteValue(RootKey root, const std::string& path, const std::string& name)
{
    const std::lock_guard lock(mutex_);
    RegistryStore store;
    return store.Load(files_, file_) && store.DeleteValue(StoreRoot(root), Trimmed(path), name) &&
           store.Save(files_, file_);
}

std::vector<NamedRegValue> PosixRegistry::Values(RootKey root, const std::string& path)
{
    const std::lock_guard lock(mutex_);
    RegistryStore store;
    std::vector<NamedRegValue> values;
    // A failed load gives an empty list, just as a key without values does.
    if (!store.Load(files_, file_))
        return values;
    for (const std::string& name : store.ValueNames(StoreRoot(root), Trimmed(path)))
        if (auto value = store.GetValue(StoreRoot(root), Trimmed(path), name))
            values.push_back({name, *value});
    return values;
}

std::vector<std::string> PosixRegistry::SubkeyNames(RootKey root, const std::string& path)
{
    const std::lock_guard lock(mutex_);
    RegistryStore store;
    if (!store.Load(files_, file_))
        return {};
    return store.SubKeyNames(StoreRoot(root), Trimmed(path));
}

bool PosixRegistry::DeleteKey(RootKey root, const std::string& path)
{
    const std::lock_guard lock(mutex_);
    RegistryStore store;
    return store.Load(files_, file_) && store.DeleteKey(StoreRoot(root), Trimmed(path)) &&
           store.Save(files_, file_);
}

bool PosixRegistry::WriteString(const std::string& fullKey, const std::string& name, const std::string& value)
{
    const auto key = SplitFullKey(fullKey);
    // The key is created first, so a plug-in may write below keys that do not exist yet. Both
    // calls lock and save for themselves; if the second fails, the new key stays behind.
    return key && OpenKey(key->first, key->second, true, RegAccess::AllAccess) &&
           WriteString(key->first, key->second, name, value);
}

bool PosixRegistry::DeleteKey(const std::string& fullKey)
{
    const auto key = SplitFullKey(fullKey);
    // A name outside the four known roots is a failure, unlike a key that is merely missing.
    if (!key)
        return false;
    RegistryStore store;
    if (!store.Load(files_, file_))
        return false;
    // Deleting a key that is already gone succeeds, as RegDeleteTree does.
    return !store.KeyExists(StoreRoot(key->first), Trimmed(key->second)) || DeleteKey(key->first, key->second);
}

}  // namespace sys::posix

// The registry functions a plug-in calls while it registers itself, exported
// by the setup program like the system's own registry functions.
extern "C" int OrlRegSetString(const char* keyPath, const char* valueName, const char* value)
{
    auto* registry = sys::posix::PosixRegistry::Current();
    // The pointers come from a plug-in and are tested before they turn into std::string, which
    // must not be built from null. An empty valueName is allowed and means the default value.
    if (registry == nullptr || keyPath == nullptr || valueName == nullptr || value == nullptr)
        return 1;
    // Three strings pick the overload that takes a full key name; its true becomes 0, as the
    // plug-in expects for success.
    return registry->WriteString(keyPath, valueName, value) ? 0 : 1;
}

extern "C" int OrlRegDeleteTree(const char* keyPath)
{
    auto* registry = sys::posix::PosixRegistry::Current();
    // With no registry alive there is nothing to delete from, and the plug-in gets a failure
    // rather than the success of a missing key.
    if (registry == nullptr || keyPath == nullptr)
        return 1;
    return registry->DeleteKey(keyPath) ? 0 : 1;
}
