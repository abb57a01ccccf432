// Checking a product file as it stands on disk while it is still written.
#include "install/DigestBehindWriter.h"

#include <cryptopp/hex.h>
// Must stand before md5.h is included: the header offers the name CryptoPP::Weak only when this is
// defined.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/md5.h>

#include <algorithm>
#include <istream>
#include <vector>

namespace {

constexpr std::size_t kBlock = 1 << 20;

// The source pumps everything through in its constructor and owns the encoder and sink attached to
// it, so neither is deleted here.
std::string UpperHex(const CryptoPP::byte* bytes, std::size_t length)
{
    std::string hex;
    CryptoPP::StringSource(bytes, length, true, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), true));
    return hex;
}

}  // namespace

// The thread starts within the initialiser list and uses the other members at once, so they must
// all be made before reader_.
DigestBehindWriter::DigestBehindWriter(sys::FileSystem& files, std::string path)
    : files_(files), path_(std::move(path)), reader_([this] { Read(); })
{
}

DigestBehindWriter::~DigestBehindWriter()
{
    {
        // Set under the lock, so that the reader cannot miss it between testing its condition and
        // going to sleep.
        const std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    changed_.notify_all();
    if (reader_.joinable())
        reader_.join();
}

// The count is the total from the start of the file, not what was added since the last call.
void DigestBehindWriter::WrittenOut(std::uint64_t bytes)
{
    {
        const std::lock_guard lock(mutex_);
        writtenOut_ = bytes;
    }
    changed_.notify_all();
}

// To be called once, as a joined thread cannot be joined again. After the join the reader is gone,
// so thrown_ and digest_ are read without the lock.
std::optional<std::string> DigestBehindWriter::Closed()
{
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
    reader_.join();
    if (thrown_)
        std::rethrow_exception(thrown_);
    return digest_;
}

// Hashes what the writer has written out, block by block, never reading
// past it while the file is open; once it is closed, reads to its end.
void DigestBehindWriter::Read()
{
    try {
        auto in = files_.OpenRead(path_);
        // Like each early return here, this leaves digest_ empty, and Closed then gives nothing.
        if (!in)
            return;
        CryptoPP::Weak::MD5 md5;
        std::vector<char> block(kBlock);
        const auto hash = [&](std::size_t length) {
            md5.Update(reinterpret_cast<const CryptoPP::byte*>(block.data()), length);
        };
        for (std::uint64_t read = 0;;) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return abandoned_ || closed_ || writtenOut_ > read; });
            if (abandoned_)
                return;
            // Both are copied under the lock, which is then released so that the writer is not
            // held up while the file is read.
            const bool closed = closed_;
            const std::uint64_t readable = writtenOut_;
            lock.unlock();
            if (closed)
                break;
            while (read < readable) {
                // With 1 MiB read and 2.5 MiB readable, this takes 1 MiB and then 0.5 MiB.
                const auto length = static_cast<std::streamsize>(std::min<std::uint64_t>(kBlock, readable - read));
                if (!in->read(block.data(), length))
                    return;  // the file is shorter than written, or unreadable
                hash(static_cast<std::size_t>(length));
                read += static_cast<std::uint64_t>(length);
            }
        }
        // The last block is usually short: read() then fails, but gcount() still tells how much
        // came. With 1.5 MiB left, it hashes 1 MiB, then 0.5 MiB, and ends when nothing comes.
        while (in->read(block.data(), static_cast<std::streamsize>(block.size())) || in->gcount() > 0)
            hash(static_cast<std::size_t>(in->gcount()));
        if (in->bad())
            return;
        CryptoPP::byte digest[CryptoPP::Weak::MD5::DIGESTSIZE];
        md5.Final(digest);
        digest_ = UpperHex(digest, sizeof digest);
    } catch (...) {
        // An exception leaving a thread's function would end the program, so it is kept for Closed
        // to throw again.
        thrown_ = std::current_exception();
    }
}
