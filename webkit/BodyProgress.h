#pragma once
// A request body's reading as the worker reading it and the watch that keeps
// it to a minimum rate (RequestDeadlines.h) share it.
//
// Threads: the worker writes bytesRead, the watch writes tooSlow and
// gaveWay; both read them. readPieceBytes is set before the worker starts and not changed.

#include <atomic>
#include <cstdint>

namespace vantorel::webkit {

struct BodyProgress {
    // Body bytes the request has read so far.
    std::atomic<uint64_t> bytesRead{0};
    // Set, before the input is ended, when the body came too slowly.
    std::atomic<bool> tooSlow{false};
    // Set, before the input is ended, when the request gave its worker to
    // another peer address (the server's fair share of its workers).
    std::atomic<bool> gaveWay{false};
    // The most one read of the body asks for, so that the bytes read are
    // counted while they arrive (a read waits for all it asks).
    uint64_t readPieceBytes = UINT64_MAX;
};

} // namespace vantorel::webkit
