/*
 * Keeps a registry as nested vectors of keys and saves it as text. The operations split a path
 * into names and walk down from one of roots_, comparing names through Named. ToText writes the
 * tree depth first, and LoadText rebuilds it by passing each parsed line to CreateKey and
 * SetValue, so loaded text obeys the same path rules as direct calls. Load and Save add only the
 * file access.
 */
#include "platform/winformats/RegistryStore.h"

#include "platform/util/AsciiCase.h"
#include "platform/util/Trim.h"
#include "platform/winformats/RegistryText.h"

#include <algorithm>
#include <istream>
#include <iterator>
#include <utility>

namespace sys::winformats {

namespace {

constexpr size_t kMaxDepth = 512;

// A linear search that returns the first match or end(). As a template it serves keys and values,
// const or not.
template <class Items> auto Named(Items& items, std::string_view name)
{
    return std::find_if(items.begin(), items.end(),
                        [&](const auto& item) { return util::EqualsIgnoringCase(item.name, name); });
}

// The names of a key path; nullopt when one is empty or the path too deep.
std::optional<std::vector<std::string_view>> SplitPath(std::string_view path)
{
    std::vector<std::string_view> names;
    // The empty path skips the loop and gives no names, which means the root. A trailing backslash
    // leaves an empty last name and makes the path invalid.
    for (size_t start = 0; !path.empty();) {
        const size_t end = path.find('\\', start);
        const std::string_view name = path.substr(start, end - start);
        if (name.empty() || names.size() == kMaxDepth)
            return std::nullopt;
        names.push_back(name);
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return names;
}

// Writes a key's values before its subkeys, because a value line belongs to the last key line
// above it. The path passed down is already escaped, so only the new name needs escaping. A root
// without values gets no line, since roots exist anyway.
template <class Key>
void AppendKey(std::string& out, const Key& key, const std::string& path, bool isRoot)
{
    if (!isRoot || !key.values.empty()) {
        out += "\n[" + path + "]\n";
        for (const auto& [name, value] : key.values)
            out += regtext::ValueLine(name, value) + "\n";
    }
    for (const Key& sub : key.subkeys)
        AppendKey(out, sub, path + "\\" + regtext::EscapeKeyName(sub.name), false);
}

}  // namespace

const RegistryStore::Key* RegistryStore::Find(RegRoot root, std::string_view path) const
{
    const auto names = SplitPath(path);
    if (!names)
        return nullptr;
    const Key* key = &roots_[static_cast<size_t>(root)];
    for (std::string_view name : *names) {
        const auto sub = Named(key->subkeys, name);
        if (sub == key->subkeys.end())
            return nullptr;
        key = &*sub;
    }
    return key;
}

// Removing const is allowed here because this overload runs only on a non-const store. The pointer
// holds only until the vector containing the key, or one above it, is changed.
RegistryStore::Key* RegistryStore::Find(RegRoot root, std::string_view path)
{
    return const_cast<Key*>(std::as_const(*this).Find(root, path));
}

bool RegistryStore::KeyExists(RegRoot root, std::string_view path) const
{
    return Find(root, path) != nullptr;
}

bool RegistryStore::CreateKey(RegRoot root, std::string_view path)
{
    // The whole path is checked before anything is created, so an invalid one leaves no half-made
    // parents behind.
    const auto names = SplitPath(path);
    if (!names)
        return false;
    Key* key = &roots_[static_cast<size_t>(root)];
    for (std::string_view name : *names) {
        const auto sub = Named(key->subkeys, name);
        if (sub != key->subkeys.end()) {
            key = &*sub;
        } else {
            key->subkeys.push_back(Key{std::string(name), {}, {}});
            // push_back may move the new key's siblings, but not the parent, which lives in
            // another vector. The pointer is taken after the insertion for that reason.
            key = &key->subkeys.back();
        }
    }
    return true;
}

bool RegistryStore::SetValue(RegRoot root, std::string_view path, std::string_view name,
                             RegValue value)
{
    Key* key = Find(root, path);
    if (!key)
        return false;
    // An existing value gets new type and data but keeps its place and the spelling of its name.
    const auto existing = Named(key->values, name);
    if (existing != key->values.end())
        existing->value = std::move(value);
    else
        key->values.push_back({std::string(name), std::move(value)});
    return true;
}

std::optional<RegValue> RegistryStore::GetValue(RegRoot root, std::string_view path,
                                                std::string_view name) const
{
    const Key* key = Find(root, path);
    if (!key)
        return std::nullopt;
    const auto value = Named(key->values, name);
    if (value == key->values.end())
        return std::nullopt;
    return value->value;
}

bool RegistryStore::DeleteValue(RegRoot root, std::string_view path, std::string_view name)
{
    Key* key = Find(root, path);
    if (!key)
        return false;
    const auto value = Named(key->values, name);
    if (value == key->values.end())
        return false;
    key->values.erase(value);
    return true;
}

bool RegistryStore::DeleteKey(RegRoot root, std::string_view path)
{
    const auto names = SplitPath(path);
    const size_t slash = path.rfind('\\');
    Key* parent = Find(root, slash == std::string_view::npos ? "" : path.substr(0, slash));
    if (!names || names->empty() || !parent)
        return false;
    // Without a backslash, slash is npos and slash + 1 wraps to 0, so the whole path is the name
    // and the parent is the root.
    const auto key = Named(parent->subkeys, path.substr(slash + 1));
    if (key == parent->subkeys.end())
        return false;
    // Subkeys and values are held by value inside the key, so erasing it removes the whole
    // subtree.
    parent->subkeys.erase(key);
    return true;
}

std::vector<std::string> RegistryStore::SubKeyNames(RegRoot root, std::string_view path) const
{
    std::vector<std::string> names;
    if (const Key* key = Find(root, path))
        for (const Key& sub : key->subkeys)
            names.push_back(sub.name);
    return names;
}

std::vector<std::string> RegistryStore::ValueNames(RegRoot root, std::string_view path) const
{
    std::vector<std::string> names;
    if (const Key* key = Find(root, path))
        for (const NamedValue& value : key->values)
            names.push_back(value.name);
    return names;
}

std::string RegistryStore::ToText() const
{
    std::string out = "REGEDIT4\n";
    // The index serves as the RegRoot, so roots_ must have one entry for each enumerator, in the
    // same order.
    for (size_t i = 0; i < roots_.size(); ++i)
        AppendKey(out, roots_[i], std::string(regtext::RootName(static_cast<RegRoot>(i))), true);
    return out;
}

bool RegistryStore::LoadText(std::string_view text)
{
    *this = RegistryStore();
    bool clean = false;
    bool firstLine = true;
    std::optional<regtext::KeyLine> current;
    for (size_t pos = 0; pos < text.size();) {
        const size_t end = std::min(text.find('\n', pos), text.size());
        const std::string_view line = util::Trim(text.substr(pos, end - pos));
        pos = end + 1;
        // The exchange lets only the very first line count as the header. If that line is
        // something else, it is still parsed as an ordinary line, but clean stays false for good.
        if (std::exchange(firstLine, false) && line == "REGEDIT4") {
            clean = true;
            continue;
        }
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            current = regtext::ParseKeyLine(line);
            // A well-formed line can still name a path that is too deep. Resetting current keeps
            // the values below it from landing in the key before.
            if (current && !CreateKey(current->root, current->path))
                current.reset();
            clean = clean && current.has_value();
            continue;
        }
        auto value = regtext::ParseValueLine(line);
        if (current && value)
            SetValue(current->root, current->path, value->first, std::move(value->second));
        else
            clean = false;
    }
    return clean;
}

bool RegistryStore::Load(FileSystem& files, const std::string& path)
{
    *this = RegistryStore();
    // Tested before opening, so that a first start without a file is not taken for a read error.
    if (!files.Exists(path))
        return true;
    const auto in = files.OpenRead(path);
    if (!in)
        return false;
    // The stream buffer iterators take every byte as it is, whereas formatted reading would skip
    // white space.
    return LoadText(std::string(std::istreambuf_iterator<char>(*in), {}));
}

bool RegistryStore::Save(FileSystem& files, const std::string& path) const
{
    return files.ReplaceAtomically(path, ToText());
}

}  // namespace sys::winformats
