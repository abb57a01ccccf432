#pragma once

#include <string>

namespace sys {
struct Services;
}

// How the unpacking of a container keeps in step with others that decipher
// at the same time, and whom it tells of the files it writes. An unpacking
// on its own has none.
class UnpackingTurn {
public:
    // Whether this unpacking may create the temporary file now; when asked to
    // wait, waits until it may or is stopped.
    virtual bool HoldsTempFile(bool wait) = 0;
    // Waits until this unpacking may write its product file; false when it is
    // stopped instead.
    virtual bool MayWriteTarget() = 0;
    // Whether it is to stop and leave nothing.
    virtual bool Stopped() = 0;
    // It has deleted the temporary file.
    virtual void TempFileGone() = 0;
    // Makes way for a file it is about to create or replace (the temporary
    // file, the product file): a file of that name is kept aside for the
    // install to put back. False when it cannot be, for the reason the file
    // system gives this thread.
    virtual bool MakeWayFor(const std::string& path) = 0;

protected:
    ~UnpackingTurn() = default;
};

// The deciphering class: no data of its own, one program-wide instance.
class ttmp {
public:
    // Turns an enciphered text (hex digits; anything else is skipped) into its
    // plain text. The result lives in one buffer per thread that the
    // thread's next call overwrites, so callers copy it at once. Never throws.
    char* DecipherText(const char* text);

    // Deciphers a payload container file into the temporary file, writes the
    // product file to the target the container names (in the product folder,
    // its plug-in folder or a system folder) and checks its MD5. True when the
    // product file stands at its target with the right digest. A failure of
    // the file system (rather than of a check) is described in fileProblem,
    // when given. The files and the system folders are those of the services
    // given. A turn, when given, keeps it in step with others. However it
    // ends, an error of any kind included, no temporary file stays.
    bool DecipherContainerFile(sys::Services& services, const std::string& containerPath, const std::string& tempPath,
                               const std::string& productFolder, std::string* fileProblem = nullptr,
                               UnpackingTurn* turn = nullptr);
};

// The deciphering object, created by the main window's constructor and
// deleted by its FormDestroy handler.
extern ttmp* Deciphering;
