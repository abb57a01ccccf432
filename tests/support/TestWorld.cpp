/*
 * Holds the parts of TestWorld that do their file work through Host and the standard streams, and
 * the program's start. Start builds the application on this world's services and view, and
 * MessageTexts later reads the messages from that same view.
 */
#include "support/TestWorld.h"

#include "support/Distribution.h"
#include "support/HostPath.h"

#include <fstream>
#include <sstream>

void TestWorld::WriteFile(const std::string& windowsPath, const std::string& bytes) const
{
    std::ofstream(Host(windowsPath), std::ios::binary) << bytes;
}

std::string TestWorld::ReadFile(const std::string& windowsPath) const
{
    std::ifstream in(Host(windowsPath), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void TestWorld::PutSampleDistribution(const std::string& folder) const
{
    std::ifstream in(HostPathOf(BuiltDistributionFile("orlinst.ilb")), std::ios::binary);
    std::stringstream archive;
    archive << in.rdbuf();
    PutDistribution(archive.str(), folder);
}

TForm1* TestWorld::Start()
{
    application_ = std::make_unique<TApplication>(services(), view);
    application_->Title = "Orlisto";
    Form1 = application_->CreateForm<TForm1>();
    // A form that asks to stop is returned without being shown or given the command line, so
    // callers can look at StopFlag themselves.
    if (Form1->StopFlag)
        return Form1;
    Form1->ApplyCommandLine(ParamStr(*application_, 1));
    Form1->Show();
    return Form1;
}

std::vector<std::string> TestWorld::MessageTexts() const
{
    std::vector<std::string> texts;
    for (const auto& message : view.messages)
        texts.push_back(message.text);
    return texts;
}
