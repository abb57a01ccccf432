// The stand-in's batch interpreter takes goto and set as cmd does, where the
// setup program's scripts could tell the difference.
#include "support/TestWorld.h"

#include "platform/posix/ScriptRunner.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// A script is judged by what it deletes: the flags tell whether C:\T\first and C:\T\second must
// still exist after the run.
struct Case {
    const char* name;
    const char* script;
    bool firstStays, secondStays;
};

// In the second case, goto Back runs below one :Back and above another. The search starts at the
// current line, so the lower label wins and second is deleted. In the last case n becomes 2 + 3 =
// 5, which meets geq 5.
const Case kCases[] = {
    {"goto takes the first of two labels below it",
     "goto Here\r\n:Here\r\ndel C:\\T\\first\r\ngoto End\r\n:Here\r\ndel C:\\T\\second\r\n:End", false, true},
    {"goto searches on from its own line before the top",
     "goto Later\r\n:Back\r\ndel C:\\T\\first\r\ngoto End\r\n:Later\r\ngoto Back\r\n:Back\r\ndel C:\\T\\second\r\n:End",
     true, false},
    {"goto wraps round to a label above it",
     "goto Later\r\n:Back\r\ndel C:\\T\\first\r\ngoto End\r\n:Later\r\ngoto Back\r\n:End", false, true},
    {"set with /a in its text sets the text",
     "set target=C:\\T\\first /also\r\ndel %target%", false, true},
    {"set /a adds, in either case",
     "set /a n=2\r\nset /A n+=3\r\nif %n% geq 5 del C:\\T\\second", true, false},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Case's namespace.
void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class BatchInterpreter : public testing::TestWithParam<Case> {};

TEST_P(BatchInterpreter, TakesTheScriptAsCmdDoes)
{
    TestWorld world;
    sys::FileSystem& files = *world.services().files;
    ASSERT_TRUE(files.MakeDir("C:\\T"));
    world.WriteFile("C:\\T\\first", "1");
    world.WriteFile("C:\\T\\second", "2");
    world.WriteFile("C:\\T\\script.bat", GetParam().script);
    sys::posix::RunScript(files, "C:\\T\\script.bat", "C:\\T", [](int) {});
    EXPECT_EQ(files.Exists("C:\\T\\first"), GetParam().firstStays);
    EXPECT_EQ(files.Exists("C:\\T\\second"), GetParam().secondStays);
}

// Test names can't contain blanks, so the index in kCases is used instead of the case's name.
INSTANTIATE_TEST_SUITE_P(Scripts, BatchInterpreter, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& param) { return "Case" + std::to_string(param.index); });

}  // namespace
