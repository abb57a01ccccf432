#include "support/PortWorld.h"

#include "support/TestWorld.h"

struct PortWorld::Impl {
    TestWorld world;
};

PortWorld::PortWorld() : impl_(std::make_unique<Impl>())
{
    impl_->world.services().files->MakeDir("C:\\ports");
}

// Defined here because unique_ptr can delete Impl only where its type is complete.
PortWorld::~PortWorld() = default;

sys::Services& PortWorld::services()
{
    return impl_->world.services();
}

std::string PortWorld::Path(const std::string& relative) const
{
    return "C:\\ports\\" + relative;
}

void PortWorld::Write(const std::string& windowsPath, const std::string& bytes) const
{
    impl_->world.WriteFile(windowsPath, bytes);
}

std::string PortWorld::Read(const std::string& windowsPath) const
{
    return impl_->world.ReadFile(windowsPath);
}

std::filesystem::path PortWorld::Host(const std::string& windowsPath) const
{
    return impl_->world.Host(windowsPath);
}
