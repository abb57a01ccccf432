/*
 * Tests how the form finds the DirectX version, reads file versions and fills the prerequisites
 * page. A PrerequisitesWorld replaces the diagnostics service with FakeDiagnostics before the form
 * starts, so a test can supply provider properties or put versioned library files in system32.
 * Detection takes a usable provider answer first and otherwise judges by the libraries. The label
 * tests read what the form shows after Start, so their provider or registry values have to be in
 * place before it. The packing and comparing of 64-bit versions is checked separately, without a
 * form.
 */
#include "prerequisites/DirectXVersion.h"
#include "support/Distribution.h"
#include "support/Forwarding.h"
#include "support/PeBuilder.h"
#include "support/TestWorld.h"
#include "support/ZipMaker.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The diagnostics provider that DirectX installs, which the stand-in lacks:
// absent unless a test gives it properties. File versions come from the
// real stand-in.
class FakeDiagnostics : public sys::Diagnostics {
public:
    // Keeps only a reference, so the wrapped service must outlive this object.
    explicit FakeDiagnostics(sys::Diagnostics& real) : real_(real) {}

    // Without a value the provider counts as not installed, which differs from an empty map: that
    // would be a provider lacking every property.
    std::optional<std::map<std::string, sys::DxProperty>> provider;
    bool outOfMemory = false;

    std::unique_ptr<sys::DxSystemInfo> OpenDxSystemInfo() override
    {
        struct Info : sys::DxSystemInfo {
            std::map<std::string, sys::DxProperty> properties;
            std::optional<sys::DxProperty> Property(const std::string& name) override
            {
                const auto found = properties.find(name);
                return found == properties.end() ? std::nullopt : std::optional(found->second);
            }
        };
        if (!provider)
            return nullptr;
        // The object gets its own copy of the properties, so a test may change provider later
        // without affecting one already open.
        auto info = std::make_unique<Info>();
        info->properties = *provider;
        return info;
    }
    VersionRead FileVersion(const std::string& path, uint64_t& version) override
    {
        // On the simulated failure version is left untouched and the file isn't looked at.
        return outOfMemory ? VersionRead::OutOfMemory : real_.FileVersion(path, version);
    }

private:
    sys::Diagnostics& real_;
};

// Leaves the text without a value, as Text leaves the number at 0, so code that ignores the type
// finds nothing useful in the wrong field.
sys::DxProperty Number(uint32_t value)
{
    return {sys::DxProperty::Type::UInt32, value, std::nullopt};
}

sys::DxProperty Text(const std::u16string& text)
{
    return {sys::DxProperty::Type::String, 0, text};
}

// A world whose diagnostics a test controls, with a distribution to start from.
struct PrerequisitesWorld {
    TestWorld world;
    // Must come after world and take the service before the constructor body replaces that
    // pointer; otherwise the fake would forward to itself.
    FakeDiagnostics diagnostics{*world.services().diagnostics};
    TForm1* form = nullptr;

    PrerequisitesWorld()
    {
        world.services().diagnostics = &diagnostics;
        world.PutDistribution(MakeZip({{"license.cry", "x"}}));
    }
    // Writes a generated PE image, so the version is read from real file content by the wrapped
    // service.
    void PutLibrary(const std::string& name, std::array<uint16_t, 4> v)
    {
        world.WriteFile("C:\\windows\\system32\\" + name, testpe::BuildPeWithVersion(v[0], v[1], v[2], v[3]));
    }
    void Start() { form = world.Start(); }
};

// Gives TEST_F one world per test. The table tests create a PrerequisitesWorld for each row
// instead.
struct Prerequisites : ::testing::Test, PrerequisitesWorld {};

struct ProviderCase {
    const char* what;
    std::optional<std::map<std::string, sys::DxProperty>> provider;
    // The major version is in the upper 16 bits and the letter's place in the alphabet in the
    // lowest, so 9.0c is 0x00090003.
    uint32_t number;
    std::string text;
};

TEST_F(Prerequisites, ProviderVersionWithItsLetter)
{
    const std::map<std::string, sys::DxProperty> nine = {{"dwDirectXVersionMajor", Number(9)},
                                                          {"dwDirectXVersionMinor", Number(0)}};
    // Starts from a fresh copy of the 9.0 properties on each call, so one case's letter never
    // reaches another.
    auto with = [&nine](sys::DxProperty letter) {
        auto properties = nine;
        properties["szDirectXVersionLetter"] = letter;
        return properties;
    };
    // A letter that is blank, empty or too long is dropped and 9.0 stands. A letter or major
    // version of the wrong type, or a null letter, discards the provider's whole answer; this
    // world has no libraries, so the table then gives 0.0.
    const ProviderCase cases[] = {
        {"letter c", with(Text(u"c")), 0x00090003, "9.0c"},
        {"upper-case C", with(Text(u"C")), 0x00090003, "9.0c"},
        {"a space", with(Text(u" ")), 0x00090000, "9.0"},
        {"empty letter text", with(Text(u"")), 0x00090000, "9.0"},
        {"letter text too long to convert", with(Text(u"abcdefghijk")), 0x00090000, "9.0"},
        {"letter of another type: the library table decides", with(Number(3)), 0, "0.0"},
        {"null letter text: the library table decides",
         with(sys::DxProperty{sys::DxProperty::Type::String, 0, std::nullopt}), 0, "0.0"},
        {"major of another type", std::map<std::string, sys::DxProperty>{
                                      {"dwDirectXVersionMajor", Text(u"9")},
                                      {"dwDirectXVersionMinor", Number(0)},
                                      {"szDirectXVersionLetter", Text(u"c")}},
         0, "0.0"},
        {"no provider", std::nullopt, 0, "0.0"},
    };
    Start();
    for (const ProviderCase& c : cases) {
        // The form is started once and the provider swapped under it, which works because each
        // detection asks the diagnostics service again.
        diagnostics.provider = c.provider;
        // Neither 99 nor "x" is an expected result, so an output that was never written fails the
        // check even where 0.0 is expected.
        uint32_t number = 99;
        char text[10] = "x";
        EXPECT_EQ(form->DetectDirectXVersion(&number, text, sizeof text), kResultOk) << c.what;
        EXPECT_EQ(number, c.number) << c.what;
        EXPECT_EQ(std::string(text), c.text) << c.what;
    }
}

struct LibraryCase {
    const char* what;
    std::map<std::string, std::array<uint16_t, 4>> libraries;
    std::string text;
};

TEST(LibraryTable, ThresholdsChosenByTheFirstPart)
{
    // A larger file version doesn't always mean a newer DirectX: ddraw 5.3 gives 8.0, but ddraw
    // 6.0 only 7.0, and a d3d8 with first part 6 adds nothing to the 8.0 from ddraw. The mpg2splt
    // and d3d9 rows show that a later library decides without ddraw being there.
    const LibraryCase cases[] = {
        {"nothing", {}, "0.0"},
        {"ddraw 4.2.0.95", {{"ddraw.dll", {4, 2, 0, 95}}}, "1.0"},
        {"ddraw 4.7.0.700 and dinput", {{"ddraw.dll", {4, 7, 0, 700}}, {"dinput.dll", {4, 7, 0, 716}}}, "7.0a"},
        {"ddraw 5.3.2600.1106 reaches 8.0 by its first part", {{"ddraw.dll", {5, 3, 2600, 1106}}}, "8.0"},
        {"ddraw 6.x holds no two-threshold row", {{"ddraw.dll", {6, 0, 0, 0}}}, "7.0"},
        {"d3d8 5.1.2600.901", {{"ddraw.dll", {5, 3, 2600, 1106}}, {"d3d8.dll", {5, 1, 2600, 901}}}, "8.1a"},
        {"d3d8 of first part 6", {{"ddraw.dll", {5, 3, 2600, 1106}}, {"d3d8.dll", {6, 9, 9, 9}}}, "8.0"},
        {"mpg2splt", {{"mpg2splt.ax", {6, 3, 1, 885}}}, "8.1b"},
        {"d3d9 of any version", {{"d3d9.dll", {0, 0, 0, 1}}}, "9.0"},
    };
    for (const LibraryCase& c : cases) {
        // A new world for each row, so that libraries from an earlier row can't raise the result.
        PrerequisitesWorld t;
        for (const auto& [name, version] : c.libraries)
            t.PutLibrary(name, version);
        t.Start();
        char text[10];
        uint32_t number = 0;
        EXPECT_EQ(t.form->DetectDirectXVersion(&number, text, sizeof text), kResultOk) << c.what;
        EXPECT_EQ(std::string(text), c.text) << c.what;
    }
}

TEST_F(Prerequisites, OutputsThatAreNotGivenAreLeftAlone)
{
    PutLibrary("d3d9.dll", {9, 0, 0, 0});
    Start();
    uint32_t number = 0;
    char text[10] = "keep";
    // A size of 0 means no text is wanted even though the buffer exists. The later calls leave out
    // the number and then the buffer, and each still succeeds.
    EXPECT_EQ(form->DetectDirectXVersion(&number, text, 0), kResultOk);
    EXPECT_EQ(number, 0x00090000u);
    EXPECT_STREQ(text, "keep");
    EXPECT_EQ(form->DetectDirectXVersion(nullptr, text, sizeof text), kResultOk);
    EXPECT_STREQ(text, "9.0");
    EXPECT_EQ(form->DetectDirectXVersion(&number, nullptr, 10), kResultOk);

    // The d3d9.dll from above is still there, so the 10 in the result shows that the provider goes
    // first.
    diagnostics.provider = {{{"dwDirectXVersionMajor", Number(10)},
                             {"dwDirectXVersionMinor", Number(11)},
                             {"szDirectXVersionLetter", Text(u"c")}}};
    // The full text 10.11c needs seven bytes with its NUL. Cutting it still counts as success, and
    // the terminator must fit within the four.
    char small[4] = "xxx";
    EXPECT_EQ(form->DetectDirectXVersion(&number, small, sizeof small), kResultOk);
    EXPECT_STREQ(small, "10.");  // cut to size - 1 characters
}

TEST_F(Prerequisites, ReadFileVersionResults)
{
    PutLibrary("d3d9.dll", {9, 1, 2, 3});
    Start();
    uint64_t version = 0;
    EXPECT_EQ(form->ReadFileVersion("C:\\windows\\system32\\d3d9.dll", &version), kResultOk);
    EXPECT_EQ(version, MakeVersion64(9, 1, 2, 3));
    // A null path or a null output is refused as an argument error, while a missing file and a
    // file that isn't an executable both give the general failure.
    EXPECT_EQ(form->ReadFileVersion(nullptr, &version), kResultInvalidArg);
    EXPECT_EQ(form->ReadFileVersion("C:\\windows\\system32\\d3d9.dll", nullptr), kResultInvalidArg);
    EXPECT_EQ(form->ReadFileVersion("C:\\windows\\system32\\absent.dll", &version), kResultFail);
    world.WriteFile("C:\\windows\\system32\\text.dll", "not a program");
    EXPECT_EQ(form->ReadFileVersion("C:\\windows\\system32\\text.dll", &version), kResultFail);
    // The path is one that was read successfully above, so the different result can only come from
    // this flag.
    diagnostics.outOfMemory = true;
    EXPECT_EQ(form->ReadFileVersion("C:\\windows\\system32\\d3d9.dll", &version), kResultOutOfMemory);
}

TEST(Version64, PacksAndComparesWithoutSign)
{
    EXPECT_EQ(MakeVersion64(5, 3, 2600, 1106), 0x0005'0003'0A28'0452ull);
    const std::tuple<uint64_t, uint64_t, int> cases[] = {
        {MakeVersion64(4, 8, 0, 400), MakeVersion64(4, 8, 0, 400), 0},
        {MakeVersion64(5, 0, 0, 0), MakeVersion64(4, 65535, 65535, 65535), 1},
        {MakeVersion64(4, 8, 0, 399), MakeVersion64(4, 8, 0, 400), -1},
        {MakeVersion64(65535, 0, 0, 0), MakeVersion64(1, 0, 0, 0), 1},  // no sign in the upper half
        {MakeVersion64(1, 0, 65535, 0), MakeVersion64(1, 0, 1, 0), 1},  // nor in the lower
    };
    for (const auto& [x, y, expected] : cases) {
        EXPECT_EQ(CompareVersion64(x, y), expected);
        // Swapping the arguments must flip the sign exactly, so the results are held to -1, 0 and
        // 1.
        EXPECT_EQ(CompareVersion64(y, x), -expected);
    }
}

struct LabelCase {
    const char* what;
    // No value means no provider. Where there is one, the test always adds the letter c.
    std::optional<std::array<uint32_t, 2>> version;  // provider's major and minor
    std::string caption;
    TColor color;
};

TEST(PrerequisitesPage, DirectXLabelTextAndColour)
{
    // The 10.1c row would turn red if versions were compared as text, where "10" sorts before "9".
    // Finding nothing stays white, although its version number would be the lowest.
    const LabelCase cases[] = {
        {"9.0c", std::array<uint32_t, 2>{9, 0}, "ver. 9.0c", clWhite},
        {"10.1c", std::array<uint32_t, 2>{10, 1}, "ver. 10.1c", clWhite},
        {"8.1c", std::array<uint32_t, 2>{8, 1}, "ver. 8.1c", clRed},
        {"nothing found", std::nullopt, "not installed", clWhite},
    };
    for (const LabelCase& c : cases) {
        PrerequisitesWorld t;
        if (c.version)
            t.diagnostics.provider = {{{"dwDirectXVersionMajor", Number((*c.version)[0])},
                                       {"dwDirectXVersionMinor", Number((*c.version)[1])},
                                       {"szDirectXVersionLetter", Text(u"c")}}};
        t.Start();
        EXPECT_EQ(t.form->verDX->Caption(), c.caption) << c.what;
        EXPECT_EQ(t.form->verDX->Font().Color, c.color) << c.what;
    }
}

TEST(PrerequisitesPage, InternetExplorerLabelFromTheRegistry)
{
    const std::string key = "Software\\Microsoft\\Internet Explorer\\Version Vector";
    // Each row holds a function that prepares the registry of its own world before the form
    // starts. An empty value is treated like a missing one: Unknown, in red.
    const std::tuple<const char*, std::function<void(sys::Registry&)>, std::string, TColor> cases[] = {
        {"value present",
         [&key](sys::Registry& r) {
             // The third argument allows the key to be created, which the value written next
             // depends on.
             r.OpenKey(sys::RootKey::LocalMachine, key, true, sys::RegAccess::AllAccess);
             r.WriteString(sys::RootKey::LocalMachine, key, "IE", "6.0000");
         },
         "6.0000", clWhite},
        {"value empty",
         [&key](sys::Registry& r) {
             r.OpenKey(sys::RootKey::LocalMachine, key, true, sys::RegAccess::AllAccess);
             r.WriteString(sys::RootKey::LocalMachine, key, "IE", "");
         },
         "Unknown", clRed},
        {"key without the value",
         [&key](sys::Registry& r) { r.OpenKey(sys::RootKey::LocalMachine, key, true, sys::RegAccess::AllAccess); },
         "Unknown", clRed},
        {"key absent", [](sys::Registry&) {}, "Unknown", clRed},
    };
    for (const auto& [what, prepare, caption, color] : cases) {
        PrerequisitesWorld t;
        prepare(*t.world.services().registry);
        t.Start();
        EXPECT_EQ(t.form->verIE->Caption(), caption) << what;
        EXPECT_EQ(t.form->verIE->Font().Color, color) << what;
        if (std::string(what) == "key absent") {
            // With creation turned off, opening succeeds only if the key exists, so this would
            // catch a form that creates the key while looking for the value.
            EXPECT_FALSE(t.world.services().registry->OpenKey(sys::RootKey::LocalMachine, key, false,
                                                              sys::RegAccess::Read))
                << "reading made the key";
        }
    }
}

// A shell that records what it is asked to open.
class RecordingShell : public ForwardingShell {
public:
    using ForwardingShell::ForwardingShell;
    std::vector<std::string> opened;
    bool OpenWebPage(const std::string& address) override
    {
        // Only records the address and reports success; nothing is passed on to the wrapped shell,
        // so no browser opens.
        opened.push_back(address);
        return true;
    }
};

TEST_F(Prerequisites, LogosOpenTheDownloadPagesAndTheWizardStays)
{
    RecordingShell shell(*world.services().shell);
    // Replaced before Start, as with the diagnostics service, so that the form works with the
    // recorder from the beginning.
    world.services().shell = &shell;
    Start();
    // Three clicks lead from the first page to page 10. The assertion after the loop is fatal
    // because the rest of the test concerns that page.
    for (int i = 0; i < 3; ++i)
        form->Btn1->Click();
    ASSERT_EQ(form->PageNumber, 10);
    form->LMDLImage1->Click();
    form->LMDLImage2->Click();
    ASSERT_EQ(shell.opened.size(), 2u);
    EXPECT_NE(shell.opened[0].find("https://www.microsoft.com/"), std::string::npos);
    EXPECT_NE(shell.opened[1].find("https://www.microsoft.com/"), std::string::npos);
    EXPECT_NE(shell.opened[0], shell.opened[1]);
    EXPECT_EQ(form->PageNumber, 10);
    EXPECT_TRUE(form->MPanel10->Visible());
    EXPECT_EQ(form->LMDLImage1->Cursor(), TCursor::HandPoint);
}

}  // namespace
