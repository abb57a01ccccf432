#pragma once

#include "support/Distribution.h"
#include "support/TestWorld.h"
#include "support/ZipMaker.h"

#include <gtest/gtest.h>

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
