// How fast and in how much memory the shipped setup program installs a
// product, against the Crypto++ decryptor alone on the same containers.
//
//   install_bench [MB ...]     (default: 10 100 500)
//
// For each size it generates product files of that total size (and the
// product's own configuration file) in two layouts, 16 files that share it
// and one large file beside 15 small ones, packs them with the packaging tool under
// the build's secrets, times the decryptor alone over the containers, then
// runs the program through a whole install in a process of its own and reads
// that process's time, processor time (its threads together; more than its
// time when a second thread worked beside the first) and peak memory. The
// decryptor's processor time stands beside its time: well below it, the
// machine was busy with other work while the bench ran. The
// program's start-up, until its first page is up, is timed apart from the
// install, which is the rest of the run.
// Everything is measured in this one run on the same bytes. On Linux the
// process is setup.exe with its terminal view over the stand-in; the Windows
// build starts itself again for the program's install sequence over the real
// Win32 services. The Windows build runs under Wine with the test suite's
// prefix (see the README), for example:
//
//   wine build/windows-x64/bench/install_bench.exe 10 200 1000
#include "bench/SetupRun.h"
#include "platform/util/BufferedFileStream.h"
#include "support/Distribution.h"
#include "tools/Archive.h"
#include "tools/Container.h"

#include <cryptopp/default.h>
#include <cryptopp/files.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr std::int64_t kMemberTime = 1700000000;  // the members' date does not matter here
constexpr uint64_t kSmallFile = 4096;             // each small file beside one large one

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

// Packs a product of that size in one layout, times the decryptor alone and
// a whole install over it, and prints one line of the table.
void Measure(uint64_t megabytes, bool oneLargeFile, const fs::path& work, std::mt19937_64& random)
{
    const Secrets secrets = SampleSecrets();
    const std::vector<ManifestEntry> manifest = SampleManifest();
    fs::remove_all(work);
    const fs::path products = work / "products", dist = work / "dist", containers = work / "containers";
    for (const fs::path& folder : {products, dist, containers})
        fs::create_directories(folder);
    std::vector<ManifestEntry> entries = manifest;
    const uint64_t total = megabytes << 20;
    // The configuration stays the product's own small INI file (the
    // record is written into it); the other sixteen share the size, or
    // the program file takes it all and the rest are small.
    const uint64_t share = total / (entries.size() - 1);
    for (ManifestEntry& entry : entries) {
        if (entry.baseName == "orlisto_cfg")
            continue;
        entry.productFile = products / entry.targetName;
        const uint64_t size = !oneLargeFile ? share : entry.baseName == "orlistot" ? total : kSmallFile;
        WriteRandomFile(entry.productFile, size, random);
    }
    BuildArchive(entries, dist / "orlinst.ilb", secrets.archivePassword, secrets.containerPassphrase,
                 StrongestZipEncryption(), kMemberTime);
    for (const char* name : {"setup.exe", "UnzDll.dll"})
        fs::copy_file(BuiltDistributionFile(name), dist / name);

    // The decryptor alone over the same containers, into nothing. It reads
    // through a buffer as large as the program's, so that a small default
    // buffer (MinGW's) does not slow the yardstick.
    for (const ManifestEntry& entry : entries)
        MakeContainer(entry.productFile, entry.kind, entry.targetName, containers / (entry.baseName + ".cry"),
                      secrets.containerPassphrase);
    fs::remove_all(products);
    // Nothing the bench wrote is left for the system to write back while
    // either side is timed.
    for (const fs::path& folder : {dist, containers})
        for (const fs::directory_entry& file : fs::directory_iterator(folder))
            FlushToDisk(file.path());
    const auto decryptStart = Clock::now();
    const double decryptCpuStart = ProcessCpuSeconds();
    for (const ManifestEntry& entry : entries) {
        util::BufferedFileStream<std::ifstream> container(containers / (entry.baseName + ".cry"), std::ios::binary);
        CryptoPP::FileSource(container, true,
                             new CryptoPP::LegacyDecryptorWithMAC(secrets.containerPassphrase.c_str(),
                                                                  new CryptoPP::Redirector(CryptoPP::TheBitBucket())));
    }
    const double decrypt = Seconds(decryptStart);
    const double decryptCpu = ProcessCpuSeconds() - decryptCpuStart;
    fs::remove_all(containers);

    const SetupRun idle = RunSetup(dist, work / "idle", false);
    const SetupRun install = RunSetup(dist, work / "install", true);
    std::printf("%8llu %6s %12.2f %10.2f %12.2f %12.2f %12.1f %8.2f %14.2f %12.1f %12.1f%s\n",
                static_cast<unsigned long long>(megabytes), oneLargeFile ? "1" : "16", decrypt, decryptCpu,
                install.startupSeconds, install.seconds, static_cast<double>(megabytes) / install.seconds,
                install.seconds / decrypt, install.cpuSeconds, install.peakMiB, idle.peakMiB,
                install.installed ? "" : "  (install FAILED)");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> exitCode = RunAsSetupProcess(argc, argv))
        return *exitCode;
    std::vector<uint64_t> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::stoull(argv[i]));
    if (sizes.empty())
        sizes = {10, 100, 500};

    const fs::path work = fs::temp_directory_path() / ("orlisto-bench-" + std::to_string(std::random_device()()));
    std::mt19937_64 random(42);

    std::printf("%8s %6s %12s %10s %12s %12s %12s %8s %14s %12s %12s\n", "MB", "files", "decrypt s", "its CPU s",
                "start-up s", "install s", "install MB/s", "ratio", "run CPU s", "peak MiB", "idle MiB");
    for (const uint64_t megabytes : sizes) {
        for (const bool oneLargeFile : {false, true})
            Measure(megabytes, oneLargeFile, work, random);
    }
    fs::remove_all(work);
    return 0;
}
