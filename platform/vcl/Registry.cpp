/*
 * Turns key names into paths below RootKey and passes the calls on to the registry service.
 * OpenKey sets the key that the value methods then work on; without it, writes raise and reads
 * give an empty string.
 */
#include "platform/vcl/Registry.h"

std::string TRegistry::Resolve(const std::string& key) const
{
    if (!key.empty() && key[0] == '\\')
        return key.substr(1);
    // CloseKey leaves current_ filled, so open_ must be tested too.
    if (open_ && !current_.empty())
        return current_ + "\\" + key;
    return key;
}

bool TRegistry::OpenKey(const std::string& key, bool canCreate)
{
    const std::string path = Resolve(key);
    // On failure the key opened before stays open and current.
    if (!registry_.OpenKey(RootKey, path, canCreate, access_))
        return false;
    current_ = path;
    open_ = true;
    return true;
}

void TRegistry::WriteString(const std::string& name, const std::string& value)
{
    if (!open_ || !registry_.WriteString(RootKey, current_, name, value))
        throw ERegistryException("Failed to set data for '" + name + "'");
}

void TRegistry::WriteInteger(const std::string& name, uint32_t value)
{
    if (!open_ || !registry_.WriteDword(RootKey, current_, name, value))
        throw ERegistryException("Failed to set data for '" + name + "'");
}

std::string TRegistry::ReadString(const std::string& name)
{
    if (!open_)
        return "";
    const auto value = registry_.ReadValue(RootKey, current_, name);
    // A value of another type reads as empty, like a missing one.
    return value && value->type == sys::kRegSz ? value->data : "";
}

bool TRegistry::DeleteKey(const std::string& key)
{
    return registry_.DeleteKey(RootKey, Resolve(key));
}
