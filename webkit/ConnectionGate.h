#pragma once
// Keeps the server's connections to the rules of PeerAdmission from the
// moment they are seen. Whenever a worker takes a new connection, the
// gate's thread looks at the process's connections on the server's port
// (ConnectionSocket.h), which shows every connection accepted so far,
// queued ones included: a connection beyond its address's share is answered
// the busy answer at once and ended, its head unread, so that it frees its
// worker at once. An admitted connection that has not delivered its whole
// request head by its head deadline has its input ended, which ends the
// library's wait for it; the server then answers "408".
//
// While every worker is taken, a new connection is taken by none, so the
// gate also looks every kBusyLookInterval then, peeking at the waiting
// connections' bytes, and shares the workers out (PeerAdmission::relieve):
// it ends the input of heads that drip too long and has requests of the
// address that holds most give way (giveWay) to addresses that hold none.
//
// Threads: construct and destroy on the owning thread (the destructor joins
// the gate's thread; the server's workers must have ended by then). The
// other calls come from the server's workers, any number at once. One mutex
// guards the admission and is held while a refused connection is answered,
// so that a worker that just read that connection's head waits and then
// sees it refused.

#include "webkit/PeerAdmission.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vantorel::webkit {

class ConnectionGate {
public:
    // Ends a request in progress so that its worker comes free; false when
    // it found none of those addresses. Called with the gate's lock held.
    using GiveWay = std::function<bool(const ConnectionAddress&)>;
    // How often the gate looks while every worker is taken.
    static constexpr std::chrono::milliseconds kBusyLookInterval{250};

    // busyAnswer: the bytes a refused connection is sent.
    ConnectionGate(const PeerAdmission::Limits& limits, std::string busyAnswer, GiveWay giveWay);
    ~ConnectionGate();
    ConnectionGate(const ConnectionGate&) = delete;
    ConnectionGate& operator=(const ConnectionGate&) = delete;

    // The port whose connections the gate looks at; none are looked at
    // before it is set.
    void setServerPort(int port) { serverPort_ = port; }

    // A worker took a new connection: look at the connections soon.
    void connectionTaken();
    // The connection's head has been read (PeerAdmission::beginRequest).
    PeerAdmission::Begin beginRequest(const ConnectionAddress& address, std::string* why = nullptr);
    // The connection's request is over, or the library answers or closes
    // it; the state it was in.
    PeerAdmission::State close(const ConnectionAddress& address);

private:
    void run();
    // Looks at the open connections and answers the refused ones.
    void look(std::unique_lock<std::mutex>& lock);
    void expireHeads();
    void relieve(const std::vector<OpenConnection>& open);

    const std::string busyAnswer_;
    const GiveWay giveWay_;
    std::atomic<int> serverPort_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    PeerAdmission admission_;
    bool lookWanted_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace vantorel::webkit
