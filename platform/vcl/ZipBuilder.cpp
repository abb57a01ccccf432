/*
 * Lists and extracts the members of a zip archive through a function table obtained from the unzip
 * library. Open joins the archive's stream, the library and four stream callbacks into an
 * OpenArchive, which lasts for one listing or extraction. The library itself stays loaded between
 * calls until Unload or destruction. Extract picks members by pattern, and ExtractMember writes
 * each through a temporary file that is then moved to its final name. Problems gather in a list,
 * which List shows and Extract returns.
 */
#include "platform/vcl/ZipBuilder.h"

#include "platform/sys/FileSystem.h"
#include "platform/unzdll/UnzDll.h"
#include "platform/util/PlainName.h"
#include "platform/util/Wildcard.h"
#include "platform/vcl/SysUtils.h"

#include <cstdio>
#include <istream>
#include <ostream>
#include <utility>

namespace {

constexpr char kLibraryName[] = "UnzDll.dll";

// Returns the bytes read, fewer or 0 at the end of the stream, and -1 for a broken stream.
int64_t ReadStream(void* context, void* buffer, uint64_t length)
{
    auto& in = *static_cast<std::istream*>(context);
    in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(length));
    if (in.bad())
        return -1;
    const std::streamsize got = in.gcount();
    // A short read sets the end and fail flags; left set, they would make the next TellStream
    // return -1.
    if (in.eof())
        in.clear();
    return got;
}

int SeekStream(void* context, int64_t offset, int whence)
{
    auto& in = *static_cast<std::istream*>(context);
    in.clear();
    const auto direction = whence == SEEK_SET ? std::ios::beg : whence == SEEK_CUR ? std::ios::cur : std::ios::end;
    in.seekg(offset, direction);
    return in.fail() ? -1 : 0;
}

int64_t TellStream(void* context)
{
    auto& in = *static_cast<std::istream*>(context);
    return static_cast<int64_t>(in.tellg());
}

int WriteStream(void* context, const void* data, uint64_t length)
{
    auto& out = *static_cast<std::ostream*>(context);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(length));
    return out.good() ? 0 : -1;
}

// An empty pattern list matches nothing.
bool MatchesPattern(const std::string& name, const std::vector<std::string>& patterns)
{
    for (const std::string& pattern : patterns)
        if (util::MatchesWildcard(name, pattern))
            return true;
    return false;
}

}  // namespace

// The library gets pointers to reader and stream, so this object lives on the heap and is not
// moved. The destructor body closes the archive before the members, stream included, are
// destroyed. The library must stay loaded until then.
struct TZipBuilder::OpenArchive {
    std::unique_ptr<std::istream> stream;
    UnzReader reader{};
    UnzArchive* archive = nullptr;
    const UnzApi* api = nullptr;
    ~OpenArchive()
    {
        if (archive != nullptr)
            api->close(archive);
    }
};

TZipBuilder::TZipBuilder(sys::Services& services, std::function<void(const std::string&)> showError)
    : services_(services), showError_(std::move(showError))
{
}

TZipBuilder::~TZipBuilder() = default;

void TZipBuilder::Unload()
{
    // The table comes from the library, so it is forgotten before the library is freed. Api loads
    // again once this is null.
    api_ = nullptr;
    library_.reset();
}

const UnzApi* TZipBuilder::Api(std::vector<std::string>& problems)
{
    if (api_ != nullptr)
        return api_;
    // Only the copy beside the program is ever loaded, never one found by a search.
    const auto arguments = services_.system->Arguments();
    const std::string path = ExtractFilePath(arguments.empty() ? std::string() : arguments[0]) + kLibraryName;
    library_ = services_.libraries->Load(path);
    const auto getApi = library_ ? reinterpret_cast<const UnzApi* (*)()>(library_->Entry("UnzGetApi")) : nullptr;
    const UnzApi* api = getApi != nullptr ? getApi() : nullptr;
    // The version is checked before any function of the table is called. After a failure api_
    // stays null, so the next call tries again.
    if (api == nullptr || api->version != UNZ_API_VERSION) {
        library_.reset();
        problems.push_back("The unzip library " + path + " could not be loaded.");
        return nullptr;
    }
    api_ = api;
    return api_;
}

std::unique_ptr<TZipBuilder::OpenArchive> TZipBuilder::Open(std::vector<std::string>& problems)
{
    if (fileName_.empty())
        return nullptr;
    auto open = std::make_unique<OpenArchive>();
    open->stream = services_.files->OpenRead(fileName_);
    if (!open->stream)
        return nullptr;  // a missing archive simply has no members
    open->api = Api(problems);
    if (open->api == nullptr)
        return nullptr;
    open->reader = {open->stream.get(), ReadStream, SeekStream, TellStream};
    char error[512] = {};
    open->archive = open->api->open(&open->reader, error, sizeof error);
    if (open->archive == nullptr) {
        problems.push_back("Cannot read the archive " + fileName_ + ": " + error);
        return nullptr;
    }
    return open;
}

void TZipBuilder::SetFileName(const std::string& path)
{
    fileName_ = path;
    List();
}

void TZipBuilder::List()
{
    // Cleared first, so an archive that cannot be opened counts no members.
    members_.clear();
    std::vector<std::string> problems;
    auto open = Open(problems);
    for (const std::string& problem : problems)
        showError_(problem);
    if (!open)
        return;
    const int64_t count = open->api->count(open->archive);
    for (int64_t i = 0; i < count; ++i) {
        char name[1024] = {};
        // A name that cannot be read still takes an empty entry, which keeps positions in members_
        // equal to the archive's indexes.
        members_.push_back(open->api->name(open->archive, i, name, sizeof name) == 0 ? name : "");
    }
}

TZipBuilder::Extraction TZipBuilder::Extract()
{
    Extraction extraction;
    auto open = Open(extraction.problems);
    // Reset before the early return, so a failed open does not leave the previous count standing.
    extractedCount_ = 0;
    if (!open)
        return extraction;
    const int64_t count = open->api->count(open->archive);
    bool matched = false;
    for (int64_t i = 0; i < count; ++i) {
        char raw[1024] = {};
        if (open->api->name(open->archive, i, raw, sizeof raw) != 0)
            continue;
        const std::string name = raw;
        if (!MatchesPattern(name, FSpecArgs))
            continue;
        // Set before the name check and the extraction, so a member that is refused or skipped is
        // not also reported as missing.
        matched = true;
        if (!util::IsPlainFileName(name)) {
            extraction.problems.push_back("The archive member \"" + name +
                                          "\" has a name that is not a plain file name; it was not extracted.");
            continue;
        }
        if (ExtractMember(*open, i, name, extraction.problems))
            ++extraction.extracted;
    }
    if (!matched) {
        std::string names;
        for (const std::string& spec : FSpecArgs)
            names += (names.empty() ? "" : ", ") + spec;
        extraction.problems.push_back("The archive " + fileName_ + " holds no member named " + names + ".");
    }
    extractedCount_ = extraction.extracted;
    return extraction;
}

bool TZipBuilder::ExtractMember(OpenArchive& archive, int64_t index, const std::string& name,
                                std::vector<std::string>& problems)
{
    sys::FileSystem& files = *services_.files;
    const std::string target = ExtrBaseDir + name;
    // An existing file without the overwrite option is skipped quietly: it adds neither a problem
    // nor to the count.
    if (files.Exists(target) && ExtrOptions.count(TExtrOption::ExtrOverWrite) == 0)
        return false;
    // The member goes to a temporary file first, so a failure leaves any
    // earlier file of that name as it was.
    const std::string temporary = (TempDir.empty() ? ExtrBaseDir : TempDir) + kTemporaryName;
    char error[512] = {};
    bool written = false;
    if (auto out = files.OpenWrite(temporary)) {
        written = archive.api->extract(archive.archive, index, Password.c_str(), WriteStream, out.get(), error,
                                       sizeof error) == 0;
        // Pushes buffered bytes out now, so that a full disk shows in the stream's state tested
        // next.
        out->flush();
        // A file that could not be written (a full disk) says so as every
        // other file of the install does.
        if (!out->good()) {
            // The message is built first, because it asks for the last file error, which closing
            // and deleting could replace. The stream is then closed before the delete, as Windows
            // may refuse to delete an open file.
            problems.push_back(FileCannotBe(files, "file", target, "written"));
            out.reset();
            files.Delete(temporary);
            return false;
        }
        // Supplies a reason when the library failed without giving one.
        if (!written && error[0] == '\0')
            std::snprintf(error, sizeof error, "the file could not be written");
    } else {
        std::snprintf(error, sizeof error, "the temporary file %s could not be created", temporary.c_str());
    }
    if (written && files.Exists(target))
        files.Delete(target);
    // The output stream went out of scope with the block above, so the temporary file is closed by
    // the time it is moved.
    if (written && !files.Move(temporary, target)) {
        written = false;
        std::snprintf(error, sizeof error, "%s could not be replaced", target.c_str());
    }
    // Failures to create, extract and move meet here with their reason in error; the full-disk
    // case has returned already.
    if (!written) {
        files.Delete(temporary);
        problems.push_back("Cannot extract " + name + ": " + error);
    }
    return written;
}

int TZipBuilder::CopyFile(const std::string& source, const std::string& target)
{
    return services_.files->Copy(source, target) ? 0 : -1;
}
