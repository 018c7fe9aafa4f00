#pragma once
#include <gtest/gtest.h>

#include "codec/FileIo.h"
#include "codec/SysCall.h"
#include "lang/MessageTexts.h"

// Puts the program's shared state back before every test, so each test program
// passes run whole, shuffled and repeated, not only one test per process: the
// message texts of the language last applied, an injector left installed, a
// cancel still requested.
class FreshState final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        zanfo::ResetMessageTexts();
        zanfo::sys::faults = nullptr;
        zanfo::cancelRequested = false;
    }
    // Adds the listener to this test program.
    static bool Install()
    {
        ::testing::UnitTest::GetInstance()->listeners().Append(new FreshState);
        return true;
    }
};
