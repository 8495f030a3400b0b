#pragma once
// A request body's reading as the worker reading it and the watch that keeps
// it to a minimum rate (RequestDeadlines.h) share it.
//
// Threads: the worker writes bytesRead, the watch writes tooSlow; both read
// either. readPieceBytes is set before the worker starts and not changed.

#include <atomic>
#include <cstdint>

namespace vantorel::webkit {

struct BodyProgress {
    // Body bytes the request has read so far.
    std::atomic<uint64_t> bytesRead{0};
    // Set, before the input is ended, when the body came too slowly.
    std::atomic<bool> tooSlow{false};
    // The most one read of the body asks for, so that the bytes read are
    // counted while they arrive (a read waits for all it asks).
    uint64_t readPieceBytes = UINT64_MAX;
};

} // namespace vantorel::webkit
