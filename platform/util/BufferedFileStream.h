#pragma once

#include <fstream>
#include <ios>
#include <memory>

namespace util {

// The buffer of a BufferedFileStream. A base listed before the stream, so
// that it is made before the stream and freed only after the stream's own
// destructor has written out what the buffer still holds.
struct FileStreamBuffer {
    static constexpr std::streamsize kSize = 64 * 1024;
    std::unique_ptr<char[]> bytes = std::make_unique<char[]>(kSize);
};

// A file stream with a buffer of its own, large enough that streaming a big
// file costs few system calls: the C++ library's default is the C library's
// BUFSIZ, 512 bytes with MinGW, and Crypto++ moves files 1 KiB at a time.
template <class FileStream>
class BufferedFileStream : private FileStreamBuffer, public FileStream {
public:
    template <class Path>
    BufferedFileStream(const Path& path, std::ios::openmode mode)
    {
        // The buffer must be given before the file is opened to be used.
        this->rdbuf()->pubsetbuf(bytes.get(), kSize);
        this->open(path, mode);
    }
};

}  // namespace util
