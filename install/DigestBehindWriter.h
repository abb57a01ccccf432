#pragma once

#include "platform/sys/FileSystem.h"

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// The MD5 of a file as it stands on disk once written, read on a thread of
// its own behind the one writing it, so that checking a large file costs
// little more than writing it. The writer says how far the file is written
// out to the system; the reader hashes up to there and, once the writer has
// closed the file, on to its end.
class DigestBehindWriter {
public:
    // Starts reading the file, which the writer has created.
    DigestBehindWriter(sys::FileSystem& files, std::string path);
    // Stops reading, if it still reads (the writing failed), and closes the file.
    ~DigestBehindWriter();
    DigestBehindWriter(const DigestBehindWriter&) = delete;
    DigestBehindWriter& operator=(const DigestBehindWriter&) = delete;

    // The first bytes of the file are written out (flushed) and may be read.
    void WrittenOut(std::uint64_t bytes);
    // The writer has closed the file: the MD5 of all of it in upper-case hex,
    // nothing when the file could not be read to its end. What the reading
    // threw (no memory to open the file) is thrown here.
    std::optional<std::string> Closed();

private:
    void Read();

    sys::FileSystem& files_;
    const std::string path_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t writtenOut_ = 0;
    bool closed_ = false, abandoned_ = false;
    std::optional<std::string> digest_;
    std::exception_ptr thrown_;
    std::thread reader_;  // last: started once the rest is made
};
