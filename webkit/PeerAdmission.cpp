#include "webkit/PeerAdmission.h"

#include <algorithm>
#include <set>
#include <utility>

namespace vantorel::webkit {

PeerAdmission::PeerAdmission(const Limits& limits) : limits_(limits) {
    limits_.perPeer = std::max(limits_.perPeer, 1);
    limits_.workers = std::max(limits_.workers, 1);
    limits_.reserved = std::clamp(limits_.reserved, 0, limits_.workers - 1);
    if (limits_.crowdedHeadDeadline.count() <= 0 || limits_.crowdedHeadDeadline > limits_.headDeadline)
        limits_.crowdedHeadDeadline = limits_.headDeadline;
}

PeerAdmission::Key PeerAdmission::keyOf(const ConnectionAddress& address) {
    return Key(address.remoteAddress, address.remotePort, address.serverPort);
}

ConnectionAddress PeerAdmission::addressOf(const Key& key) {
    return ConnectionAddress{std::get<0>(key), std::get<1>(key), std::get<2>(key)};
}

int PeerAdmission::admittedFrom(const std::string& remoteAddress) const {
    const auto found = admittedPerAddress_.find(remoteAddress);
    return found == admittedPerAddress_.end() ? 0 : found->second;
}

std::string PeerAdmission::refusalOf(const std::string& remoteAddress) const {
    const int held = admittedFrom(remoteAddress);
    if (held >= limits_.perPeer)
        return "it has " + std::to_string(held) + " connections admitted already";
    if (held > 0 && admitted_ >= limits_.workers - limits_.reserved)
        return std::to_string(admitted_) + " connections are admitted; the " + std::to_string(limits_.reserved) +
               " workers left are kept for addresses that hold none";
    return std::string();
}

void PeerAdmission::setState(const Key& key, Entry& entry, State state, Clock::time_point now) {
    const std::string& address = std::get<0>(key);
    if (counts(entry.state) && !counts(state)) {
        --admitted_;
        if (--admittedPerAddress_[address] == 0)
            admittedPerAddress_.erase(address); // the map holds only addresses with connections admitted
    } else if (!counts(entry.state) && counts(state)) {
        ++admitted_;
        ++admittedPerAddress_[address];
    }
    entry.state = state;
    entry.changed = now;
}

void PeerAdmission::forget(std::map<Key, Entry>::iterator found) {
    setState(found->first, found->second, State::Closing, found->second.changed);
    entries_.erase(found);
}

std::vector<PeerAdmission::Refusal> PeerAdmission::update(const std::vector<OpenConnection>& open,
                                                          Clock::time_point lookedAt, Clock::time_point now) {
    std::map<Key, unsigned long long> present;
    for (const OpenConnection& connection : open)
        present[keyOf(connection.address)] = connection.inode;
    // Gone: known connections the look did not find. One that changed since
    // the look began may have come after it, and waits for the next. A
    // refused or timed-out one stays until the library closes it: its socket
    // leaves the list once the client has hung up, but its worker may still
    // read the head it sent, and must find it refused rather than judge it
    // anew (and serve a request whose client was told no).
    for (auto it = entries_.begin(); it != entries_.end();) {
        const auto seen = present.find(it->first);
        const bool replaced = seen != present.end() && it->second.inode != 0 && it->second.inode != seen->second;
        const bool gone = replaced || (seen == present.end() && !awaitsItsWorker(it->second.state));
        if (gone && it->second.changed < lookedAt)
            forget(it++);
        else
            ++it;
    }
    // New ones in the order they were made: a socket's inode grows with it.
    std::vector<const OpenConnection*> arrivals;
    for (const OpenConnection& connection : open) {
        const auto found = entries_.find(keyOf(connection.address));
        if (found == entries_.end())
            arrivals.push_back(&connection);
        else if (found->second.inode == 0)
            found->second.inode = connection.inode; // known from its request or its close until now
    }
    std::sort(arrivals.begin(), arrivals.end(),
              [](const OpenConnection* a, const OpenConnection* b) { return a->inode < b->inode; });
    std::vector<Refusal> refusals;
    for (const OpenConnection* connection : arrivals) {
        const Key key = keyOf(connection->address);
        Entry& entry = entries_[key];
        entry.inode = connection->inode;
        entry.seen = now;
        std::string why = refusalOf(connection->address.remoteAddress);
        setState(key, entry, why.empty() ? State::ReadingHead : State::Refused, now);
        if (!why.empty())
            refusals.push_back(Refusal{connection->address, std::move(why)});
    }
    return refusals;
}

PeerAdmission::Begin PeerAdmission::beginRequest(const ConnectionAddress& address, Clock::time_point now,
                                                 std::string* why) {
    const Key key = keyOf(address);
    const auto found = entries_.find(key);
    if (found != entries_.end() && found->second.state != State::Closing) {
        switch (found->second.state) {
        case State::Refused:
        case State::GaveWay:
            return Begin::AnsweredAlready;
        case State::TimedOut:
            return Begin::TimedOut;
        default:
            setState(key, found->second, State::InRequest, now);
            return Begin::Serve;
        }
    }
    // Not seen yet, or a new connection of a closed one's addresses.
    Entry& entry = entries_[key];
    entry.inode = 0;
    entry.seen = now;
    std::string refusal = refusalOf(address.remoteAddress);
    const bool admitted = refusal.empty();
    setState(key, entry, admitted ? State::InRequest : State::Refused, now);
    if (why)
        *why = std::move(refusal);
    return admitted ? Begin::Serve : Begin::RefuseNow;
}

PeerAdmission::State PeerAdmission::close(const ConnectionAddress& address, Clock::time_point now) {
    const Key key = keyOf(address);
    Entry& entry = entries_[key];
    const State before = entry.state;
    if (before == State::Unseen)
        entry.seen = now;
    setState(key, entry, State::Closing, now);
    return before;
}

std::vector<ConnectionAddress> PeerAdmission::expireHeads(Clock::time_point now) {
    std::vector<ConnectionAddress> expired;
    for (auto& [key, entry] : entries_)
        if (entry.state == State::ReadingHead && entry.seen + limits_.headDeadline <= now) {
            setState(key, entry, State::TimedOut, now);
            expired.push_back(addressOf(key));
        }
    return expired;
}

PeerAdmission::Clock::time_point PeerAdmission::nextHeadDeadline() const {
    auto next = Clock::time_point::max();
    for (const auto& [key, entry] : entries_)
        if (entry.state == State::ReadingHead)
            next = std::min(next, entry.seen + limits_.headDeadline);
    return next;
}

PeerAdmission::Relief PeerAdmission::relieve(const std::vector<OpenConnection>& open, Clock::time_point now) {
    Relief relief;
    if (admitted_ <= limits_.workers)
        return relief; // every admitted connection can have a worker
    std::set<Key> headWaiting;
    for (const OpenConnection& connection : open)
        if (connection.headWaiting)
            headWaiting.insert(keyOf(connection.address));
    // Workers held: by requests in progress, by requests that gave way
    // (which free theirs soon), and by heads still coming (some of which
    // may wait for a worker themselves; counting them held errs towards
    // freeing more).
    int held = 0;
    int givingWay = 0;
    std::vector<std::pair<unsigned long long, Key>> waiting;
    std::map<std::string, int> inRequest;
    for (auto& [key, entry] : entries_) {
        if (entry.state == State::InRequest) {
            ++held;
            ++inRequest[std::get<0>(key)];
        } else if (entry.state == State::GaveWay) {
            ++held;
            ++givingWay;
        } else if (entry.state == State::ReadingHead) {
            if (headWaiting.count(key)) {
                waiting.emplace_back(entry.inode, key);
            } else if (entry.seen + limits_.crowdedHeadDeadline <= now) {
                setState(key, entry, State::TimedOut, now);
                relief.headsCut.push_back(addressOf(key));
            } else {
                ++held;
            }
        }
    }
    // The library hands its waiting connections to the workers in the order
    // they came: the first ones get the workers about to come free.
    std::sort(waiting.begin(), waiting.end());
    const size_t comingFree = size_t(std::max(limits_.workers - held, 0) + givingWay);
    for (size_t i = comingFree; i < waiting.size(); ++i) {
        if (inRequest.count(std::get<0>(waiting[i].second)))
            continue; // its address has a worker already
        const auto victim = nextToGiveWay(inRequest);
        if (victim == entries_.end())
            break;
        if (--inRequest[std::get<0>(victim->first)] == 0)
            inRequest.erase(std::get<0>(victim->first));
        setState(victim->first, victim->second, State::GaveWay, now);
        relief.gaveWay.push_back(addressOf(victim->first));
    }
    return relief;
}

std::map<PeerAdmission::Key, PeerAdmission::Entry>::iterator
PeerAdmission::nextToGiveWay(const std::map<std::string, int>& inRequest) {
    auto chosen = entries_.end();
    std::tuple<int, Clock::time_point, unsigned long long> best(1, Clock::time_point::min(), 0);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->second.state != State::InRequest)
            continue;
        const auto count = inRequest.find(std::get<0>(it->first));
        if (count == inRequest.end())
            continue;
        const auto rank = std::make_tuple(count->second, it->second.changed, it->second.inode);
        if (count->second >= 2 && rank > best) {
            best = rank;
            chosen = it;
        }
    }
    return chosen;
}

} // namespace vantorel::webkit
