/*
 * Unpacks single containers through the install's own pipeline and checks the file written, the
 * messages, the gauge and what is left over. ContainerWorld builds an archive with one member
 * named license, brings the form to the state it has before its first container and runs
 * UnpackContainer on it. Tests that need a missing member or folder set up the form themselves and
 * call UnpackLicense directly. Cases in a loop each build their own ContainerWorld, so that no
 * form or journal carries over from one to the next.
 */
#include "install/InstallFixture.h"

#include "cipher/ttmp.h"
#include "install/ContainerPipeline.h"
#include "install/Installation.h"
#include "install/ParallelDecipher.h"
#include "install/PrivateFolder.h"
#include "platform/util/AsciiCase.h"
#include "platform/vcl/FindFiles.h"
#include "support/Process.h"

namespace {

namespace fs = std::filesystem;

const std::string kPassphrase = SampleSecrets().containerPassphrase;
// The one message expected for every refused container, whether its name, its passphrase or its
// bytes are at fault.
const std::string kDigestFailure = SampleSecrets().digestFailureMessage;

// The form as the install sequence leaves it before its first container:
// folders made, archive component set up; then one container unpacked.
struct ContainerWorld : Installer {
    bool Unpack(const std::string& container)
    {
        world.PutDistribution(ArchiveOf({{"license", container}}));
        form = world.Start();
        form->DPath->SetText(destination);
        form->WorkFolder = NewWorkFolder(world.services());
        // The results are not checked because a test may have made the destination beforehand to
        // put files into it.
        for (const std::string& folder : {destination, destination + "\\plugin"})
            files.MakeDir(folder);
        form->Zip->TempDir = form->WorkFolder;
        form->Zip->ExtrOptions.insert(TExtrOption::ExtrOverWrite);
        return UnpackLicense();
    }
    // Unpacks the container "license" as an install does, as its only one.
    bool UnpackLicense()
    {
        form->Zip->Password = SampleSecrets().archivePassword;
        form->Zip->ExtrBaseDir = form->WorkFolder;
        const InstallTarget target{destination, form->StartMenuFolder, form->WorkFolder, form->ProgramFolder};
        // The pipeline lives only for this call, while the journal belongs to the world, so a test
        // can still undo the unpacking afterwards.
        ContainerPipeline containers(*form->Zip, *Deciphering, world.services(), journal, target, {"license"});
        return UnpackContainer(containers, "license", *Deciphering, form->Events());
    }
    // Built after the Installer base, whose world supplies the services it takes.
    InstallJournal journal{world.services()};
    // Makes a sound container: the digest matches the content and the passphrase is the right one.
    // A test that expects a refusal then has only the name, or the damage it adds, as the cause.
    static std::string Container(int kind, const std::string& name, const std::string& content)
    {
        return EncipherContainer(PlainContainer(kind, name, Md5Hex(content), content), kPassphrase);
    }
    // Looks for both intermediate files, the deciphered one in the destination and the extracted
    // one in the work folder. It needs the form, so it can be asked only after the world was
    // started.
    bool NothingLeftBehind()
    {
        return !files.Exists(destination + "\\xxx.tmp") && !files.Exists(form->WorkFolder + "license.cry");
    }
};

struct Containers : ::testing::Test, ContainerWorld {};

TEST_F(Containers, TargetKindsChooseTheFolder)
{
    // Kinds 4 and 255 stand for values without a folder of their own, which end up in the
    // destination just as 0 does.
    const std::pair<int, std::string> cases[] = {
        {0, destination + "\\f.dat"},          {4, destination + "\\f.dat"},
        {255, destination + "\\f.dat"},        {3, destination + "\\plugin\\f.dat"},
        {1, "C:\\windows\\f.dat"},             {2, "C:\\windows\\system32\\f.dat"},
    };
    // The content carries the kind, so a file left by another case cannot pass for this one's.
    for (const auto& [kind, target] : cases) {
        ContainerWorld t;
        EXPECT_TRUE(t.Unpack(Container(kind, "f.dat", "kind " + std::to_string(kind)))) << kind;
        EXPECT_EQ(t.world.ReadFile(target), "kind " + std::to_string(kind)) << kind;
        EXPECT_TRUE(t.NothingLeftBehind()) << kind;
        EXPECT_EQ(t.form->Progress->Progress(), 1);
    }
}

TEST_F(Containers, LowerCaseDigestAndEmptyContentAreAccepted)
{
    // Built by hand because Container writes the digest as Md5Hex gives it.
    const std::string digest = util::AsciiLower(Md5Hex("content"));
    EXPECT_TRUE(Unpack(EncipherContainer(PlainContainer(0, "a.txt", digest, "content"), kPassphrase)));
    EXPECT_EQ(Read("a.txt"), "content");

    ContainerWorld empty;
    EXPECT_TRUE(empty.Unpack(Container(0, "empty.txt", "")));
    EXPECT_TRUE(empty.Exists("empty.txt"));
    EXPECT_EQ(empty.Read("empty.txt"), "");
}

// An existing target and temporary file, whatever their attributes, are
// replaced; what stood there is kept aside, and comes back as it was when the
// install is taken back.
TEST_F(Containers, ExistingTargetAndTemporaryFileAreReplacedAndKeptAside)
{
    ASSERT_TRUE(files.MakeDir(destination));
    world.WriteFile(destination + "\\a.txt", "old content that is longer than the new");
    files.SetAttributes(destination + "\\a.txt", sys::kAttrReadOnly | sys::kAttrHidden);
    // Far longer than the new container, so old bytes would remain behind it if the file were
    // overwritten without being emptied first.
    world.WriteFile(destination + "\\xxx.tmp", std::string(100000, 'z'));
    EXPECT_TRUE(Unpack(Container(0, "a.txt", "new")));
    EXPECT_EQ(Read("a.txt"), "new");
    EXPECT_TRUE(world.MessageTexts().empty());
    EXPECT_TRUE(NothingLeftBehind());

    journal.Undo();
    EXPECT_EQ(Read("a.txt"), "old content that is longer than the new");
    // The archive attribute is left out of the comparison because Windows sets it by itself on
    // files that are written.
    EXPECT_EQ(files.GetAttributes(destination + "\\a.txt") & ~sys::kAttrArchive, sys::kAttrReadOnly | sys::kAttrHidden);
    EXPECT_EQ(Read("xxx.tmp"), std::string(100000, 'z'));
    // The two are a.txt and xxx.tmp: the copies kept aside must be gone from the destination once
    // they are put back.
    EXPECT_EQ(FindFiles(files, destination + "\\*", kPlainFiles).size(), 2u);
}

TEST_F(Containers, RefusedContainersWriteNothing)
{
    // The cases with bad names have a valid digest and passphrase, so only the name can cause the
    // refusal. The cut headers give their length explicitly because the literal begins with a zero
    // byte, which would otherwise end the string at once.
    const std::pair<const char*, std::string> cases[] = {
        {"parent folder", Container(0, "..\\evil.txt", "evil")},
        {"slash", Container(0, "sub/evil.txt", "evil")},
        {"drive", Container(1, "C:evil.txt", "evil")},
        {"control character", Container(0, "evil\n.txt", "evil")},
        {"empty name", Container(0, "", "evil")},
        {"dot dot", Container(3, "..", "evil")},
        {"wildcard", Container(0, "evil*.txt", "evil")},
        {"pipe", Container(3, "evil|x.ax", "evil")},
        {"other passphrase", EncipherContainer(PlainContainer(0, "evil.txt", Md5Hex("evil"), "evil"), "other")},
        {"damaged", [] {
             std::string c = Container(0, "evil.txt", "evil");
             c[c.size() / 2] ^= 1;
             return c;
         }()},
        {"header cut short", EncipherContainer(std::string("\x00\x08" "evi", 5), kPassphrase)},
        {"digest cut short", EncipherContainer(std::string("\x00\x04" "evil\x20" "0123", 11), kPassphrase)},
        {"not enciphered", PlainContainer(0, "evil.txt", Md5Hex("evil"), "evil")},
    };
    for (const auto& [what, container] : cases) {
        ContainerWorld t;
        EXPECT_FALSE(t.Unpack(container)) << what;
        EXPECT_EQ(t.world.MessageTexts(), std::vector<std::string>{kDigestFailure}) << what;
        EXPECT_TRUE(t.NothingLeftBehind()) << what;
        // Searches for "evi" and not "evil" so that a file named from the header cut after three
        // letters would be found too.
        EXPECT_EQ(t.world.FilesNamedLike("evi"), std::vector<fs::path>()) << what;
    }
}

// A container of several chunks, deciphered on all the machine's threads,
// unpacks byte for byte; damaged or cut anywhere, at the edge of what one
// thread deciphers as well, it is refused as any damaged container is.
TEST_F(Containers, LargeContainersUnpackWholeOrAreRefused)
{
    // This object only supplies the chunk size, which is asked for with the machine's own thread
    // count so that the edges below lie where the unpacking has them.
    const std::size_t chunk = ParallelDecipher(kPassphrase, ParallelDecipher::MachineThreads()).ChunkSize();
    // Two full chunks and a short third one, so the last chunk is not a full one.
    std::string content(2 * chunk + 1000, '\0');
    // i * 131 alone would repeat every 256 bytes and could hide blocks that changed places. Adding
    // i / 7 stretches the repeat to 896 bytes: byte 0 is 0, but byte 256 is 36.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 131 + i / 7);
    const std::string good = Container(0, "large.bin", content);
    const auto flipped = [&good](std::size_t at) {
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 4);
        return bad;
    };
    constexpr std::size_t kHead = 16;  // salt and key check
    // Offsets count from the start of the enciphered container, hence kHead in front. kHead +
    // kPiece is the first byte of the second piece, kHead + chunk - 1 the last byte of the first
    // chunk. A flip keeps the length, so only the content can give it away, while the cuts leave
    // every remaining byte correct.
    const std::pair<const char*, std::string> refused[] = {
        {"first block", flipped(kHead)},
        {"a piece's edge", flipped(kHead + ParallelDecipher::kPiece)},
        {"a chunk's edge", flipped(kHead + chunk - 1)},
        {"last block", flipped(good.size() - 1)},
        {"cut at a chunk's edge", good.substr(0, kHead + chunk)},
        {"cut inside a block", good.substr(0, good.size() - 3)},
    };
    EXPECT_TRUE(Unpack(good));
    // Compared inside EXPECT_TRUE so that a failure does not print the whole content twice.
    EXPECT_TRUE(Read("large.bin") == content);
    EXPECT_TRUE(NothingLeftBehind());
    for (const auto& [what, container] : refused) {
        ContainerWorld t;
        EXPECT_FALSE(t.Unpack(container)) << what;
        EXPECT_EQ(t.world.MessageTexts(), std::vector<std::string>{kDigestFailure}) << what;
        EXPECT_TRUE(t.NothingLeftBehind()) << what;
        EXPECT_FALSE(t.Exists("large.bin")) << what;
    }
}

TEST_F(Containers, MissingMemberStepsTheGaugeAndSaysE01)
{
    // The archive is valid but holds only readme, so the extraction of license.cry is what fails.
    world.PutDistribution(ArchiveOf({{"readme", Container(0, "readme.txt", "x")}}));
    form = world.Start();
    form->DPath->SetText(destination);
    form->WorkFolder = NewWorkFolder(world.services());
    EXPECT_FALSE(UnpackLicense());
    // The gauge counts containers tried, not containers unpacked.
    EXPECT_EQ(form->Progress->Progress(), 1);
    ASSERT_EQ(world.MessageTexts().size(), 2u);  // the archive component's own, then the program's
    EXPECT_NE(world.MessageTexts()[0].find("license.cry"), std::string::npos);
    EXPECT_EQ(world.MessageTexts()[1], "INTERNAL ERROR E01");
}

TEST_F(Containers, TemporaryFileThatCannotBeMadeIsNamed)
{
    world.PutDistribution(ArchiveOf({{"license", Container(0, "a.txt", "x")}}));
    form = world.Start();
    // Unpack would create the destination, so this test calls UnpackLicense with a folder that was
    // never made.
    destination = "C:\\Missing";
    form->DPath->SetText(destination);
    form->WorkFolder = NewWorkFolder(world.services());
    EXPECT_FALSE(UnpackLicense());
    ASSERT_EQ(world.view.messages.size(), 1u);
    EXPECT_EQ(world.view.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(world.view.messages[0].text, "The temporary file C:\\Missing\\xxx.tmp cannot be created.");
}

// A product file that cannot be replaced is named with the reason, never
// taken for a damaged archive.
TEST_F(Containers, TargetInUseIsNamedWithTheReason)
{
    ASSERT_TRUE(files.MakeDir(destination));
    world.WriteFile(destination + "\\a.txt", "in use");
    // Holds the file open until the test ends, so the replacement is attempted while another user
    // has it.
    const FileHeldOpen held(world.Host(destination + "\\a.txt"));
    EXPECT_FALSE(Unpack(Container(0, "a.txt", "new")));
    EXPECT_EQ(world.MessageTexts(), std::vector<std::string>{"The file " + destination +
                                                             "\\a.txt cannot be replaced: it is in use by another "
                                                             "program."});
    // The failed replacement must leave the old content in place, not an emptied or half-written
    // file.
    EXPECT_EQ(Read("a.txt"), "in use");
    EXPECT_TRUE(NothingLeftBehind());
}

}  // namespace
