#pragma once

#include "support/Forwarding.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <set>
#include <streambuf>

// The real file system with the faults of a real disk that tests cannot make
// on demand: it fills up after a number of bytes, a file cannot be read to
// its end, memory runs out when a file is opened. It also notes every file
// opened for writing. Safe from any thread, as the ports are.
class FaultyDisk : public ForwardingFileSystem {
public:
    using ForwardingFileSystem::ForwardingFileSystem;

    // Bytes that still fit; writes beyond them fail as on a full disk.
    std::atomic<long long> room{std::numeric_limits<long long>::max()};
    // The disk fills as the file whose path ends so is opened for writing:
    // from then on nothing fits. Where it fills is then the install's doing,
    // whichever of its threads writes first.
    std::string fillsAt;
    // Files whose reading fails half-way, and files whose opening runs out of
    // memory, by the end of their paths.
    std::string readFailsFor, memoryRunsOutFor;
    // Called as each file is opened for writing, before it is.
    std::function<void(const std::string& path)> beforeWrite;

    std::set<std::string> Written()
    {
        const std::lock_guard lock(mutex_);
        return written_;
    }
    // What was written so far, counted against the room.
    long long Used() const { return used_; }

    std::unique_ptr<std::ostream> OpenWrite(const std::string& path) override
    {
        Note(path);
        auto real = ForwardingFileSystem::OpenWrite(path);
        if (!real)
            return nullptr;
        return std::make_unique<LimitedStream>(std::move(real), *this);
    }
    std::unique_ptr<std::istream> OpenRead(const std::string& path) override
    {
        if (!memoryRunsOutFor.empty() && path.ends_with(memoryRunsOutFor))
            throw std::bad_alloc();
        auto real = ForwardingFileSystem::OpenRead(path);
        if (!real || readFailsFor.empty() || !path.ends_with(readFailsFor))
            return real;
        return std::make_unique<FailingRead>(std::move(real));
    }
    bool Copy(const std::string& from, const std::string& to) override
    {
        Note(to);
        const auto found = List(from);
        return !found.empty() && Take(static_cast<long long>(found[0].size)) && ForwardingFileSystem::Copy(from, to);
    }
    bool ReplaceAtomically(const std::string& path, const std::string& bytes) override
    {
        Note(path);
        return Take(static_cast<long long>(bytes.size())) && ForwardingFileSystem::ReplaceAtomically(path, bytes);
    }
    // A full disk says so, as a real one does.
    sys::FileError LastError() override { return full_ ? sys::FileError::DiskFull : ForwardingFileSystem::LastError(); }

private:
    void Note(const std::string& path)
    {
        if (beforeWrite)
            beforeWrite(path);
        if (!fillsAt.empty() && path.ends_with(fillsAt))
            room = 0;
        const std::lock_guard lock(mutex_);
        written_.insert(path);
    }
    // Takes room for bytes; false, taking what is left, when they do not fit.
    bool Take(long long bytes)
    {
        const long long left = room.fetch_sub(bytes);
        used_ += std::min(bytes, std::max(left, 0LL));
        full_ = left < bytes;
        if (!full_)
            return true;
        room = 0;
        return false;
    }

    // Writes into the real file while there is room, then fails.
    class LimitedBuffer : public std::streambuf {
    public:
        LimitedBuffer(std::unique_ptr<std::ostream> real, FaultyDisk& disk) : real_(std::move(real)), disk_(disk) {}
        ~LimitedBuffer() override { real_->flush(); }

    protected:
        std::streamsize xsputn(const char* bytes, std::streamsize count) override
        {
            const long long left = disk_.room.load();
            const std::streamsize fits = disk_.Take(count) ? count : static_cast<std::streamsize>(std::max(left, 0LL));
            real_->write(bytes, fits);
            return real_->good() ? fits : 0;
        }
        int_type overflow(int_type c) override
        {
            if (traits_type::eq_int_type(c, traits_type::eof()))
                return traits_type::not_eof(c);
            const char byte = traits_type::to_char_type(c);
            return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
        }
        int sync() override { return real_->flush().good() ? 0 : -1; }

    private:
        std::unique_ptr<std::ostream> real_;
        FaultyDisk& disk_;
    };
    struct LimitedStream : private LimitedBuffer, public std::ostream {
        LimitedStream(std::unique_ptr<std::ostream> real, FaultyDisk& disk)
            : LimitedBuffer(std::move(real), disk), std::ostream(static_cast<LimitedBuffer*>(this))
        {
        }
    };

    // Gives the first half of the real file's bytes, then a read error.
    class FailingBuffer : public std::streambuf {
    public:
        explicit FailingBuffer(std::unique_ptr<std::istream> real) : real_(std::move(real))
        {
            real_->seekg(0, std::ios::end);
            half_ = real_->tellg() / 2;
            real_->seekg(0);
        }

    protected:
        int_type underflow() override
        {
            if (given_ >= half_)
                throw std::ios_base::failure("read error");  // taken by the stream as a bad read
            real_->read(&byte_, 1);
            if (real_->gcount() != 1)
                return traits_type::eof();
            ++given_;
            setg(&byte_, &byte_, &byte_ + 1);
            return traits_type::to_int_type(byte_);
        }

    private:
        std::unique_ptr<std::istream> real_;
        std::streamoff half_ = 0, given_ = 0;
        char byte_ = 0;
    };
    struct FailingRead : private FailingBuffer, public std::istream {
        explicit FailingRead(std::unique_ptr<std::istream> real)
            : FailingBuffer(std::move(real)), std::istream(static_cast<FailingBuffer*>(this))
        {
        }
    };

    std::mutex mutex_;
    std::set<std::string> written_;
    std::atomic<long long> used_{0};
    static inline thread_local bool full_ = false;  // this thread's last write found the disk full
};
