#pragma once
// Counts the requests in progress per peer address, so that one peer cannot
// take every worker of the server: a request beyond the limit is refused
// at once instead of waiting for a worker another request of that peer
// holds.
//
// Threads: any thread; one mutex guards the counts.

#include <map>
#include <mutex>
#include <string>

namespace vantorel::webkit {

class PeerConnectionLimit {
public:
    // limit: the requests one address may have in progress at once (at
    // least 1).
    explicit PeerConnectionLimit(int limit);

    // Counts a request of the address for the life of the slot, when the
    // address has fewer than the limit in progress; admitted() tells.
    class Slot {
    public:
        Slot(PeerConnectionLimit& limit, std::string address);
        ~Slot();
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        bool admitted() const { return admitted_; }

    private:
        PeerConnectionLimit& limit_;
        std::string address_;
        bool admitted_ = false;
    };

    int limit() const { return limit_; }

private:
    const int limit_;
    std::mutex mutex_;
    std::map<std::string, int> inProgress_;
};

} // namespace vantorel::webkit
