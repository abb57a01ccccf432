// The packaging tool as a release engineer runs it: the real orlpack binary
// in a child process, with files in a temporary folder.
#include "cipher/EncipheredTexts.h"
#include "cipher/ttmp.h"
#include "tools/ContainerReader.h"
#include "tools/Manifest.h"

#include "tools/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <functional>
#include <regex>
#include <vector>

namespace {

// An exitCode of -1 means that the shell did not end normally; the tool's own codes seen here are
// 0, 1 for a failure and 2 for wrong usage.
struct Result {
    int exitCode;
    std::string out;
    std::string err;
};

// Makes one shell word of any text. Nothing is special within single quotes except the quote
// itself, which is written by closing, adding an escaped quote and opening again: it's becomes
// 'it'\''s'.
std::string Quote(const std::string& arg)
{
    std::string quoted = "'";
    for (const char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Gives the tests a way to run the tool and to make the inputs it needs. Everything lives in the
// test's own folder, which a fresh fixture object creates for each test.
class OrlpackTest : public TempFolderTest {
protected:
    // The streams go through the files stdin, stdout and stderr in the test's folder. Each run
    // overwrites them, so their content is copied into the Result before returning. An input file
    // is written even when the input is empty, which keeps the child from waiting on the terminal.
    Result Run(const std::vector<std::string>& args, const std::string& input = "")
    {
        std::string command = Quote(ORLPACK_PATH);
        for (const std::string& arg : args)
            command += " " + Quote(arg);
        command += " <" + Quote(Write("stdin", input).string()) + " >" + Quote((dir / "stdout").string()) + " 2>" +
                   Quote((dir / "stderr").string());
        const int status = std::system(command.c_str());
        // system returns a wait status, not an exit code, so it has to be unpacked with the
        // macros.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read(dir / "stdout"), Read(dir / "stderr")};
    }

    // Secrets whose built-in passphrase is the one this build deciphers with.
    std::string Secrets() { return Write("secrets.ini", SecretsText(BuiltinPassphrase)).string(); }

    // Product files and a manifest for the whole install.
    std::string Manifest(const std::string& extraLine = "")
    {
        // A folder that already exists makes this return false without throwing, so a test can ask
        // for several manifests.
        std::filesystem::create_directory(dir / "products");
        std::string manifest = "# test manifest\n";
        for (const std::string_view base : kContainerBaseNames) {
            const std::string name = std::string(base) + ".bin";
            Write("products/" + name, "product " + name);
            // For the name license this gives "license license.bin 3 license.bin"; extraLine then
            // follows as a line of its own and must bring its own line end.
            manifest += std::string(base) + " " + name + " 3 " + name + "\n";
        }
        return Write("products/manifest" + std::to_string(++manifests) + ".txt", manifest + extraLine).string();
    }

    // Numbers the manifest files. Tables of cases call Manifest several times before the first
    // run, so a fixed name would leave all their paths pointing at the last content.
    int manifests = 0;
};

// Uses the class that the setup program deciphers with, so a passing test shows that the two sides
// agree and not just that the tool can read itself.
std::string Decipher(const std::string& text)
{
    ttmp deciphering;
    return deciphering.DecipherText(text.c_str());
}

TEST_F(OrlpackTest, HelpAndUsage)
{
    const Result help = Run({"help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("usage: orlpack"), std::string::npos);
    // In turn: no command, an unknown one, a missing operand, a misspelt option, an option without
    // its value and an unknown encryption method. Each must give exit code 2, with the complaint
    // on stderr and nothing on stdout, so that a script reading stdout never takes an error for a
    // result.
    for (const auto& args : {std::vector<std::string>{}, {"frob"}, {"list"}, {"list", "--secret", "x", "a"},
                             {"encipher", "--secrets"}, {"archive", "--secrets", Secrets(), "--encryption", "rot13", "o"}}) {
        const Result r = Run(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_FALSE(r.err.empty());
        EXPECT_TRUE(r.out.empty());
    }
}

TEST_F(OrlpackTest, EncipheredTextDeciphersInTheSetupProgram)
{
    const std::string secrets = Secrets();
    // One line end after the text, LF or CRLF, is not part of it, so echo and a text editor give
    // the same result as exact input.
    for (const std::string input : {"Text one", "Text one\n", "Text one\r\n"}) {
        const Result r = Run({"encipher", "--secrets", secrets}, input);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(std::regex_match(r.out, std::regex("[0-9A-F]+\n")));
        // The output is passed on with its newline, so this also needs the deciphering to put up
        // with one after the hex digits.
        EXPECT_EQ(Decipher(r.out), "Text one");
    }
    // The limit counts the enciphered text, not the plain one. 468 characters alone make 936 hex
    // digits, and what the record adds takes it past 1023.
    const Result tooLong = Run({"encipher", "--secrets", secrets}, std::string(468, 'x'));
    EXPECT_EQ(tooLong.exitCode, 1);
    EXPECT_NE(tooLong.err.find("at most 1023"), std::string::npos) << tooLong.err;
}

TEST_F(OrlpackTest, TextsSourceHoldsTheSecretsEnciphered)
{
    const auto output = dir / "EncipheredTexts.cpp";
    const Result r = Run({"texts", "--secrets", Secrets(), "--output", output.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string source = Read(output);
    // The passphrase is the one value that appears in clear, since the setup program needs it to
    // decipher the others.
    EXPECT_NE(source.find(std::string("const char BuiltinPassphrase[] = \"") + BuiltinPassphrase + "\";"), std::string::npos);
    // The plain values are the defaults of SecretsText in TempFolder.h and have to change with
    // them.
    const std::pair<const char*, const char*> expected[] = {
        {"EncArchivePassword", "zip-pass"},
        {"EncContainerPassphrase", "container-pass"},
        {"EncInstallFailureMessage", "The installation failed."},
        {"EncDigestFailureMessage", "A product file failed its check."},
    };
    for (const auto& [name, plain] : expected) {
        std::smatch match;
        // The match holds iterators into source, so source must stay alive and unchanged until
        // match[1] has been used. ASSERT_TRUE ends the test when a name is absent, before an empty
        // match is deciphered.
        ASSERT_TRUE(std::regex_search(source, match, std::regex(std::string(name) + R"re(\[\] = "([0-9A-F]+)";)re"))) << name;
        EXPECT_EQ(Decipher(match[1]), plain) << name;
    }
}

TEST_F(OrlpackTest, ContainerUnpacksToTheNamedTarget)
{
    const auto product = Write("orlfilter2.ax", "plug-in bytes");
    const Result r = Run({"container", "--secrets", Secrets(), "--kind", "3", "--name", "orlfilter2.ax",
                          product.string(), (dir / "orlfilter2.cry").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The container is opened with the passphrase from the secrets file, not with the built-in
    // one. The size of 13 below is the length of "plug-in bytes".
    const ContainerContent content = CheckContainerFile(dir / "orlfilter2.cry", "container-pass");
    EXPECT_EQ(content.kind, 3);
    EXPECT_EQ(content.targetName, "orlfilter2.ax");
    EXPECT_EQ(content.contentSize, 13u);
}

TEST_F(OrlpackTest, ArchiveListsAndVerifies)
{
    const std::string secrets = Secrets();
    const std::string archive = (dir / "orlinst.ilb").string();
    const Result built = Run({"archive", "--secrets", secrets, "--manifest", Manifest(), archive});
    ASSERT_EQ(built.exitCode, 0) << built.err;
    EXPECT_NE(built.err.find("members encrypted with"), std::string::npos);

    const Result list = Run({"list", archive});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_TRUE(std::regex_search(list.out, std::regex(R"(orlistot\.cry +\d+ +\d+ +stored)")));
    // 17 is the number of names in kContainerBaseNames, one member for each. The counts in the
    // verify checks below rest on it too.
    EXPECT_NE(list.out.find("17 members"), std::string::npos);

    const Result verify = Run({"verify", "--secrets", secrets, archive});
    EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
    EXPECT_NE(verify.out.find("17 members verified"), std::string::npos);

    // The other file is valid in itself, with a built-in passphrase of 8 characters, so the run
    // gets as far as the archive and fails on the password. Each of the 17 members then counts as
    // a problem.
    const Result wrong = Run({"verify", "--secrets", Write("other.ini", SecretsText("Other!pw", "nope")).string(), archive});
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.out.find("FAIL  license.cry: it does not open with the archive password"), std::string::npos);
    EXPECT_NE(wrong.err.find("17 problems"), std::string::npos);
}

// The DOS date and time of the archive's first member, from its local header.
std::pair<unsigned, unsigned> FirstMemberDate(const std::string& zip)
{
    // Reads two bytes, low byte first, as zip stores its numbers. The casts to unsigned char keep
    // bytes above 0x7F from turning negative, and at() throws when the archive is too short.
    const auto field = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(zip.at(at)) | static_cast<unsigned char>(zip.at(at + 1)) << 8);
    };
    // The first local header starts at offset 0 and has the time at 10 and the date at 12; the
    // pair puts the date first.
    return {field(12), field(10)};
}

TEST_F(OrlpackTest, ArchiveIsDatedByTimeElseSourceDateEpoch)
{
    const std::string secrets = Secrets(), manifest = Manifest();
    const std::string archive = (dir / "orlinst.ilb").string();
    // Sets the variable in this process, from which the child inherits it, and removes it
    // afterwards so that later runs do not see it. A null epoch means not set, which differs from
    // an empty string: the last bad case needs the variable set but empty.
    const auto build = [&](const std::vector<std::string>& extra, const char* epoch) {
        if (epoch != nullptr)
            setenv("SOURCE_DATE_EPOCH", epoch, 1);
        else
            unsetenv("SOURCE_DATE_EPOCH");
        std::vector<std::string> args = {"archive", "--secrets", secrets, "--manifest", manifest};
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(archive);
        const Result r = Run(args);
        unsetenv("SOURCE_DATE_EPOCH");
        return r;
    };
    // A DOS date is (year - 1980) << 9 | month << 5 | day. 1700000000 falls on 2023-11-14, so 43
    // << 9 | 11 << 5 | 14 gives 0x576E. The second case sets both sources, with different times,
    // to show that the option wins; it also covers the spelling with an equals sign.
    const struct {
        std::vector<std::string> time;
        const char* epoch;
        std::pair<unsigned, unsigned> date;  // DOS date, time
        const char* source;
    } cases[] = {
        {{"--time", "1700000000"}, nullptr, {0x576E, 0xB1AA}, "dated 1700000000 (--time)"},
        {{"--time=951827696"}, "1700000000", {0x285D, 0x645C}, "dated 951827696 (--time)"},
        {{}, "1700000000", {0x576E, 0xB1AA}, "dated 1700000000 (SOURCE_DATE_EPOCH)"},
    };
    for (const auto& c : cases) {
        const Result r = build(c.time, c.epoch);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find(c.source), std::string::npos) << r.err;
        EXPECT_EQ(FirstMemberDate(Read(archive)), c.date) << c.source;
    }
    // The clock's value cannot be known beforehand, so only the named source is checked.
    const Result now = build({}, nullptr);
    EXPECT_NE(now.err.find("(the current time)"), std::string::npos) << now.err;

    // The builds above left an archive here. Without this removal the checks below that no file
    // exists would fail at once.
    std::filesystem::remove(archive);
    // A time that cannot be used counts as wrong usage, with exit code 2, and must not fall back
    // to the next source: a set but empty SOURCE_DATE_EPOCH is an error and not a reason to take
    // the clock. The trailing blank and the 20 digits, too many for 64 bits, show that the whole
    // text must be a number in range.
    const struct {
        std::vector<std::string> time;
        const char* epoch;
        const char* message;
    } bad[] = {
        {{"--time", "soon"}, nullptr, "--time takes the seconds since 1970-01-01 UTC as a whole number, not \"soon\""},
        {{"--time", "-5"}, nullptr, "not \"-5\""},
        {{"--time", "17e8"}, nullptr, "not \"17e8\""},
        {{"--time", ""}, nullptr, "not \"\""},
        {{"--time", "99999999999999999999"}, nullptr, "not \"99999999999999999999\""},
        {{}, "1700000000 ", "SOURCE_DATE_EPOCH takes the seconds since 1970-01-01 UTC as a whole number"},
        {{}, "", "SOURCE_DATE_EPOCH takes"},
    };
    for (const auto& c : bad) {
        const Result r = build(c.time, c.epoch);
        EXPECT_EQ(r.exitCode, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(archive)) << c.message;
    }
}

TEST_F(OrlpackTest, DistributionFolderVerifiesAgainstItsChecksumList)
{
    namespace fs = std::filesystem;
    const std::string secrets = Secrets();
    const fs::path pristine = dir / "pristine", dist = dir / "dist";
    fs::create_directory(pristine);
    ASSERT_EQ(Run({"archive", "--secrets", secrets, "--manifest", Manifest(), (pristine / "orlinst.ilb").string()}).exitCode, 0);
    Write("pristine/setup.exe", "MZ setup");
    Write("pristine/UnzDll.dll", "MZ unzip");
    // The list covers what lies in the folder at this moment, so the archive and the two
    // stand-alone files have to be there before it is made.
    const Result listed = Run({"checksums", pristine.string()});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // The list is the one sha256sum writes and checks.
    EXPECT_EQ(std::system(("cd " + Quote(pristine.string()) + " && sha256sum --quiet --strict -c SHA256SUMS").c_str()), 0);
    const Result sound = Run({"verify", "--secrets", secrets, pristine.string()});
    EXPECT_EQ(sound.exitCode, 0) << sound.out << sound.err;
    EXPECT_NE(sound.out.find("ok    setup.exe (SHA-256 as listed)"), std::string::npos) << sound.out;
    EXPECT_NE(sound.out.find("17 members verified"), std::string::npos) << sound.out;

    // Kept so that one case can add a line to a list that is otherwise right; only the added line
    // can then cause the failure.
    const std::string list = Read(pristine / "SHA256SUMS");
    // Each damage is a function because it must run after dist has been copied anew, not while the
    // table is built. It captures by reference, so it works on the folders of this test.
    const struct {
        const char* what;
        std::function<void()> damage;
        const char* message;
    } cases[] = {
        {"a changed file", [&] { Write("dist/setup.exe", "MZ setuP"); }, "FAIL  setup.exe: its SHA-256 differs from the list's"},
        {"a missing file", [&] { fs::remove(dist / "UnzDll.dll"); }, "FAIL  UnzDll.dll: listed, but not in the folder"},
        {"an unlisted file", [&] { Write("dist/extra.dll", "x"); }, "FAIL  extra.dll: in the folder, but not in the list"},
        {"a name outside the folder",
         [&] { Write("dist/SHA256SUMS", list + std::string(64, '0') + "  ../secrets.ini\n"); },
         "FAIL  ../secrets.ini: the listed name \"../secrets.ini\" holds '/'"},
        {"a damaged archive", [&] { Write("dist/orlinst.ilb", "PK not an archive"); }, "cannot open archive"},
        {"a malformed list", [&] { Write("dist/SHA256SUMS", "abc  setup.exe\n"); }, "line 1 is not \"<SHA-256>  <file name>\""},
        {"no list", [&] { fs::remove(dist / "SHA256SUMS"); }, "cannot read the checksum list"},
    };
    for (const auto& c : cases) {
        // Starts each case from a sound copy, so one damage cannot hide behind the one before.
        // Without the recursive option copy takes only the files directly in the folder, which is
        // enough for this flat one.
        fs::remove_all(dist);
        fs::copy(pristine, dist);
        c.damage();
        const Result r = Run({"verify", "--secrets", secrets, dist.string()});
        EXPECT_EQ(r.exitCode, 1) << c.what;
        // Findings about single files and errors that end the run may come on different streams,
        // so both are searched.
        EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << c.what << ": " << r.out << r.err;
    }

    // The build's own distribution carries its list.
    const Result built = Run({"verify", "--secrets", ORLISTO_SECRETS_FILE, ORLISTO_DIST_DIR});
    // This run reads the real build output, so the distribution and its secrets file must have
    // been built before the test starts.
    EXPECT_EQ(built.exitCode, 0) << built.out << built.err;
}

TEST_F(OrlpackTest, ErrorsAreNamedAndFail)
{
    const std::string secrets = Secrets();
    const std::string product = Write("p.txt", "x").string();
    const std::string out = (dir / "out").string();
    // Builds the arguments for one container; an empty from stands for the sound product file, so
    // most cases vary just the kind or the name.
    const auto container = [&](const std::string& kind, const std::string& name, const std::string& from = "") {
        return std::vector<std::string>{"container", "--secrets", secrets, "--kind", kind, "--name", name,
                                        from.empty() ? product : from, out};
    };
    const auto archive = [&](const std::string& manifest, const std::string& to) {
        return std::vector<std::string>{"archive", "--secrets", secrets, "--manifest", manifest, to};
    };
    // The whole table is built before the first run, so its manifests and secrets files exist side
    // by side and need names of their own. The product zzz.bin is never written, yet the expected
    // message is about the set: an unknown name must be reported before a missing file. The name
    // of 256 letters is one byte over the limit, and "seven!7" one character short of 8.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {container("0", "p.txt", (dir / "missing.txt").string()), "product file not found"},
        {container("0", ""), "the target name is empty"},
        {container("0", "sub/p.txt"), "holds '/'"},
        {container("0", "sub\\p.txt"), "holds '\\'"},
        {container("0", "C:p.txt"), "holds ':'"},
        {container("0", "p\x1b.txt"), "control character"},
        {container("0", "."), "is not a file name"},
        {container("0", ".."), "is not a file name"},
        {container("0", std::string(256, 'a')), "longer than 255 bytes"},
        {container("256", "p.txt"), "outside 0..255"},
        {container("-1", "p.txt"), "outside 0..255"},
        {container("3x", "p.txt"), "is not a number"},
        {archive(Manifest("license license.bin 0 license.txt\n"), out), "duplicate base name \"license\""},
        {archive(Manifest("zzz zzz.bin 0 zzz.bin\n"), out), "never unpacks: zzz"},
        {archive(Manifest(), (dir / "no-such-folder" / "a.ilb").string()), "does not exist"},
        {archive(Manifest(), dir.string()), "it is a folder"},
        {{"verify", "--secrets", secrets, product}, "cannot open archive"},
        {{"encipher", "--secrets", (dir / "none.ini").string()}, "cannot open the secrets file"},
        {{"encipher", "--secrets", Write("s1.ini", SecretsText("seven!7")).string()}, "exactly 8 printable ASCII"},
        {{"encipher", "--secrets", Write("s2.ini", SecretsText() + "colour = red\n").string()}, "unknown key \"colour\""},
        {{"encipher", "--secrets", Write("s3.ini", "builtin_passphrase = 12345678\n").string()}, "missing key \"archive_password\""},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << "expected \"" << c.message << "\" in: " << r.err;
        // A failed command must leave no output file. As out is shared by the cases, a file
        // wrongly written by one would also fail those after it.
        EXPECT_FALSE(std::filesystem::exists(out)) << c.message;
    }
    const std::string manifest = Manifest();
    // Manifest writes the product files anew on each call, so the removal has to follow the last
    // call.
    std::filesystem::remove(dir / "products" / "readme.bin");
    const Result missing = Run(archive(manifest, out));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("product file not found for \"readme\""), std::string::npos) << missing.err;
}

}  // namespace
