#pragma once
// Inside the host: which annotations the /Annots arrays of a document's
// pages hold, so that pdPageAddAnnot can refuse an annotation already on
// the page without reading the whole array at every addition (an import of
// thousands of markups would read it thousands of times).
//
// An array's members are read whole the first time they are asked for, and
// again whenever the array has another length than they say; the host's
// own additions and removals keep them up to date, and every change made
// to an array through the Cos calls forgets them. Includes qpdf: never
// include it from a public header. User-interface thread only, as the
// document is.

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <map>
#include <unordered_map>

namespace host {

class AnnotsMembers {
public:
    // Whether the array (a page's /Annots) holds the indirect object.
    bool holds(QPDFObjectHandle& annots, QPDFObjGen annot);
    // The array now holds the object once more (added by the host); the
    // members of an array not read yet stay unread.
    void added(QPDFObjectHandle& annots, QPDFObjGen annot);
    // The array now holds the object once less (taken out by the host).
    void removed(QPDFObjectHandle& annots, QPDFObjGen annot);
    // The array changed in a way not told: its members are read again when
    // next asked for. Any object may be given.
    void forget(QPDFObject* array);

private:
    struct ObjGenHash {
        std::size_t operator()(const QPDFObjGen& id) const {
            return std::hash<long long>()((static_cast<long long>(id.getObj()) << 16) ^ id.getGen());
        }
    };
    struct Members {
        QPDFObjectHandle array;  // held, so that its address names no other array meanwhile
        int length = 0;
        std::unordered_map<QPDFObjGen, int, ObjGenHash> counts;  // the entries made of each object
    };
    std::map<QPDFObject*, Members> arrays_;
};

} // namespace host
