#include "host/AnnotsMembers.h"

#include <vector>

namespace host {

bool AnnotsMembers::holds(QPDFObjectHandle& annots, QPDFObjGen annot) {
    const auto found = arrays_.find(annots.getObjectPtr());
    Members* members = found == arrays_.end() ? nullptr : &found->second;
    if (!members || members->length != annots.getArrayNItems()) {
        Members read;
        read.array = annots;
        const std::vector<QPDFObjectHandle> entries = annots.getArrayAsVector();
        read.length = static_cast<int>(entries.size());
        for (const QPDFObjectHandle& entry : entries)
            if (entry.isIndirect())
                ++read.counts[entry.getObjGen()];
        members = &(arrays_[annots.getObjectPtr()] = std::move(read));
    }
    return members->counts.count(annot) > 0;
}

void AnnotsMembers::added(QPDFObjectHandle& annots, QPDFObjGen annot) {
    // Taken before the addition: one less than the array has now.
    const auto found = arrays_.find(annots.getObjectPtr());
    if (found == arrays_.end() || found->second.length + 1 != annots.getArrayNItems()) {
        forget(annots.getObjectPtr());
        return;
    }
    ++found->second.length;
    ++found->second.counts[annot];
}

void AnnotsMembers::removed(QPDFObjectHandle& annots, QPDFObjGen annot) {
    const auto found = arrays_.find(annots.getObjectPtr());
    if (found == arrays_.end() || found->second.length - 1 != annots.getArrayNItems()) {
        forget(annots.getObjectPtr());
        return;
    }
    Members& members = found->second;
    --members.length;
    const auto count = members.counts.find(annot);
    if (count != members.counts.end() && --count->second == 0)
        members.counts.erase(count);
}

void AnnotsMembers::forget(QPDFObject* array) { arrays_.erase(array); }

} // namespace host
