#pragma once
// Runs independent jobs on the machine's cores: job(0) .. job(count - 1), each exactly once,
// on up to hardware_concurrency threads (capped); the calling thread takes part. The first
// exception a job throws is rethrown once every job has ended.

#include <cstddef>
#include <functional>

namespace voltrell::engine::cdx {

// The number of threads a run of `count` jobs uses (1 for one job or a single core).
std::size_t parallelThreads(std::size_t count);
void runParallel(std::size_t count, const std::function<void(std::size_t)>& job);

}  // namespace voltrell::engine::cdx
