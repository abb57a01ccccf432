#pragma once

#include "platform/sys/Services.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct UnzApi;

enum class TExtrOption { ExtrOverWrite };

// The archive component: reads a zip archive through the unzip library
// "UnzDll.dll", which it loads by full path from the program's folder. It
// shows what goes wrong in listing through showError; an extraction hands
// back its outcome instead, for the caller to report when it is due. Member
// names are outside input: only plain names are ever written, and only into
// ExtrBaseDir.
class TZipBuilder {
public:
    TZipBuilder(sys::Services& services, std::function<void(const std::string&)> showError);
    ~TZipBuilder();

    void SetFileName(const std::string& path);  // also rereads the directory
    const std::string& ZipFileName() const { return fileName_; }
    void List();
    int Count() const { return static_cast<int>(members_.size()); }

    std::string Password;
    std::string TempDir;      // ends in a backslash
    std::string ExtrBaseDir;  // ends in a backslash
    std::set<TExtrOption> ExtrOptions;
    std::vector<std::string> FSpecArgs;

    // What an extraction did: how many members it wrote, and a message for
    // each thing that went wrong (none when all went well).
    struct Extraction {
        int extracted = 0;
        std::vector<std::string> problems;
    };
    // Writes the members that FSpecArgs names into ExtrBaseDir.
    Extraction Extract();
    // Frees the unzip library, so that its file can be deleted; a later use
    // loads it again.
    void Unload();
    int ExtractedCount() const { return extractedCount_; }  // the last Extract's
    // The file in TempDir (else ExtrBaseDir) that a member is written to
    // before it takes its name.
    static constexpr char kTemporaryName[] = "~unzdll.tmp";

    // Copies any file, replacing the target and keeping the source's date:
    // 0 on success, negative on failure.
    int CopyFile(const std::string& source, const std::string& target);

private:
    struct OpenArchive;
    const UnzApi* Api(std::vector<std::string>& problems);
    std::unique_ptr<OpenArchive> Open(std::vector<std::string>& problems);
    bool ExtractMember(OpenArchive& archive, int64_t index, const std::string& name,
                       std::vector<std::string>& problems);

    sys::Services& services_;
    std::function<void(const std::string&)> showError_;
    std::unique_ptr<sys::Library> library_;
    const UnzApi* api_ = nullptr;
    std::string fileName_;
    std::vector<std::string> members_;
    int extractedCount_ = 0;
};
