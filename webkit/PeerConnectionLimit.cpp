/*
 * Slots share a mutex-guarded count per address, raised on construction and lowered on
 * destruction, so the limit object must outlive them.
 */
#include "webkit/PeerConnectionLimit.h"

#include <algorithm>

namespace vantorel::webkit {

PeerConnectionLimit::PeerConnectionLimit(int limit) : limit_(std::max(limit, 1)) {}

PeerConnectionLimit::Slot::Slot(PeerConnectionLimit& limit, std::string address)
    : limit_(limit), address_(std::move(address)) {
    std::lock_guard<std::mutex> lock(limit_.mutex_);
    // A new entry starts at 0 and, the limit being at least 1, is then raised, so a refusal never
    // leaves a zero entry behind.
    int& count = limit_.inProgress_[address_];
    admitted_ = count < limit_.limit_;
    if (admitted_)
        ++count;
}

PeerConnectionLimit::Slot::~Slot() {
    if (!admitted_)
        return;
    std::lock_guard<std::mutex> lock(limit_.mutex_);
    const auto found = limit_.inProgress_.find(address_);
    if (found != limit_.inProgress_.end() && --found->second == 0)
        limit_.inProgress_.erase(found); // the map holds only addresses with requests
}

} // namespace vantorel::webkit
