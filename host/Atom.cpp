#include "host/Atom.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace host {

namespace {

// Texts live in a deque so that references handed out stay valid as it grows.
struct AtomTable {
    std::mutex lock;
    std::deque<std::string> texts{std::string()};  // slot 0: the null atom
    std::unordered_map<std::string, std::uint32_t> ids;
};

AtomTable& table() {
    static AtomTable* t = new AtomTable;  // never destroyed: atoms outlive static destructors
    return *t;
}

} // namespace

Atom atomFromString(const std::string& text) {
    AtomTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto found = t.ids.find(text);
    if (found != t.ids.end())
        return Atom{found->second};
    const auto id = static_cast<std::uint32_t>(t.texts.size());
    t.texts.push_back(text);
    t.ids.emplace(text, id);
    return Atom{id};
}

Atom atomExisting(const std::string& text) {
    AtomTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto found = t.ids.find(text);
    return found == t.ids.end() ? Atom{} : Atom{found->second};
}

const std::string& atomToString(Atom atom) {
    AtomTable& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    return atom.id < t.texts.size() ? t.texts[atom.id] : t.texts[0];
}

} // namespace host
