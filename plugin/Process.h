#pragma once
// A plugin's process: its standard input and output, the first part of its
// standard error, and its end.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Plugin.h"
#include "format/Stream.h"

namespace zanfo::plugin {

class Process final : public ByteSource {
public:
    // Starts the program at `path` with its one argument; raises
    // age::PluginFailure when it cannot be started.
    Process(const std::string& path, const std::string& argument, const Limits& limits);
    // Stops it (killed, if it has not ended) and waits for it.
    ~Process() override;
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Sends all of `text`; raises PluginFailure when the plugin has gone.
    void Send(std::string_view text);
    // Its output: up to `count` bytes, 0 at its end. Waits no longer than the
    // silence allowed, and takes no more than the most output allowed
    // (PluginFailure), and gives up at a cancel (Cancelled).
    std::size_t Read(std::uint8_t* into, std::size_t count) override;
    // What it wrote on its standard error so far, as much as is kept.
    std::string ErrorText();
    // Its input closed, a short while to end of itself; then it is stopped.
    // Returns whether it ended well (exit status 0).
    bool End();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace zanfo::plugin
