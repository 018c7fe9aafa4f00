#pragma once
#include <string>

#include "base/Error.h"

namespace zanfo {

// A failed read or write: the platform's error code and the text shown to the user.
class IoError : public Error {
public:
    // What went wrong, where it is more than the platform's error code.
    enum class Why {
        Platform,         // the code says it
        TooShort,         // the file ended before its key check did: it is no protected file
        NameTaken,        // a file appeared at an output name that was free when checked
        NotTheFileChecked,  // the file at the output name is no longer the one checked
        InputChanged,     // the input changed while it was read
    };

    IoError(int code, const std::string& message, Why why = Why::Platform)
        : Error(message), code_(code), why_(why)
    {
    }

    // The error for errno value `code`, with the system's text for it.
    static IoError FromErrno(int code);
    // A protected file shorter than its key check.
    static IoError EndOfFile();
    // A write that could not put all its bytes on the disk.
    static IoError DiskFull();
    // The consent to write an output no longer holds (NameTaken, NotTheFileChecked).
    static IoError OutputMoved(Why why);
    // The input is not what it was when the run began.
    static IoError InputChanged();

    // The platform's error code (an errno value; 0 where the platform reported none).
    int Code() const { return code_; }
    Why Reason() const { return why_; }
    // The file ended before its key check did: it is no protected file.
    bool TooShort() const { return why_ == Why::TooShort; }

private:
    int code_;
    Why why_;
};

// A run stopped at the user's request (Ctrl-C, or Cancel in a progress dialog).
class Cancelled : public Error {
public:
    Cancelled() : Error("Cancelled") {}
};

}  // namespace zanfo
