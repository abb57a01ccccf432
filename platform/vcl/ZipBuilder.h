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
// shows its own error messages through showError. Member names are outside
// input: only plain names are ever written, and only into ExtrBaseDir.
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

    void Extract();
    // Extract, with the messages it would show handed back instead: for an
    // extraction done ahead of the time its outcome is reported.
    std::vector<std::string> ExtractHoldingMessages();
    // Frees the unzip library, so that its file can be deleted; a later use
    // loads it again.
    void Unload();
    int ExtractedCount() const { return extractedCount_; }

    // Copies any file, replacing the target and keeping the source's date:
    // 0 on success, negative on failure.
    int CopyFile(const std::string& source, const std::string& target);

private:
    struct OpenArchive;
    const UnzApi* Api();
    std::unique_ptr<OpenArchive> Open();
    bool ExtractMember(OpenArchive& archive, int64_t index, const std::string& name);

    sys::Services& services_;
    std::function<void(const std::string&)> showError_;
    std::unique_ptr<sys::Library> library_;
    const UnzApi* api_ = nullptr;
    std::string fileName_;
    std::vector<std::string> members_;
    int extractedCount_ = 0;
};
