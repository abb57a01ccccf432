#pragma once

#include <string>

// How the unpacking of a container keeps in step with others that decipher
// at the same time, and whom it tells of the files it writes. An unpacking
// on its own has none.
class UnpackingTurn {
public:
    // Whether this unpacking may create the temporary file now.
    virtual bool HoldsTempFile() = 0;
    // Waits until this unpacking may create the temporary file; false when it
    // is stopped instead.
    virtual bool WaitForTempFile() = 0;
    // Waits until this unpacking may write its product file; false when it is
    // stopped instead.
    virtual bool WaitForTarget() = 0;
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
