#include "platform/winformats/PeImage.h"
#include "support/PeBuilder.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using sys::winformats::PeImage;

// A text at the end of an image's one section is read up to its NUL, and not
// at all when the section's data ends first: the read never runs on into
// what follows in the file.
TEST(PeImage, ReadsATextUpToItsEndWithinItsSection)
{
    testpe::PeOptions options;
    options.otherResources = true;
    const std::string built = testpe::BuildPe(options).bytes;
    std::istringstream probe(built);
    const auto section = PeImage::Open(probe)->Sections().at(0);
    const std::string longText(150, 'x');

    struct Case {
        const char* what;
        std::string bytes;  // written to end where the section's data ends
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"short, its NUL the section's last byte", std::string("abc", 4), "abc"},
        {"longer than a read, its NUL the last byte", longText + '\0', longText},
        {"no NUL before the section ends", "abcd", std::nullopt},
        {"empty", std::string(1, '\0'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = built + std::string(64, 'y');  // more file after the section
        const size_t end = section.rawOffset + section.rawSize;
        bytes.replace(end - c.bytes.size(), c.bytes.size(), c.bytes);
        std::istringstream file(bytes);
        const auto image = PeImage::Open(file);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->TextAt(section.rva + section.rawSize - c.bytes.size()), c.expected);
    }
    std::istringstream file(built);
    EXPECT_FALSE(PeImage::Open(file)->TextAt(section.rva + section.rawSize));
}

}  // namespace
