#pragma once
#include <gtest/gtest.h>

#include "format/Cancel.h"
#include "files/SysCall.h"
#include "lang/MessageTexts.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

// Puts the program's shared state back before every test, so each test program
// passes run whole, shuffled and repeated, not only one test per process: the
// message texts of the language last applied, an injector left installed, a
// cancel still requested, and a home (with its settings and Trash) of the
// test's own rather than one an earlier test has removed.
class FreshState final : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        zanfo::ResetMessageTexts();
        zanfo::sys::faults = nullptr;
        zanfo::cancelRequested = false;
#ifndef _WIN32
        home_ = std::make_unique<TempDir>();
        ::setenv("HOME", home_->Path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (*home_ / ".config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (*home_ / ".local/share").c_str(), 1);
        std::filesystem::create_directories(*home_ / ".local/share");
#endif
    }
    // Adds the listener to this test program.
    static bool Install()
    {
        ::testing::UnitTest::GetInstance()->listeners().Append(new FreshState);
        return true;
    }

private:
    std::unique_ptr<TempDir> home_;
};
