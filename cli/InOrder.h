#pragma once
#include <cstddef>
#include <functional>

namespace zanfo::cli {

// Runs jobs 0 to count - 1 on up to `workers` threads of their own, which take
// them in order, each as it comes, and take no more once the cancel flag is up.
// On the calling thread, `done(job)` follows for each job in order once it and
// every job before it have run (within about 10 ms), and `waiting()` about
// ten times a second in between. The system may give fewer threads: those that start share the
// jobs, and with none the calling thread runs them itself. The jobs never
// started are not done.
void RunInOrder(std::size_t count, unsigned workers,
                const std::function<void(unsigned worker, std::size_t job)>& run,
                const std::function<void(std::size_t job)>& done, const std::function<void()>& waiting);

}  // namespace zanfo::cli
