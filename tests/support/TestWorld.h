#pragma once

#include "platform/sys/Services.h"
#include "platform/view/HeadlessView.h"
#include "platform/winformats/ShellLinkFile.h"
#include "shell/Unit1.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// A fresh Windows world for one test: the real services, a headless view,
// and the distribution folder C:\dist that the program is started from. On
// the stand-in it is a temporary root with its own drive C; on Windows it is
// the system itself (a Wine prefix made for the test run), cleared of
// everything an install leaves before and after the test. With a profile
// name, the user's temporary folder and Start-menu Programs folder lie in the
// profile C:\users\<profile>, made for the world and removed with it.
class TestWorld {
public:
    explicit TestWorld(std::vector<std::string> arguments = {"C:\\dist\\setup.exe"}, std::string profile = "");
    ~TestWorld();

    // Ends the running program and starts the same world's system afresh for
    // another program start with other arguments; the view forgets its messages.
    // The services before stay usable until the world ends: they see the same
    // world.
    void Restart(std::vector<std::string> arguments);

    sys::Services& services();
    HeadlessView view;

    // The host path of a Windows path in this world.
    std::filesystem::path Host(const std::string& windowsPath) const;
    void WriteFile(const std::string& windowsPath, const std::string& bytes) const;
    // The files whose names hold the text, wherever in this world a write of
    // the program could land (on Windows: the drive's root, the test folders,
    // Program Files, the temp and Start-menu folders and the current folder).
    std::vector<std::filesystem::path> FilesNamedLike(const std::string& part) const;
    std::string ReadFile(const std::string& windowsPath) const;
    // A shell link as the system reads it (on Windows through its own shell
    // link object); nothing when there is none.
    std::optional<sys::winformats::ShellLinkData> ReadLink(const std::string& windowsPath) const;

    // Puts the archive, the unzip library and the setup program into C:\dist
    // (or another folder, which must exist).
    void PutDistribution(const std::string& archiveBytes, const std::string& folder = "C:\\dist") const;
    // Puts the build's sample distribution into C:\dist (or another folder).
    void PutSampleDistribution(const std::string& folder = "C:\\dist") const;

    // The setup program's start as the entry does it, without the loop:
    // the main window is created, the command line applied and the window shown.
    TForm1* Start();
    TApplication* application() { return application_.get(); }
    std::vector<std::string> MessageTexts() const;

    std::filesystem::path root;  // the stand-in's root; on Windows a temporary folder of the world's own

private:
    // The program leaves its current folder when it starts its self-removal;
    // the test's own comes back when the world ends.
    struct KeptCurrentFolder {
        std::filesystem::path saved = std::filesystem::current_path();
        ~KeptCurrentFolder()
        {
            std::error_code ec;
            std::filesystem::current_path(saved, ec);
        }
    } currentFolder_;
    struct Platform;
    std::unique_ptr<Platform> MakePlatform(std::vector<std::string> arguments) const;
    std::string profile_;
    std::vector<std::unique_ptr<Platform>> restarted_;
    std::unique_ptr<Platform> platform_;
    std::unique_ptr<TApplication> application_;
};
