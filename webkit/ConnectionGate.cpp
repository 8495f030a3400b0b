#include "webkit/ConnectionGate.h"

#include "toolkit/String.h"
#include "toolkit/logging/Logger.h"

#include <algorithm>

namespace vantorel::webkit {

namespace {

toolkit::Logger* gateLog() {
    return toolkit::Logger::get("vantorel::webkit::ConnectionGate");
}

} // namespace

ConnectionGate::ConnectionGate(const PeerAdmission::Limits& limits, std::string busyAnswer, GiveWay giveWay)
    : busyAnswer_(std::move(busyAnswer)), giveWay_(std::move(giveWay)), admission_(limits),
      thread_([this] { run(); }) {}

ConnectionGate::~ConnectionGate() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void ConnectionGate::connectionTaken() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lookWanted_ = true;
    }
    changed_.notify_all();
}

PeerAdmission::Begin ConnectionGate::beginRequest(const ConnectionAddress& address, std::string* why) {
    std::lock_guard<std::mutex> lock(mutex_);
    const PeerAdmission::Begin begin = admission_.beginRequest(address, PeerAdmission::Clock::now(), why);
    changed_.notify_all(); // a head deadline may have gone
    return begin;
}

PeerAdmission::State ConnectionGate::close(const ConnectionAddress& address) {
    std::lock_guard<std::mutex> lock(mutex_);
    return admission_.close(address, PeerAdmission::Clock::now());
}

// Looks whenever a worker took a connection, and every kBusyLookInterval
// while all are taken; ends the heads past their deadline, and sleeps until
// the next deadline or look.
void ConnectionGate::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    auto nextLook = PeerAdmission::Clock::time_point::max();
    while (!stopping_) {
        if (lookWanted_ || PeerAdmission::Clock::now() >= nextLook) {
            lookWanted_ = false;
            look(lock);
            nextLook = admission_.workersAllTaken() ? PeerAdmission::Clock::now() + kBusyLookInterval
                                                    : PeerAdmission::Clock::time_point::max();
            continue; // more connections may have come meanwhile
        }
        expireHeads();
        const auto next = std::min(admission_.nextHeadDeadline(), nextLook);
        if (next == PeerAdmission::Clock::time_point::max())
            changed_.wait(lock);
        else
            changed_.wait_until(lock, next);
    }
}

void ConnectionGate::look(std::unique_lock<std::mutex>& lock) {
    const int port = serverPort_;
    if (port <= 0)
        return;
    // The sockets are listed without the lock: the workers go on meanwhile.
    const auto lookedAt = PeerAdmission::Clock::now();
    // Waiting bytes are peeked at only when a connection may wait for a worker.
    const bool peekHeads = admission_.workersAllTaken();
    lock.unlock();
    const std::vector<OpenConnection> open = connectionsOnPort(port, peekHeads);
    lock.lock();
    for (const PeerAdmission::Refusal& refusal : admission_.update(open, lookedAt, PeerAdmission::Clock::now())) {
        // Answered under the lock: the connection's worker cannot begin its
        // request meanwhile, and its socket stays open until it does.
        const bool answered = refuseConnection(refusal.address, busyAnswer_);
        gateLog()->warning(toolkit::String::format("refused a connection from %s:%d: %s%s",
                                                   refusal.address.remoteAddress.c_str(),
                                                   refusal.address.remotePort, refusal.why.c_str(),
                                                   answered ? "" : " (its socket was gone)"),
                           __func__, __LINE__);
    }
    // Without the peek a whole head waiting would pass for one still coming.
    if (peekHeads)
        relieve(open);
}

void ConnectionGate::relieve(const std::vector<OpenConnection>& open) {
    const PeerAdmission::Relief relief = admission_.relieve(open, PeerAdmission::Clock::now());
    for (const ConnectionAddress& address : relief.headsCut) {
        const bool cut = endConnectionInput(address);
        gateLog()->warning(toolkit::String::format("the request head from %s:%d kept coming while others waited for "
                                                   "a worker; %s",
                                                   address.remoteAddress.c_str(), address.remotePort,
                                                   cut ? "its input was ended" : "its socket was not found"),
                           __func__, __LINE__);
    }
    for (const ConnectionAddress& address : relief.gaveWay) {
        const bool ended = giveWay_ && giveWay_(address);
        gateLog()->warning(toolkit::String::format("the request from %s:%d gave its worker to an address that holds "
                                                   "none; %s",
                                                   address.remoteAddress.c_str(), address.remotePort,
                                                   ended ? "its input was ended" : "it was not found"),
                           __func__, __LINE__);
    }
}

void ConnectionGate::expireHeads() {
    for (const ConnectionAddress& address : admission_.expireHeads(PeerAdmission::Clock::now())) {
        const bool cut = endConnectionInput(address);
        gateLog()->warning(toolkit::String::format("the request head from %s:%d did not arrive in time; %s",
                                                   address.remoteAddress.c_str(), address.remotePort,
                                                   cut ? "its input was ended" : "its socket was not found"),
                           __func__, __LINE__);
    }
}

} // namespace vantorel::webkit
