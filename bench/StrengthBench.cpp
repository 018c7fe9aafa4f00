// What rating a password costs the password box on each keystroke: the estimate over
// the whole line typed so far, up to the longest password.
#include <benchmark/benchmark.h>

#include <string>

#include "strength/Strength.h"

namespace {

void EstimateStrength(benchmark::State& state)
{
    std::string password;
    // Windows-1252 bytes, as the password box hands them over.
    const char sample[] = "correct horse battery staple Q7$Lr9!vT2#mZx4& A\xf1o 2024 qwertyuiop ";
    while (password.size() < std::size_t(state.range(0))) password += sample[password.size() % (sizeof sample - 1)];
    for (auto _ : state) benchmark::DoNotOptimize(zanfo::EstimateStrength(password));
    state.SetLabel(std::to_string(password.size()) + " characters");
}

}  // namespace

BENCHMARK(EstimateStrength)->Arg(8)->Arg(32)->Arg(64)->Arg(128)->Arg(255)->Unit(benchmark::kMicrosecond);
