#include "webkit/ConnectionGate.h"

#include "toolkit/String.h"
#include "toolkit/logging/Logger.h"

namespace vantorel::webkit {

namespace {

toolkit::Logger* gateLog() {
    return toolkit::Logger::get("vantorel::webkit::ConnectionGate");
}

} // namespace

ConnectionGate::ConnectionGate(const PeerAdmission::Limits& limits, std::string busyAnswer)
    : busyAnswer_(std::move(busyAnswer)), admission_(limits), thread_([this] { run(); }) {}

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

// Looks whenever a worker took a connection, ends the heads past their
// deadline, and sleeps until the next deadline or look.
void ConnectionGate::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        if (lookWanted_) {
            lookWanted_ = false;
            look(lock);
            continue; // more connections may have come meanwhile
        }
        expireHeads();
        const auto next = admission_.nextHeadDeadline();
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
    lock.unlock();
    const std::vector<OpenConnection> open = connectionsOnPort(port);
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
