/*
 * Finds values in a document's name trees and reads or replaces the file embedded in a Filespec
 * dictionary. A tree or Filespec handle carries the impl of its dictionary's Cos object, so the
 * code rewraps it as a CosObj and reaches the qpdf object through node(). Work on embedded data
 * starts at specDict, which rejects anything but a dictionary, and goes on to embeddedStream,
 * which picks the stream; decoding and replacing bytes is left to the Cos stream calls.
 */
#include "host/PDNameTree.h"

#include "host/DocImpl.h"

#include <ctime>
#include <set>

namespace host {

namespace {

// Bounds the recursion of lookup. The root is depth 0, so a node at depth 64 is still searched and
// one at depth 65 yields null.
constexpr int MaxDepth = 64;

QPDFObjectHandle specDict(PDFileSpec spec) {
    if (!pdFileSpecIsValid(spec))
        raiseError(errors::BadObject, "(Filespec dictionary)");
    return node(CosObj{spec.impl}).object;
}

// Takes the first of /UF and /F that is a stream, so an absent or non-stream /UF falls through to
// /F. Without either it raises instead of returning null, so callers can use the result as a
// stream unchecked.
QPDFObjectHandle embeddedStream(PDFileSpec spec) {
    QPDFObjectHandle ef = specDict(spec).getKey("/EF");
    for (const char* key : {"/UF", "/F"}) {
        QPDFObjectHandle stream = ef.isDictionary() ? ef.getKey(key) : QPDFObjectHandle::newNull();
        if (stream.isStream())
            return stream;
    }
    raiseError(errors::NoEmbeddedFile);
}

// A Filespec without an embedded stream raises, but a missing /Params or an entry that is not a
// string only gives a default PDDate, whose valid is false.
PDDate paramDate(PDFileSpec spec, const char* key) {
    return translated([&] {
        QPDFObjectHandle params = embeddedStream(spec).getDict().getKey("/Params");
        QPDFObjectHandle date = params.isDictionary() ? params.getKey(key) : QPDFObjectHandle::newNull();
        return date.isString() ? pdDateFromText(date.getStringValue()) : PDDate{};
    });
}

// Depth-first search that returns the first match. Null means "not here", so a key stored with a
// null value looks the same as an absent one and the search goes on with the next kid.
QPDFObjectHandle lookup(QPDFObjectHandle tree, const std::string& key, int depth, std::set<QPDFObjGen>& seen) {
    if (!tree.isDictionary() || depth > MaxDepth)
        return QPDFObjectHandle::newNull();
    // The set is shared by the whole search, so an indirect node met again, as in a /Kids cycle,
    // ends that branch. Direct dictionaries have no object number to remember; for them the depth
    // limit applies.
    if (tree.isIndirect() && !seen.insert(tree.getObjGen()).second)
        return QPDFObjectHandle::newNull();
    QPDFObjectHandle names = tree.getKey("/Names");
    if (names.isArray()) {
        // /Names alternates keys and values. The bound skips a last key without a value: of 5
        // items, pairs 0-1 and 2-3 are read and item 4 is ignored. The scan is linear and does not
        // rely on sorted keys.
        for (int i = 0; i + 1 < names.getArrayNItems(); i += 2) {
            QPDFObjectHandle k = names.getArrayItem(i);
            if (k.isString() && k.getStringValue() == key)
                return names.getArrayItem(i + 1);
        }
    }
    QPDFObjectHandle kids = tree.getKey("/Kids");
    if (kids.isArray()) {
        for (int i = 0; i < kids.getArrayNItems(); ++i) {
            QPDFObjectHandle kid = kids.getArrayItem(i);
            QPDFObjectHandle limits = kid.isDictionary() ? kid.getKey("/Limits") : QPDFObjectHandle::newNull();
            // Skips a kid only when /Limits is a proper pair of strings and the key lies outside
            // it. With limits (b) and (m), "a" and "n" are skipped while "b" and "m" are searched,
            // both ends being included. A kid with missing or malformed limits is searched anyway.
            if (limits.isArray() && limits.getArrayNItems() == 2 && limits.getArrayItem(0).isString() &&
                limits.getArrayItem(1).isString() &&
                (key < limits.getArrayItem(0).getStringValue() || key > limits.getArrayItem(1).getStringValue()))
                continue;
            QPDFObjectHandle found = lookup(kid, key, depth + 1, seen);
            if (!found.isNull())
                return found;
        }
    }
    return QPDFObjectHandle::newNull();
}

// Uses UTC, so utcOffsetMinutes can stay at its default of 0. The tm fields count years from 1900
// and months from 0: tm_year 125 with tm_mon 0 becomes year 2025, month 1.
std::string nowAsPdfDate() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    PDDate date;
    date.valid = true;
    date.year = utc.tm_year + 1900, date.month = utc.tm_mon + 1, date.day = utc.tm_mday;
    date.hour = utc.tm_hour, date.minute = utc.tm_min, date.second = utc.tm_sec;
    return pdDateToText(date);
}

} // namespace

PDNameTree pdDocNameTree(PDDoc doc, Atom treeName) {
    DocImpl& d = docImpl(doc);
    return translated([&] {
        QPDFObjectHandle names = d.pdf->getRoot().getKey("/Names");
        QPDFObjectHandle tree = names.isDictionary() ? names.getKey(qpdfName(atomToString(treeName)))
                                                     : QPDFObjectHandle::newNull();
        return tree.isDictionary() ? PDNameTree{wrap(d, tree).impl} : PDNameTree{};
    });
}

bool pdNameTreeIsValid(PDNameTree tree) { return cosType(CosObj{tree.impl}) == CosType::Dict; }

CosObj pdNameTreeRoot(PDNameTree tree) { return checkedObject(CosObj{tree.impl}); }

CosObj pdNameTreeLookup(PDNameTree tree, const std::string& key) {
    if (!pdNameTreeIsValid(tree))
        raiseError(errors::BadObject, "(name tree)");
    CosNode& root = node(CosObj{tree.impl});
    return translated([&] {
        std::set<QPDFObjGen> seen;
        return wrap(*root.doc, lookup(root.object, key, 0, seen));
    });
}

PDFileSpec pdFileSpecFromCosObj(CosObj obj) {
    return cosType(obj) == CosType::Dict ? PDFileSpec{obj.impl} : PDFileSpec{};
}

CosObj pdFileSpecCosObj(PDFileSpec spec) { return checkedObject(CosObj{spec.impl}); }

bool pdFileSpecIsValid(PDFileSpec spec) { return cosType(CosObj{spec.impl}) == CosType::Dict; }

std::string pdFileSpecFileName(PDFileSpec spec) {
    return translated([&] {
        QPDFObjectHandle dict = specDict(spec);
        for (const char* key : {"/UF", "/F"})
            if (dict.getKey(key).isString())
                return dict.getKey(key).getUTF8Value();
        return std::string();
    });
}

bool pdFileSpecHasEmbeddedFile(PDFileSpec spec) {
    // embeddedStream reports absence by raising, so the guarded call supplies false as the answer.
    return guardedCall<bool>([&] { return translated([&] { return embeddedStream(spec).isStream(); }); }, false);
}

std::int64_t pdFileSpecSize(PDFileSpec spec) {
    return translated([&]() -> std::int64_t {
        QPDFObjectHandle stream = embeddedStream(spec);
        QPDFObjectHandle params = stream.getDict().getKey("/Params");
        // A /Size that is missing, negative or not an integer is not used; the whole stream is
        // then decoded just to count its bytes.
        if (params.isDictionary() && params.getKey("/Size").isInteger() && params.getKey("/Size").getIntValue() >= 0)
            return params.getKey("/Size").getIntValue();
        return static_cast<std::int64_t>(cosStreamDecodedData(wrap(*node(CosObj{spec.impl}).doc, stream)).size());
    });
}

PDDate pdFileSpecModDate(PDFileSpec spec) { return paramDate(spec, "/ModDate"); }

PDDate pdFileSpecCreationDate(PDFileSpec spec) { return paramDate(spec, "/CreationDate"); }

void pdFileSpecWriteData(PDFileSpec spec, File out) {
    // Called for its check alone: an invalid Filespec raises errors::BadObject before its impl is
    // handed to node().
    translated([&] { specDict(spec); });
    CosNode& s = node(CosObj{spec.impl});
    const std::string data = cosStreamDecodedData(wrap(*s.doc, translated([&] { return embeddedStream(spec); })));
    fileFileSys(out).write(out, data.data(), data.size());
}

void pdFileSpecReplaceData(PDFileSpec spec, ReadStream source) {
    translated([&] { specDict(spec); });
    CosNode& s = node(CosObj{spec.impl});
    DocImpl& doc = *s.doc;
    // The source is read to its end before any dictionary is touched, so a failing read leaves the
    // document as it was.
    const std::string data = streamReadAll(source);
    translated([&] {
        QPDFObjectHandle dict = specDict(spec);
        // Having no embedded file is no error here; the null fallback leads into the branch that
        // creates one.
        QPDFObjectHandle stream = guardedCall<QPDFObjectHandle>([&] { return embeddedStream(spec); },
                                                                QPDFObjectHandle::newNull());
        if (!stream.isStream()) {
            stream = doc.pdf->newStream();
            stream.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/EmbeddedFile"));
            QPDFObjectHandle ef = dict.getKey("/EF");
            if (!ef.isDictionary()) {
                ef = QPDFObjectHandle::newDictionary();
                dict.replaceKey("/EF", ef);
            }
            // Both keys name the same new stream, so readers that prefer either one find the same
            // data. Other entries of an existing /EF are kept.
            ef.replaceKey("/F", stream);
            ef.replaceKey("/UF", stream);
        }
        stream.getDict().replaceKey("/Filter", QPDFObjectHandle::newName("/FlateDecode"));
        cosStreamReplaceData(wrap(doc, stream), data);
        QPDFObjectHandle params = stream.getDict().getKey("/Params");
        if (!params.isDictionary()) {
            params = QPDFObjectHandle::newDictionary();
            stream.getDict().replaceKey("/Params", params);
        }
        // The size is that of the plain bytes, not of the compressed stream, which is what
        // pdFileSpecSize reports.
        params.replaceKey("/Size", QPDFObjectHandle::newInteger(static_cast<long long>(data.size())));
        params.replaceKey("/ModDate", QPDFObjectHandle::newString(nowAsPdfDate()));
        params.removeKey("/CheckSum");  // no longer matches
        doc.markChanged();
    });
}

} // namespace host
