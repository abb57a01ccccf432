#pragma once

#include "support/Distribution.h"
#include "support/TestWorld.h"
#include "support/ZipMaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

// A world with a distribution in C:\dist and the wizard walked to its ready
// page for a destination; Install presses Next there.
struct Installer {
    TestWorld world;
    sys::FileSystem& files = *world.services().files;
    TForm1* form = nullptr;
    std::string destination = "C:\\Program Files\\Orlisto";

    void WalkToReadyPage()
    {
        form = world.Start();
        ASSERT_FALSE(form->StopFlag);
        for (int i = 0; i < 4; ++i)
            form->Btn1->Click();
        form->DPath->SetText(destination);
        form->Btn1->Click();
        ASSERT_EQ(form->PageNumber, 5);
    }
    void InstallArchive(const std::string& archive)
    {
        world.PutDistribution(archive);
        WalkToReadyPage();
        form->Btn1->Click();
    }
    void InstallSample()
    {
        world.PutSampleDistribution();
        WalkToReadyPage();
        form->Btn1->Click();
    }
    std::string Read(const std::string& relative) const { return world.ReadFile(destination + "\\" + relative); }
    bool Exists(const std::string& relative) const { return files.Exists(destination + "\\" + relative); }
    std::optional<sys::RegValue> ClassesValue(const std::string& key)
    {
        return world.services().registry->ReadValue(sys::RootKey::ClassesRoot, key, "");
    }
};

struct InstallFixture : ::testing::Test, Installer {};

// A folder's tree as the program sees it: each file and subfolder below it by
// its path, a file with its attributes and the MD5 of its bytes; empty when
// there is none.
inline std::map<std::string, std::string> Tree(const TestWorld& world, sys::FileSystem& files,
                                               const std::string& folder)
{
    std::map<std::string, std::string> tree;
    for (const sys::FoundFile& entry : files.List(folder + "\\*")) {
        const std::string path = folder + "\\" + entry.name;
        if ((entry.attributes & sys::kAttrDirectory) != 0) {
            tree[path] = "folder";
            tree.merge(Tree(world, files, path));
        } else {
            tree[path] = std::to_string(entry.attributes & ~sys::kAttrArchive) + ":" + Md5Hex(world.ReadFile(path));
        }
    }
    return tree;
}

// The product's entry in the list of installed programs.
inline const std::string kUninstallEntry = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orlisto";

// The keys an install touches, each with every value and subkey below it, as
// text: "root\key" lines, then "name=type:hex data" lines; empty for keys that
// are not there.
inline std::string RegistryDump(sys::Registry& registry)
{
    std::string dump;
    std::function<void(sys::RootKey, const std::string&)> add = [&](sys::RootKey root, const std::string& key) {
        if (!registry.OpenKey(root, key, false, sys::RegAccess::Read))
            return;
        dump += std::to_string(static_cast<int>(root)) + "\\" + key + "\n";
        for (const sys::NamedRegValue& value : registry.Values(root, key)) {
            dump += "  " + value.name + "=" + std::to_string(value.value.type) + ":";
            for (const char c : value.value.data)
                dump += "0123456789ABCDEF"[(c >> 4) & 15] + std::string(1, "0123456789ABCDEF"[c & 15]);
            dump += "\n";
        }
        std::vector<std::string> subkeys = registry.SubkeyNames(root, key);
        std::sort(subkeys.begin(), subkeys.end());
        for (const std::string& subkey : subkeys)
            add(root, key + "\\" + subkey);
    };
    for (const char* key : {".orl", "Orlisto.Project", "CLSID\\{6F726C69-7374-6F00-0000-000000000002}",
                            "CLSID\\{6F726C69-7374-6F00-0000-0000000000D5}"})
        add(sys::RootKey::ClassesRoot, key);
    add(sys::RootKey::LocalMachine, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orlisto");
    return dump;
}

// The registry values an install writes, by key: the project file type, the
// plug-ins' servers and the uninstall command; nothing for one not there.
inline std::map<std::string, std::optional<std::string>> InstallKeys(sys::Registry& registry)
{
    std::vector<std::tuple<sys::RootKey, std::string, std::string>> values = {
        {sys::RootKey::ClassesRoot, "CLSID\\{6F726C69-7374-6F00-0000-000000000002}\\InprocServer32", ""},
        {sys::RootKey::ClassesRoot, "CLSID\\{6F726C69-7374-6F00-0000-0000000000D5}\\InprocServer32", ""},
        {sys::RootKey::LocalMachine, kUninstallEntry, "UninstallString"}};
    for (const auto& [key, value] : ProjectFileAssociation(""))
        values.emplace_back(sys::RootKey::ClassesRoot, key, "");
    std::map<std::string, std::optional<std::string>> read;
    for (const auto& [root, key, name] : values) {
        const auto value = registry.ReadValue(root, key, name);
        read[key] = value ? std::optional(value->data) : std::nullopt;
    }
    return read;
}
