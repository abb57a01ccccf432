// orlpack: the packaging tool that enciphers the setup program's hidden texts
// and builds the password-protected install archive from the product files.
#include "platform/util/ReplaceByRename.h"
#include "tools/Archive.h"
#include "tools/Checksums.h"
#include "tools/CommandLine.h"
#include "tools/Progress.h"
#include "tools/Secrets.h"
#include "tools/Texts.h"

#include <zip.h>

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string_view>

namespace fs = std::filesystem;

namespace {

// Returned for a thrown error and also when verify runs to its end but finds problems, so a script
// can test the status alone.
constexpr int kFailed = 1;
constexpr int kBadUsage = 2;

// Takes the text from standard input and prints only the hex on standard output, so the result can
// be piped. The prompt goes to standard error for that reason, and only when a terminal is
// attached.
int Encipher(const Arguments& args)
{
    args.Positional(0);
    const Secrets secrets = ReadSecrets(args.Required("secrets"));
    if (isatty(STDIN_FILENO))
        std::cerr << "orlpack: type the text, then Ctrl-D\n";
    std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
    // Drops one line feed at most: "abc\n\n" keeps its first line break and is enciphered as
    // "abc\n".
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    // Tested apart from the line feed, so "abc\r\n" and "abc\r" both come down to "abc".
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    std::cout << EncipherText(text, secrets.builtinPassphrase) << '\n';
    return 0;
}

// Writes a whole file; a failed run leaves no half file.
void WriteReplacing(const fs::path& output, const std::string& text)
{
    const bool written = util::ReplaceByRename(output, [&text](const fs::path& partial) {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes the buffer, so a write that fails only now, as on a full disk, still
        // shows in fail(). Left to the destructor, that error would be lost and the partial file
        // taken for complete.
        out.close();
        return !out.fail();
    });
    if (!written)
        throw std::runtime_error("cannot write " + output.string());
}

int Texts(const Arguments& args)
{
    args.Positional(0);
    const Secrets secrets = ReadSecrets(args.Required("secrets"));
    // Both arguments are evaluated before the write begins, so a missing option or a failure to
    // make the source leaves an existing output file as it was.
    WriteReplacing(args.Required("output"), MakeEncipheredTextsSource(secrets));
    return 0;
}

int Checksums(const Arguments& args)
{
    const fs::path folder = args.Positional(1)[0];
    // The list's text is complete before WriteReplacing starts, so no partial file of its own
    // stands in the folder while the folder is being read.
    WriteReplacing(folder / kChecksumListName, ChecksumListText(folder));
    std::cerr << "orlpack: wrote " << (folder / kChecksumListName).string() << '\n';
    return 0;
}

int Container(const Arguments& args)
{
    const auto& files = args.Positional(2);
    const Secrets secrets = ReadSecrets(args.Required("secrets"));
    // Parsed before MakeContainer is called, so a kind that is refused stops the command before
    // any container is made.
    const int kind = ParseTargetKind(args.Required("kind"));
    MakeContainer(files[0], kind, args.Required("name"), files[1], secrets.containerPassphrase,
                  ProgressPrinter("enciphering"));
    return 0;
}

// An empty name stands for an option that was not given, which is what Archive passes as its
// default. Other names must match exactly, case included: "AES256" throws.
ZipEncryption ChooseEncryption(const std::string& name)
{
    if (name.empty())
        return StrongestZipEncryption();
    if (name == "aes256")
        return ZipEncryption::Aes256;
    if (name == "pkware")
        return ZipEncryption::TraditionalPkware;
    throw UsageError("--encryption takes aes256 or pkware, not \"" + name + "\"");
}

// The chosen time with a label of its origin for the log line. source points to a string literal,
// so nothing owns or frees it.
struct MemberTime {
    std::int64_t seconds;
    const char* source;
};

// Seconds since 1970-01-01 UTC in decimal; source names where the text came from.
std::int64_t ParseTime(const std::string& text, const std::string& source)
{
    std::int64_t seconds = -1;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seconds);
    // The three tests catch different input: error is set for empty text, for text with no leading
    // number and for overflow; stop falls short of end for "12s"; and "-5" parses but is negative.
    // "0" passes, while "+5" and a leading space are refused, since from_chars accepts neither.
    if (error != std::errc() || stop != end || seconds < 0)
        throw UsageError(source + " takes the seconds since 1970-01-01 UTC as a whole number, not \"" + text + "\"");
    return seconds;
}

// When the archive's members are dated: --time, else SOURCE_DATE_EPOCH, else now.
MemberTime ChooseMemberTime(const Arguments& args)
{
    if (args.Has("time"))
        return {ParseTime(args.Required("time"), "--time"), "--time"};
    // A variable that is set but empty is not passed over: it reaches ParseTime and throws, rather
    // than silently dating the archive by the clock.
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"))
        return {ParseTime(epoch, "SOURCE_DATE_EPOCH"), "SOURCE_DATE_EPOCH"};
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return {std::chrono::duration_cast<std::chrono::seconds>(now).count(), "the current time"};
}

// Settles the options first, then reads the secrets and the manifest, and checks the entries
// before BuildArchive, so an error in any of these ends the run before the build starts.
int Archive(const Arguments& args)
{
    const fs::path output = args.Positional(1)[0];
    const ZipEncryption encryption = ChooseEncryption(args.Optional("encryption", ""));
    const MemberTime time = ChooseMemberTime(args);
    const Secrets secrets = ReadSecrets(args.Required("secrets"));
    const fs::path manifest = args.Required("manifest");
    const fs::path products = args.Optional("products", manifest.parent_path().string());
    const std::vector<ManifestEntry> entries = ReadManifest(manifest, products);
    CheckInstallSet(entries);

    // Prints the seconds as chosen, before they are held to the years a zip can store. Passing the
    // printed number as --time dates a later build alike.
    std::cerr << "orlpack: members encrypted with " << ZipEncryptionName(encryption) << ", dated " << time.seconds
              << " (" << time.source << ")\n";
    ArchiveProgress progress;
    // index counts from 0 and is shown from 1: index 0 of 12 prints "[ 1/12]".
    progress.container = [](size_t index, size_t count, const ManifestEntry& entry) {
        std::cerr << "orlpack: [" << std::setw(2) << index + 1 << "/" << count << "] " << entry.baseName << ".cry <- "
                  << entry.productFile.string() << " (kind " << entry.kind << ", " << entry.targetName << ")\n";
    };
    progress.containerBytes = ProgressPrinter("enciphering");
    // The total only decides how the writing progress is set up. A file whose size cannot be read
    // therefore counts as 0 here instead of ending the run.
    std::uint64_t total = 0;
    for (const ManifestEntry& entry : entries) {
        std::error_code ignored;
        const auto size = fs::file_size(entry.productFile, ignored);
        total += ignored ? 0 : size;
    }
    progress.writing = ProgressPrinter("writing the archive", total >= ProgressPrinter::kMinimumBytes);
    BuildArchive(entries, output, secrets.archivePassword, secrets.containerPassphrase, encryption, time.seconds,
                 progress);
    std::cerr << "orlpack: wrote " << output.string() << " (" << entries.size() << " containers)\n";
    return 0;
}

// Maps libzip's encryption constants to words. A method without a case reads "other", so an
// unusual member is still listed.
const char* EncryptionName(std::uint16_t method)
{
    switch (method) {
    case ZIP_EM_NONE: return "none";
    case ZIP_EM_TRAD_PKWARE: return "PKWARE";
    case ZIP_EM_AES_128: return "AES-128";
    case ZIP_EM_AES_192: return "AES-192";
    case ZIP_EM_AES_256: return "AES-256";
    default: return "other";
    }
}

// Needs no secrets file: names, sizes and methods are read without a password.
int List(const Arguments& args)
{
    const std::vector<ArchiveMember> members = ListArchive(args.Positional(1)[0]);
    // The widths repeat those of the member rows below, and both must change together. A width
    // applies to the next item only, while left and right hold until changed. A name longer than
    // 20 characters is not cut but pushes its row to the right.
    std::cout << std::left << std::setw(20) << "member" << std::right << std::setw(12) << "size" << std::setw(12)
              << "stored" << "  compression  encryption\n";
    for (const ArchiveMember& m : members)
        std::cout << std::left << std::setw(20) << m.name << std::right << std::setw(12) << m.size << std::setw(12)
                  << m.compressedSize << "  " << std::left << std::setw(11)
                  << (m.compression == ZIP_CM_STORE ? "stored" : "compressed") << "  " << EncryptionName(m.encryption)
                  << '\n';
    std::cout << members.size() << " member" << (members.size() == 1 ? "" : "s") << '\n';
    return 0;
}

// Checks a distribution folder's files against its checksum list; the number of problems.
size_t VerifyFolder(const fs::path& folder)
{
    const ChecksumCheck check = CheckChecksumList(folder);
    for (const std::string& name : check.sound)
        std::cout << "ok    " << name << " (SHA-256 as listed)\n";
    for (const std::string& problem : check.problems)
        std::cout << "FAIL  " << problem << '\n';
    return check.problems.size();
}

// Adds up the problems of three checks: the checksum list (folders only), the members and the
// missing containers. None stops the others, so one run reports them all: 1 bad checksum, 2
// missing containers and 1 bad member give 4 and status 1.
int Verify(const Arguments& args)
{
    const fs::path given = args.Positional(1)[0];
    const Secrets secrets = ReadSecrets(args.Required("secrets"));
    const bool folder = fs::is_directory(given);
    const fs::path archive = folder ? given / "orlinst.ilb" : given;
    size_t problems = folder ? VerifyFolder(given) : 0;
    const ArchiveCheck check = VerifyArchive(archive, secrets.archivePassword, secrets.containerPassphrase);
    problems += check.missing.size();
    for (const MemberCheck& m : check.members) {
        if (m.problem.empty())
            std::cout << "ok    " << std::left << std::setw(20) << m.name << " kind " << std::setw(3) << m.content.kind
                      << " " << m.content.targetName << " (" << m.content.contentSize << " bytes, MD5 "
                      << m.content.contentMd5 << ")\n";
        else
            std::cout << "FAIL  " << m.name << ": " << m.problem << '\n';
        problems += m.problem.empty() ? 0 : 1;
    }
    for (const std::string& base : check.missing)
        std::cout << "FAIL  " << base << ".cry: missing; the setup program unpacks it\n";
    if (problems == 0) {
        std::cout << given.string() << ": " << check.members.size() << " members verified\n";
        return 0;
    }
    std::cerr << "orlpack: " << given.string() << ": " << problems << " problem" << (problems == 1 ? "" : "s") << '\n';
    return kFailed;
}

// Declared ahead because the definitions form a circle: kCommands points to Help, which prints
// Usage, which reads kCommands.
int Help(const Arguments& args);

// A command: what it is called, the options it takes, and its lines of the usage.
struct Command {
    const char* name;
    int (*run)(const Arguments& args);
    // Names without the leading dashes. Run hands them to Arguments together with the words of the
    // command line.
    std::vector<std::string_view> options;
    const char* synopsis;
    const char* description;
};

// The one list behind both Run and Usage: a new entry can be called and appears in the help, in
// this order, with no other change.
const Command kCommands[] = {
    {"encipher", Encipher, {"secrets"}, "encipher --secrets FILE",
     "Read a text on standard input (one final line break is dropped) and print\n"
     "it enciphered under the built-in passphrase, as upper-case hex."},
    {"texts", Texts, {"secrets", "output"}, "texts --secrets FILE --output FILE.cpp",
     "Write the C++ source of the setup program's enciphered texts."},
    {"container", Container, {"secrets", "kind", "name"},
     "container --secrets FILE --kind K --name TARGET PRODUCT OUTPUT",
     "Make one payload container: PRODUCT unpacks to TARGET in the folder of\n"
     "kind K (0 destination folder, 3 its plugin folder, 1 Windows, 2 system)."},
    {"archive", Archive, {"secrets", "manifest", "products", "encryption", "time"},
     "archive --secrets FILE --manifest FILE [--products DIR] [--encryption aes256|pkware]\n"
     "          [--time SECONDS] OUTPUT",
     "Build the install archive from a manifest (lines: base product kind target).\n"
     "Product files are taken from DIR, by default the manifest's folder. The\n"
     "members are encrypted with AES-256 unless pkware is asked for, and dated\n"
     "SECONDS since 1970-01-01 UTC (held to the years 1980 to 2107 that a zip\n"
     "holds), by default SOURCE_DATE_EPOCH, else the current time. The same\n"
     "inputs and time give the same archive, byte for byte."},
    {"list", List, {}, "list ARCHIVE", "List the members of an archive with their sizes and encryption."},
    {"checksums", Checksums, {}, "checksums FOLDER",
     "Write FOLDER/SHA256SUMS: the SHA-256 of every file of the distribution\n"
     "folder (sha256sum -c SHA256SUMS checks it)."},
    {"verify", Verify, {"secrets"}, "verify --secrets FILE ARCHIVE|FOLDER",
     "Check every member: archive password, container passphrase and MAC,\n"
     "header, MD5 of the content; and that no container of the install is missing.\n"
     "For a distribution folder, first check its files against its SHA256SUMS\n"
     "(none missing, changed or unlisted), then its orlinst.ilb."},
    {"help", Help, {}, "help", "Show this text."},
};

std::string Usage()
{
    std::string usage = "usage: orlpack <command> [options] [arguments]\n"
                        "\n"
                        "Secrets are never taken from the command line: --secrets names the settings\n"
                        "file (key = value lines), and the text to encipher comes on standard input.\n"
                        "\n"
                        "commands:\n";
    for (const Command& command : kCommands) {
        // Only the synopsis's first line is indented here, so a longer one carries the spaces of
        // its further lines itself.
        usage += std::string("  ") + command.synopsis + "\n";
        // Split into lines so that each gets the same indent; the descriptions in the table hold
        // bare line breaks.
        std::istringstream lines(command.description);
        for (std::string line; std::getline(lines, line);)
            usage += "      " + line + "\n";
    }
    // These numbers repeat kFailed and kBadUsage and must be kept in step with them.
    return usage + "\nExit status: 0 success, 1 failure, 2 wrong command line.\n";
}

int Help(const Arguments&)
{
    std::cout << Usage();
    return 0;
}

int Run(const std::string& name, const std::vector<std::string>& rest)
{
    // Arguments is built only once the command is known, because the options it accepts differ by
    // command. The temporary lives until run returns.
    for (const Command& command : kCommands)
        if (name == command.name)
            return command.run(Arguments(rest, command.options));
    throw UsageError("unknown command \"" + name + "\"");
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        // Goes to standard error with a failing status, whereas help that was asked for goes to
        // standard output with status 0.
        std::cerr << Usage();
        return kBadUsage;
    }
    if (args[0] == "--help" || args[0] == "-h")
        return Help(Arguments({}, {}));
    try {
        // args is not empty here, so begin() + 1 is valid; with a lone command it equals end() and
        // the rest is empty.
        return Run(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
    } catch (const UsageError& e) {
        // Handlers are tried in order, so this one stands before the general one to give a wrong
        // command line status 2 and a pointer to the help.
        std::cerr << "orlpack " << args[0] << ": " << e.what() << "\n(orlpack help shows the commands)\n";
        return kBadUsage;
    } catch (const std::exception& e) {
        std::cerr << "orlpack " << args[0] << ": " << e.what() << '\n';
        return kFailed;
    }
}
