#include "install/DigestBehindWriter.h"

#include "install/FaultyDisk.h"
#include "support/Distribution.h"
#include "support/TestWorld.h"

#include <gtest/gtest.h>

#include <new>
#include <random>

namespace {

const std::string kPath = "C:\\checked.bin";

// Writes pieces of these sizes, each written out and told before the next,
// then a tail that is written but never told; the digest is of the whole file.
struct Writing {
    const char* what;
    std::vector<std::size_t> pieces;
    std::size_t untoldTail;
};

TEST(DigestBehindWriter, GivesTheMd5OfTheFileAsItStandsOnceClosed)
{
    const Writing cases[] = {
        {"an empty file", {}, 0},
        {"one small piece", {100}, 0},
        {"pieces across the reader's blocks", {(1 << 20) - 1, 2, (1 << 20) + 7, 3 << 20}, 0},
        {"many small pieces", std::vector<std::size_t>(300, 4099), 0},
        {"nothing told before the close", {}, (2 << 20) + 5},
        {"a tail written after the last piece told", {65536, 70000}, 123457},
    };
    std::mt19937 random(7);
    for (const Writing& c : cases) {
        SCOPED_TRACE(c.what);
        TestWorld world;
        sys::FileSystem& files = *world.services().files;
        std::string content;
        auto out = files.OpenWrite(kPath);
        ASSERT_NE(out, nullptr);
        DigestBehindWriter digest(files, kPath);
        const auto write = [&](std::size_t length) {
            std::string piece(length, '\0');
            for (char& byte : piece)
                byte = static_cast<char>(random());
            out->write(piece.data(), static_cast<std::streamsize>(piece.size()));
            content += piece;
        };
        for (const std::size_t piece : c.pieces) {
            write(piece);
            ASSERT_TRUE(out->flush());
            digest.WrittenOut(content.size());
        }
        write(c.untoldTail);
        out.reset();
        EXPECT_EQ(digest.Closed(), Md5Hex(content));
    }
}

// A file that cannot be read to its end gives no digest; running out of
// memory on the reading thread reaches the writer's; a writer that gives up
// is not kept waiting by the reader.
TEST(DigestBehindWriter, ReadingThatFailsIsToldToTheWriter)
{
    TestWorld world;
    FaultyDisk disk(*world.services().files);
    const auto written = [&disk] {
        auto out = disk.OpenWrite(kPath);
        const std::string content(3 << 20, 'x');
        out->write(content.data(), static_cast<std::streamsize>(content.size()));
        return out;
    };
    {
        disk.readFailsFor = kPath;
        auto out = written();
        out.reset();
        DigestBehindWriter digest(disk, kPath);
        EXPECT_EQ(digest.Closed(), std::nullopt);
    }
    {
        disk.readFailsFor.clear();
        disk.memoryRunsOutFor = kPath;
        auto out = written();
        DigestBehindWriter digest(disk, kPath);
        out.reset();
        EXPECT_THROW(digest.Closed(), std::bad_alloc);
    }
    {
        disk.memoryRunsOutFor.clear();
        EXPECT_TRUE(disk.Delete(kPath));
        EXPECT_EQ(DigestBehindWriter(disk, kPath).Closed(), std::nullopt);  // no file
        auto out = written();
        ASSERT_TRUE(out->flush());
        DigestBehindWriter digest(disk, kPath);
        digest.WrittenOut(1 << 20);
    }  // given up without closing: the reader stops
}

}  // namespace
