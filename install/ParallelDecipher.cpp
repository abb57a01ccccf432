#include "install/ParallelDecipher.h"

#include "container/LegacyKeys.h"

#include <cryptopp/misc.h>

#include <algorithm>
#include <cstring>

namespace {

using CryptoPP::byte;

constexpr std::size_t kPiecesPerThread = 8;
constexpr std::size_t kMostPieces = 128;  // a chunk of at most 8 MiB, however many threads

}  // namespace

unsigned ParallelDecipher::MachineThreads()
{
    return std::max(1u, std::thread::hardware_concurrency());
}

ParallelDecipher::ParallelDecipher(std::string passphrase, unsigned threads)
    : passphrase_(std::move(passphrase)),
      chunkSize_(kPiece * std::min<std::size_t>(kMostPieces, kPiecesPerThread * std::max(1u, threads)))
{
    try {
        for (unsigned thread = 1; thread < threads; ++thread)
            workers_.emplace_back([this] { Work(); });
    } catch (...) {
        StopWorkers();
        throw;
    }
}

ParallelDecipher::~ParallelDecipher()
{
    StopWorkers();
}

void ParallelDecipher::StopWorkers()
{
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
    workers_.clear();
}

ParallelDecipher::Outcome ParallelDecipher::Run(std::istream& in, const Write& write, const std::function<bool()>& goOn)
{
    write_ = &write;
    heldBackLength_ = 0;
    if (!CheckKey(in))
        return Outcome::Refused;
    for (std::vector<byte>& buffer : buffers_)
        buffer.resize(chunkSize_);
    // However the run ends, no thread is left inside a chunk.
    struct Settle {
        ParallelDecipher& decipher;
        ~Settle() { decipher.Finish(); }
    } settle{*this};

    // While the threads decipher one chunk, the calling thread hands on the
    // chunk before and reads the next into its buffer.
    std::size_t length[2] = {Read(in, buffers_[0]), 0};
    std::size_t current = 0;
    bool anyDeciphered = false;
    while (length[current] > 0) {
        if (!goOn())
            return Outcome::Interrupted;
        if (in.bad() || length[current] % kBlock != 0)
            return Outcome::Refused;
        Start(buffers_[current].data(), length[current]);
        const std::size_t other = 1 - current;
        if (anyDeciphered)
            Emit(buffers_[other].data(), length[other]);
        length[other] = Read(in, buffers_[other]);
        Finish();
        anyDeciphered = true;
        current = other;
    }
    if (in.bad() || !anyDeciphered)
        return Outcome::Refused;
    Emit(buffers_[1 - current].data(), length[1 - current]);
    return EndsWell() ? Outcome::Deciphered : Outcome::Refused;
}

// Reads the salt and the key check; derives the keys and checks that the
// key check deciphers as it must.
bool ParallelDecipher::CheckKey(std::istream& in)
{
    byte head[LegacyKeys::kSaltLength + kBlock];
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (in.gcount() != static_cast<std::streamsize>(sizeof head))
        return false;
    const byte* keyCheck = head + LegacyKeys::kSaltLength;
    const LegacyKeys keys = DeriveLegacyKeys(passphrase_, head);
    cipher_.SetKey(keys.key);
    mac_.SetKey(keys.macKey, keys.macKey.size());
    byte check[kBlock];
    std::copy(keyCheck, keyCheck + kBlock, check);
    cipher_.Decipher(keys.iv, check, kBlock);
    std::copy(keyCheck, keyCheck + kBlock, lastCipher_);
    return CryptoPP::VerifyBufsEqual(check, keys.keyCheck, kBlock);
}

std::size_t ParallelDecipher::Read(std::istream& in, std::vector<byte>& buffer)
{
    in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    return static_cast<std::size_t>(in.gcount());
}

// Hands a chunk's pieces to the threads, each with the cipher block before
// it, saved now because the pieces are deciphered in place.
void ParallelDecipher::Start(byte* chunk, std::size_t length)
{
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return helping_ == 0; });
        chunk_ = chunk;
        chunkLength_ = length;
        pieces_ = (length + kPiece - 1) / kPiece;
        ivs_.resize(pieces_ * kBlock);
        std::copy(lastCipher_, lastCipher_ + kBlock, ivs_.begin());
        for (std::size_t k = 1; k < pieces_; ++k)
            std::copy(chunk + k * kPiece - kBlock, chunk + k * kPiece, ivs_.begin() + k * kBlock);
        std::copy(chunk + length - kBlock, chunk + length, lastCipher_);
        nextPiece_ = 0;
        piecesDone_ = 0;
        ++generation_;
    }
    wake_.notify_all();
}

// Deciphers pieces of the current chunk until none is left; how many it did.
std::size_t ParallelDecipher::DecipherPieces()
{
    std::size_t done = 0;
    for (std::size_t k; (k = nextPiece_.fetch_add(1)) < pieces_; ++done)
        cipher_.Decipher(ivs_.data() + k * kBlock, chunk_ + k * kPiece, std::min(kPiece, chunkLength_ - k * kPiece));
    return done;
}

// The calling thread's share of the current chunk, then its wait for the rest.
void ParallelDecipher::Finish()
{
    const std::size_t done = DecipherPieces();
    std::unique_lock lock(mutex_);
    piecesDone_ += done;
    done_.wait(lock, [this] { return piecesDone_ == pieces_ && helping_ == 0; });
}

void ParallelDecipher::Work()
{
    unsigned long long seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
        if (quit_)
            return;
        seen = generation_;
        ++helping_;
        lock.unlock();
        const std::size_t done = DecipherPieces();
        lock.lock();
        piecesDone_ += done;
        --helping_;
        done_.notify_all();
    }
}

// Passes on a deciphered chunk, holding back its last kHeldBack bytes.
void ParallelDecipher::Emit(const byte* plain, std::size_t length)
{
    if (length >= kHeldBack) {
        Pass(heldBack_, heldBackLength_);
        Pass(plain, length - kHeldBack);
        std::copy(plain + length - kHeldBack, plain + length, heldBack_);
        heldBackLength_ = kHeldBack;
        return;
    }
    std::copy(plain, plain + length, heldBack_ + heldBackLength_);
    heldBackLength_ += length;
    if (heldBackLength_ > kHeldBack) {
        const std::size_t over = heldBackLength_ - kHeldBack;
        Pass(heldBack_, over);
        std::memmove(heldBack_, heldBack_ + over, kHeldBack);
        heldBackLength_ = kHeldBack;
    }
}

void ParallelDecipher::Pass(const byte* plain, std::size_t length)
{
    if (length == 0)
        return;
    mac_.Update(plain, length);
    (*write_)(reinterpret_cast<const char*>(plain), length);
}

// What was held back ends in the padding (1 to 8 bytes, each holding their
// number) and before it the MAC of all the data, compared in constant time.
bool ParallelDecipher::EndsWell()
{
    const byte pad = heldBack_[heldBackLength_ - 1];
    if (pad < 1 || pad > kBlock || heldBackLength_ < pad + LegacyKeys::kMacLength)
        return false;
    if (std::any_of(heldBack_ + heldBackLength_ - pad, heldBack_ + heldBackLength_, [pad](byte b) { return b != pad; }))
        return false;
    const std::size_t data = heldBackLength_ - pad - LegacyKeys::kMacLength;
    Pass(heldBack_, data);
    byte mac[LegacyKeys::kMacLength];
    mac_.Final(mac);
    return CryptoPP::VerifyBufsEqual(mac, heldBack_ + data, sizeof mac);
}
