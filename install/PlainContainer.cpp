// Unpacking a deciphered container: its plain header (container/ContainerFormat.h),
// then the content to the end.
#include "install/PlainContainer.h"

#include "container/ContainerFormat.h"
#include "install/DigestBehindWriter.h"
#include "install/FileProblem.h"
#include "install/UnpackingTurn.h"
#include "platform/util/AsciiCase.h"
#include "platform/util/PlainName.h"

#include <istream>
#include <optional>
#include <ostream>
#include <vector>

namespace {

// Copied at a time, and then written out so that the digest may read it.
constexpr size_t kBlock = 1 << 20;

// Where a product file goes; nothing when the system cannot name the folder.
std::optional<std::string> TargetPath(sys::System& system, int kind, const std::string& productFolder,
                                      const std::string& name)
{
    std::optional<std::string> folder;
    switch (TargetFolderOf(kind)) {
    case TargetFolder::Windows:
        folder = system.WindowsDirectory();
        break;
    case TargetFolder::System:
        folder = system.SystemDirectory();
        break;
    case TargetFolder::Plugin:
        folder = productFolder + "\\plugin";
        break;
    case TargetFolder::Product:
        folder = productFolder;
        break;
    }
    return folder ? std::optional(*folder + "\\" + name) : std::nullopt;
}

// Reads the plain header; nothing when the text ends inside it.
std::optional<ContainerHeader> ReadHeader(std::istream& in)
{
    std::string bytes;
    for (size_t length; bytes.size() < (length = ContainerHeaderLength(bytes));) {
        const size_t have = bytes.size();
        bytes.resize(length);
        in.read(bytes.data() + have, static_cast<std::streamsize>(length - have));
        if (static_cast<size_t>(in.gcount()) != length - have)
            return std::nullopt;
    }
    return DecodeContainerHeader(bytes);
}

// The end of the temporary file: it is deleted, and the container after this
// one may take it. Comes however the unpacking ends, at the latest when this
// goes.
class TempFileEnd {
public:
    TempFileEnd(sys::FileSystem& files, const std::string& path, UnpackingTurn* turn)
        : files_(files), path_(path), turn_(turn)
    {
    }
    TempFileEnd(const TempFileEnd&) = delete;
    TempFileEnd& operator=(const TempFileEnd&) = delete;
    ~TempFileEnd() { Now(); }

    void Now()
    {
        if (done_)
            return;
        done_ = true;
        files_.Delete(path_);
        if (turn_ != nullptr)
            turn_->TempFileGone();
    }

private:
    sys::FileSystem& files_;
    const std::string& path_;
    UnpackingTurn* const turn_;
    bool done_ = false;
};

}  // namespace

bool UnpackPlainContainer(sys::Services& services, const std::string& tempPath, const std::string& productFolder,
                          std::string* fileProblem, UnpackingTurn* turn)
{
    sys::FileSystem& files = *services.files;
    TempFileEnd tempFileEnd(files, tempPath, turn);  // made before the file is opened, so it goes after it is closed
    auto plain = files.OpenRead(tempPath);
    const std::optional<ContainerHeader> header = plain ? ReadHeader(*plain) : std::nullopt;
    // The name comes from outside: only a plain file name may pick a target.
    const auto target = header && util::IsPlainFileName(header->name)
                            ? TargetPath(*services.system, header->kind, productFolder, header->name)
                            : std::nullopt;
    if (!target || (turn != nullptr && !turn->WaitForTarget()))
        return false;
    if (turn != nullptr && !turn->MakeWayFor(*target))
        return FileProblem(fileProblem, FileCannotBe(files, "file", *target, "replaced"));

    auto out = files.OpenWrite(*target);
    if (!out)
        return FileProblem(fileProblem, FileCannotBe(files, "file", *target, "written"));
    // The MD5 is read from the target behind the copy, as it stands on disk.
    DigestBehindWriter digest(files, *target);
    std::vector<char> block(kBlock);
    for (uint64_t written = 0;
         plain->read(block.data(), static_cast<std::streamsize>(block.size())) || plain->gcount() > 0;) {
        out->write(block.data(), plain->gcount());
        if (!out->flush())
            return FileProblem(fileProblem, FileCannotBe(files, "file", *target, "written"));
        digest.WrittenOut(written += static_cast<uint64_t>(plain->gcount()));
    }
    out.reset();
    plain.reset();
    tempFileEnd.Now();

    const std::optional<std::string> computed = digest.Closed();
    if (!computed)
        return FileProblem(fileProblem, "The unpacked file " + *target + " cannot be read.");
    return util::EqualsIgnoringCase(header->digest, *computed);
}
