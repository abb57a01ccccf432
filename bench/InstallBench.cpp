// How fast and in how much memory the shipped setup program installs a
// product, against the Crypto++ decryptor alone on the same containers.
//
//   install_bench [MB ...]     (default: 10 100 500)
//
// For each size it generates 16 product files of that total size (and the
// product's own configuration file), packs them
// with the packaging tool under the build's secrets, times the decryptor alone
// over the containers, then runs setup.exe (terminal view) through a whole
// install into a fresh Windows root and reads the child's time and peak
// memory. Everything is measured in this one run on the same bytes.
#include "tools/Archive.h"
#include "tools/Container.h"
#include "tools/Manifest.h"
#include "tools/Secrets.h"

#include <cryptopp/default.h>
#include <cryptopp/files.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void WriteRandomFile(const fs::path& path, uint64_t size, std::mt19937_64& random)
{
    std::ofstream out(path, std::ios::binary);
    std::vector<uint64_t> block(8192);
    for (uint64_t done = 0; done < size;) {
        for (uint64_t& word : block)
            word = random();
        const uint64_t n = std::min<uint64_t>(size - done, block.size() * sizeof(uint64_t));
        out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
        done += n;
    }
}

struct Child {
    double seconds = 0;
    long peakKiB = 0;
    int status = 0;
};

// Runs setup.exe in a fresh root with the given terminal commands.
Child RunSetup(const fs::path& dist, const fs::path& root, const std::string& commands)
{
    fs::create_directories(root / "tmp");
    int input[2];
    if (pipe(input) != 0)
        return {};
    std::fflush(stdout);
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(input[0], 0);
        close(input[1]);
        if (freopen("/dev/null", "w", stdout) == nullptr)
            _exit(127);
        setenv("ORLISTO_WINROOT", root.c_str(), 1);
        setenv("ORLISTO_VIEW", "headless", 1);
        setenv("TMPDIR", (root / "tmp").c_str(), 1);
        const std::string program = (dist / "setup.exe").string();
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    if (write(input[1], commands.data(), commands.size()) < 0)
        perror("write");
    close(input[1]);
    Child child;
    rusage usage{};
    wait4(pid, &child.status, 0, &usage);
    child.seconds = Seconds(start);
    child.peakKiB = usage.ru_maxrss;
    return child;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<uint64_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::stoull(argv[i]));
    if (sizes.empty())
        sizes = {10, 100, 500};

    const Secrets secrets = ReadSecrets(ORLISTO_SECRETS_FILE);
    const std::vector<ManifestEntry> manifest = ReadManifest(ORLISTO_MANIFEST, ORLISTO_PRODUCT_FILES);
    const fs::path work = fs::temp_directory_path() / ("orlisto-bench-" + std::to_string(getpid()));
    std::mt19937_64 random(42);

    std::printf("%8s %12s %12s %12s %8s %12s %12s\n", "MB", "decrypt s", "install s", "install MB/s", "ratio",
                "peak MiB", "idle MiB");
    for (const uint64_t megabytes : sizes) {
        fs::remove_all(work);
        const fs::path products = work / "products", dist = work / "dist", containers = work / "containers";
        for (const fs::path& folder : {products, dist, containers})
            fs::create_directories(folder);
        std::vector<ManifestEntry> entries = manifest;
        const uint64_t total = megabytes << 20;
        // The configuration stays the product's own small INI file (the
        // record is written into it); the other sixteen share the size.
        const uint64_t share = total / (entries.size() - 1);
        for (ManifestEntry& entry : entries) {
            if (entry.baseName == "orlisto_cfg")
                continue;
            entry.productFile = products / entry.targetName;
            WriteRandomFile(entry.productFile, share, random);
        }
        BuildArchive(entries, dist / "orlinst.ilb", secrets.archivePassword, secrets.containerPassphrase,
                     StrongestZipEncryption());
        for (const char* name : {"setup.exe", "UnzDll.dll"})
            fs::copy_file(fs::path(ORLISTO_DIST_DIR) / name, dist / name);

        // The decryptor alone over the same containers, into nothing.
        for (const ManifestEntry& entry : entries)
            MakeContainer(entry.productFile, entry.kind, entry.targetName, containers / (entry.baseName + ".cry"),
                          secrets.containerPassphrase);
        fs::remove_all(products);
        const auto decryptStart = Clock::now();
        for (const ManifestEntry& entry : entries) {
            CryptoPP::FileSource((containers / (entry.baseName + ".cry")).c_str(), true,
                                 new CryptoPP::LegacyDecryptorWithMAC(secrets.containerPassphrase.c_str(),
                                                                      new CryptoPP::Redirector(CryptoPP::TheBitBucket())));
        }
        const double decrypt = Seconds(decryptStart);
        fs::remove_all(containers);

        const Child idle = RunSetup(dist, work / "idle", "x\n");
        const Child install = RunSetup(dist, work / "root", "n\nn\nn\nn\nd C:\\Orlisto\nn\nn\nx\n");
        const bool installed = fs::exists(work / "root" / "drive_c" / "Orlisto" / "orlisto.cfg");
        std::printf("%8llu %12.2f %12.2f %12.1f %8.2f %12.1f %12.1f%s\n", static_cast<unsigned long long>(megabytes),
                    decrypt, install.seconds, static_cast<double>(megabytes) / install.seconds,
                    install.seconds / decrypt, static_cast<double>(install.peakKiB) / 1024,
                    static_cast<double>(idle.peakKiB) / 1024, installed ? "" : "  (install FAILED)");
        std::fflush(stdout);
    }
    fs::remove_all(work);
    return 0;
}
