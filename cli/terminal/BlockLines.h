#pragma once
#include <cstddef>
#include <functional>
#include <memory>

#include "Terminal.h"
#include "crypto/SecretBytes.h"

namespace zanfo::cli {

// Lines from a stream that is read to its end, a block at a time: for a
// command that takes all of standard input (strength), where reading a byte
// per call would make a long line cost a call per byte. The block holds
// password lines: secret storage.
class BlockLines final : public LineSource {
public:
    // Reads up to `count` bytes into `into`: how many, 0 at the end, or a
    // LineEnd (Interrupted, Unreadable) for why not.
    struct Got {
        std::size_t count = 0;
        LineEnd failed = LineEnd::Line;  // Line: nothing failed
    };
    using Reader = std::function<Got(char* into, std::size_t count)>;

    explicit BlockLines(Reader read);
    ~BlockLines() override;
    LineEnd ReadLine(Line& line) override;

private:
    static constexpr std::size_t kBlock = 64 * 1024;
    char* Block() { return reinterpret_cast<char*>(block_.data()); }
    Reader read_;
    SecretBytes block_;
    std::size_t begin_ = 0, end_ = 0;
};

// Standard input, a block at a time (the platform's side).
std::unique_ptr<LineSource> StandardInputInBlocks();

}  // namespace zanfo::cli
