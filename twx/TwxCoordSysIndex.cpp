#include "twx/TwxCoordSysIndex.h"

#include "toolkit/wkt/WktCoordSys.h"

namespace vantorel::twx {

using toolkit::String;

namespace {

// Length-prefixed, so that no two different field lists make one key.
void appendField(std::string& key, const String& text) {
    key += std::to_string(text.byteLength());
    key += ':';
    key.append(text.c_str(), text.byteLength());
}

void appendNumber(std::string& key, int64_t number) {
    key += std::to_string(number);
    key += ';';
}

// The parts of a geographic system its comparison takes exactly: authority
// codes of the system, datum and spheroid, and the prime meridian's name
// and code. Axes (defaults stand for each other), shifts, spheroid numbers,
// longitudes and unit factors are compared within a tolerance or by rules
// that a key cannot follow; they stay out.
void appendGeographic(std::string& key, const toolkit::GeographicCoordSys& geographic) {
    appendNumber(key, geographic.kind);
    appendField(key, geographic.authority.code);
    appendField(key, geographic.datum.authority.code);
    appendField(key, geographic.datum.spheroid.authority.code);
    appendField(key, geographic.primeMeridian.name);
    appendField(key, geographic.primeMeridian.authority.code);
}

std::string wktKey(const toolkit::WktCoordSys& wkt) {
    std::string key = "wkt;";
    appendNumber(key, wkt.kind);
    appendField(key, wkt.authority.code);
    if (const auto* geographic = dynamic_cast<const toolkit::GeographicCoordSys*>(&wkt)) {
        appendGeographic(key, *geographic);
    } else if (const auto* projected = dynamic_cast<const toolkit::ProjectedCoordSys*>(&wkt)) {
        appendGeographic(key, projected->geographic);
        appendField(key, projected->projection.name);
        appendField(key, projected->projection.authority.code);
        appendField(key, projected->parameter.name);
    }
    return key;
}

} // namespace

TwxCoordSysContent::TwxCoordSysContent(const TwxCoordSys& coordSys)
    : type_(coordSys.type), code_(coordSys.code) {
    if (type_ == TwxCoordSys::kDefinition)
        wkt_ = readWktCoordSys(code_);
    if (wkt_) {
        key_ = wktKey(*wkt_);
    } else {
        key_ = "code;";
        appendNumber(key_, type_);
        appendField(key_, code_);
    }
}

TwxCoordSysContent::TwxCoordSysContent(TwxCoordSysContent&&) noexcept = default;

TwxCoordSysContent::~TwxCoordSysContent() = default;

bool TwxCoordSysContent::equals(const TwxCoordSysContent& other) const {
    // As TwxCoordSys::equals: two definitions that read alike are equal
    // whatever their wording; otherwise type and code decide.
    if (wkt_ && other.wkt_ && wkt_->equals(*other.wkt_))
        return true;
    return type_ == other.type_ && code_ == other.code_;
}

// ------------------------------------------------------------ index

struct TwxCoordSysIndex::Entry {
    Entry(const String& key, const TwxCoordSys& system) : tableKey(key), coordSys(&system), content(system) {}
    String tableKey;
    const TwxCoordSys* coordSys;
    TwxCoordSysContent content;
};

TwxCoordSysIndex::TwxCoordSysIndex(const TwxMap<TwxCoordSys>& table) : table_(table) {
    table.forEach([this](const String& key, const TwxCoordSys* coordSys) { add(key, coordSys); });
}

TwxCoordSysIndex::~TwxCoordSysIndex() = default;

void TwxCoordSysIndex::add(const String& tableKey, const TwxCoordSys* coordSys) {
    answers_.clear();
    auto entry = std::make_unique<Entry>(tableKey, *coordSys);
    const Entry* added = entry.get();
    remove(coordSys);
    entries_.emplace(coordSys, std::move(entry));
    byContent_[added->content.key()].insert(added);
}

void TwxCoordSysIndex::remove(const TwxCoordSys* coordSys) {
    answers_.clear();
    const auto found = entries_.find(coordSys);
    if (found == entries_.end())
        return;
    const auto group = byContent_.find(found->second->content.key());
    group->second.erase(found->second.get());
    if (group->second.empty())
        byContent_.erase(group);
    entries_.erase(found);
}

const TwxCoordSys* TwxCoordSysIndex::findEqual(const TwxCoordSys& coordSys) const {
    // The answer depends on the type and code alone; markups ask again and
    // again for the systems they name by text.
    std::string question = std::to_string(coordSys.type);
    question += '\n';
    question.append(coordSys.code.c_str(), coordSys.code.byteLength() - 1);
    const auto known = answers_.find(question);
    if (known != answers_.end())
        return known->second;
    const TwxCoordSys* answer = findEqualByContent(coordSys);
    answers_.emplace(std::move(question), answer);
    return answer;
}

const TwxCoordSys* TwxCoordSysIndex::findEqualByContent(const TwxCoordSys& coordSys) const {
    const TwxCoordSysContent wanted(coordSys);
    const auto group = byContent_.find(wanted.key());
    if (group == byContent_.end())
        return nullptr;
    // The group holds the candidates in no particular order: keep the one
    // the table visits first.
    const Entry* first = nullptr;
    for (const Entry* entry : group->second) {
        if ((!first || table_.precedes(entry->tableKey, first->tableKey)) && entry->content.equals(wanted))
            first = entry;
    }
    return first ? first->coordSys : nullptr;
}

} // namespace vantorel::twx
