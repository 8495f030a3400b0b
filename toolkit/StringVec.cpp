#include "toolkit/StringVec.h"

#include "toolkit/SmallBlockAllocator.h"
#include "toolkit/files/Splitter.h"

#include <new>

namespace vantorel::toolkit {

String* newStringCell(const String& s) {
    void* block = allocSmallBlock(sizeof(String));
    return block ? new (block) String(s) : nullptr;
}

void deleteStringCell(String* cell) {
    if (!cell)
        return;
    cell->~String();
    freeSmallBlock(sizeof(String), cell);
}

void deleteStringPair(void* pair) { delete static_cast<StringPair*>(pair); }

StringVec::StringVec(int32_t growBy, uint32_t capacity) : Vec(growBy, capacity) {}

StringVec::StringVec(const Splitter& splitter) : StringVec(-1, 64) { splitter.toVec(*this); }

StringVec::StringVec(const StringVec& other) : Vec(other.growBy(), other.capacity()) {
    for (uint32_t i = 0; i < other.count(); ++i)
        if (!add(other[i]))
            break;
}

StringVec& StringVec::operator=(const StringVec& other) {
    if (this == &other)
        return *this;
    truncate(other.count());
    uint32_t common = count();
    for (uint32_t i = 0; i < common; ++i)
        *at(i) = other[i];
    for (uint32_t i = common; i < other.count(); ++i)
        if (!add(other[i]))
            break;
    return *this;
}

StringVec::~StringVec() { clear(); }

bool StringVec::insertCell(uint32_t index, const String& s) {
    String* cell = newStringCell(s);
    if (!cell)
        return false;
    if (!Vec::insertAt(index, cell)) {
        deleteStringCell(cell);
        return false;
    }
    return true;
}

bool StringVec::add(const String& s) { return insertCell(count(), s); }

bool StringVec::prepend(const String& s) { return insertCell(0, s); }

bool StringVec::addUnique(const String& s) { return find(s) < 0 && add(s); }

int StringVec::find(const String& s) const {
    for (uint32_t i = 0; i < count(); ++i)
        if (at(i)->compare(s) == 0)
            return int(i);
    return -1;
}

bool StringVec::remove(const String& s) {
    int index = find(s);
    if (index < 0)
        return false;
    void* cell = nullptr;
    Vec::removeAt(uint32_t(index), cell, true);
    deleteStringCell(static_cast<String*>(cell));
    return true;
}

void StringVec::clear() { truncate(0); }

void StringVec::truncate(uint32_t n) {
    void* cell = nullptr;
    while (count() > n && Vec::pop(cell))
        deleteStringCell(static_cast<String*>(cell));
}

} // namespace vantorel::toolkit
