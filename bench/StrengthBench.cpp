// What rating a password costs the password box on each keystroke: the estimate over
// the whole line typed so far, up to the longest password, for lines of every shape
// a matcher might stumble on (a pasted line is rated whole, whatever it holds).
#include <benchmark/benchmark.h>

#include <string>

#include "strength/Strength.h"

namespace {

// Windows-1252 bytes, as the password box hands them over.
struct Shape {
    const char* name;
    const char* unit;  // repeated to the length asked for
};
const Shape kShapes[] = {
    {"mixed", "correct horse battery staple Q7$Lr9!vT2#mZx4& A\xf1o 2024 qwertyuiop "},
    {"zig-zag 12", "12"},
    {"zig-zag 10", "10"},
    {"zig-zag a1", "a1"},
    {"zig-zag xy", "xy"},
    {"one key", "a"},
    {"l33t ones", "1"},
    {"l33t signs", "1!|7"},
    {"keyboard row", "qwertyuiop"},
    {"sequence", "abcdefghijklmnopqrstuvwxyz"},
    {"digits", "19071985"},
    {"dates", "07/19/1985-"},
    {"words", "amorcasaperro"},
    {"random", "k9#Vq2!mZx4&Wv8@qL2!zR5"},
    {"l33t noise", nullptr},  // drawn from "1!|7ilAaEeBb" (below): the search's hardest line found
};

// A line of `length` characters drawn from `alphabet` by a fixed sequence.
std::string Noise(const std::string& alphabet, std::size_t length)
{
    std::string line;
    unsigned state = 12345;
    while (line.size() < length) {
        state = state * 1103515245 + 12345;
        line += alphabet[(state >> 16) % alphabet.size()];
    }
    return line;
}

void EstimateStrength(benchmark::State& state)
{
    const Shape& shape = kShapes[state.range(0)];
    std::string password;
    if (shape.unit) {
        const std::string unit = shape.unit;
        while (password.size() < std::size_t(state.range(1))) password += unit[password.size() % unit.size()];
    } else {
        password = Noise("1!|7ilAaEeBb", std::size_t(state.range(1)));
    }
    for (auto _ : state) benchmark::DoNotOptimize(zanfo::EstimateStrength(password));
    state.SetLabel(std::string(shape.name) + ", " + std::to_string(password.size()) + " characters");
}

void Shapes(benchmark::internal::Benchmark* b)
{
    for (long length : {8, 32, 64, 128, 255}) b->Args({0, length});
    for (long shape = 1; shape < long(std::size(kShapes)); ++shape) b->Args({shape, 255});
}

}  // namespace

BENCHMARK(EstimateStrength)->Apply(Shapes)->Unit(benchmark::kMicrosecond);
