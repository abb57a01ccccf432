#pragma once

#include "install/DesEde2Cbc.h"

#include <cryptopp/hmac.h>
#include <cryptopp/sha.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <istream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Deciphers a container in Crypto++'s legacy password-based format with MAC
// (container/LegacyKeys.h) on several threads, giving the plain text that
// Crypto++'s LegacyDecryptorWithMAC gives and refusing what it refuses: a
// wrong key check, a cipher text that is no whole number of blocks, bad
// padding, a wrong MAC. CBC decryption needs for each block only that cipher
// block and the one before, so the container is read in chunks that the
// threads share in pieces; the calling thread meanwhile authenticates and
// hands on the chunk before, in order, then helps. Memory stays at two chunks.
class ParallelDecipher {
public:
    // threads: how many decipher at once, the calling thread among them.
    ParallelDecipher(std::string passphrase, unsigned threads);
    ~ParallelDecipher();
    ParallelDecipher(const ParallelDecipher&) = delete;
    ParallelDecipher& operator=(const ParallelDecipher&) = delete;

    enum class Outcome {
        Deciphered,   // every check passed; write had all the plain text
        Refused,      // a check failed (or the container could not be read to its end)
        Interrupted,  // goOn said no, between two chunks
    };
    using Write = std::function<void(const char* bytes, std::size_t length)>;
    // Reads the container from in to its end, handing the plain text in order
    // to write; what it handed on before a refusal is not to be used. goOn is
    // asked before each chunk.
    Outcome Run(std::istream& in, const Write& write, const std::function<bool()>& goOn);

    // The threads a machine's containers are deciphered on: all it has.
    static unsigned MachineThreads();

    // A piece is what one thread deciphers at a time; a chunk, the cipher
    // text read at a time, gives each thread a few, so that one held up by
    // other work does not hold up the chunk.
    static constexpr std::size_t kPiece = 64 * 1024;
    std::size_t ChunkSize() const { return chunkSize_; }

private:
    static constexpr std::size_t kBlock = DesEde2CbcDecryption::kBlock;

    void StopWorkers();
    bool CheckKey(std::istream& in);
    static std::size_t Read(std::istream& in, std::vector<CryptoPP::byte>& buffer);
    void Start(CryptoPP::byte* chunk, std::size_t length);
    std::size_t DecipherPieces();
    void Finish();
    void Work();
    void Emit(const CryptoPP::byte* plain, std::size_t length);
    void Pass(const CryptoPP::byte* plain, std::size_t length);
    bool EndsWell();

    const std::string passphrase_;
    const std::size_t chunkSize_;
    DesEde2CbcDecryption cipher_;  // shared by the threads, each on pieces of its own
    CryptoPP::HMAC<CryptoPP::SHA1> mac_;
    const Write* write_ = nullptr;
    std::vector<CryptoPP::byte> buffers_[2];  // a chunk being deciphered, the one before or after it

    // The plain text's end, held back until the container's end tells where
    // the data stops and the MAC and padding begin.
    static constexpr std::size_t kHeldBack = CryptoPP::SHA1::DIGESTSIZE + kBlock;
    CryptoPP::byte heldBack_[2 * kHeldBack] = {};
    std::size_t heldBackLength_ = 0;

    // The chunk being deciphered: its pieces, each with the cipher block
    // before it, taken by whichever thread is free.
    CryptoPP::byte lastCipher_[kBlock] = {};
    CryptoPP::byte* chunk_ = nullptr;
    std::size_t chunkLength_ = 0;
    std::vector<CryptoPP::byte> ivs_;
    std::size_t pieces_ = 0;
    std::atomic<std::size_t> nextPiece_{0};

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    unsigned long long generation_ = 0;  // counts the chunks started
    std::size_t piecesDone_ = 0;
    std::size_t helping_ = 0;  // workers inside the current chunk
    bool quit_ = false;
    std::vector<std::thread> workers_;
};
