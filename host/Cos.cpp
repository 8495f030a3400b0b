#include "host/Cos.h"

#include "host/DocImpl.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <unordered_set>
#include <vector>

namespace host {

// ---- numbers and names -----------------------------------------------------

double numberValue(const QPDFObjectHandle& number) {
    QPDFObjectHandle n = number;
    if (n.isInteger())
        return static_cast<double>(n.getIntValue());
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    const std::string text = n.getRealValue();
    return cLocale ? ::strtod_l(text.c_str(), nullptr, cLocale) : n.getNumericValue();
}

std::string qpdfName(const std::string& name) { return "/" + name; }

namespace {

// A name to store: no escape in a file can spell a zero byte.
const std::string& storableName(const std::string& name) {
    if (name.find('\0') != std::string::npos)
        raiseError(errors::BadParameter, "(zero byte in a name)");
    return name;
}

CosType typeOf(QPDFObjectHandle& o) {
    switch (o.getTypeCode()) {
    case ::ot_integer: return CosType::Integer;
    case ::ot_real: return CosType::Real;
    case ::ot_boolean: return CosType::Boolean;
    case ::ot_name: return CosType::Name;
    case ::ot_string: return CosType::String;
    case ::ot_dictionary: return CosType::Dict;
    case ::ot_array: return CosType::Array;
    case ::ot_stream: return CosType::Stream;
    default: return CosType::Null;
    }
}

// The null handle is the null object: of the wrong kind for every call that
// needs another.
CosNode& anyKind(CosObj obj) {
    if (!obj.impl)
        raiseError(errors::ObjectKind, "(the null object)");
    return node(obj);
}

CosNode& ofKind(CosObj obj, CosType kind) {
    CosNode& n = anyKind(obj);
    if (typeOf(n.object) != kind)
        raiseError(errors::ObjectKind);
    return n;
}

// Dictionary operations accept a stream and act on its dictionary.
QPDFObjectHandle dictOf(CosObj obj) {
    QPDFObjectHandle o = anyKind(obj).object;
    if (o.isStream())
        return o.getDict();
    if (!o.isDictionary())
        raiseError(errors::ObjectKind);
    return o;
}

CosObj made(DocImpl& doc, bool indirect, QPDFObjectHandle object) {
    if (indirect) {
        object = doc.pdf->makeIndirectObject(object);
        doc.markChanged();
    }
    return wrap(doc, object);
}

// A value stored into an object of the document must belong to it.
QPDFObjectHandle valueFor(DocImpl& doc, CosObj value) {
    if (!value.impl)
        return QPDFObjectHandle::newNull();
    CosNode& v = node(value);
    if (v.doc != &doc)
        raiseError(errors::ObjectDocument);
    return v.object;
}

// PDF reals are digits with a decimal point and no exponent; without the
// point a reader takes the text for an integer (and a large one for an
// overflow). The shortest fixed text that reads back as the same double
// keeps every digit of precision the value has, however small or large.
std::string realText(double value) {
    if (!std::isfinite(value))
        raiseError(errors::BadParameter, "(real value)");
    if (value == 0.0)
        return "0.0";
    char text[400];  // the largest double takes 309 digits, the smallest 324 places
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        raiseError(errors::BadParameter, "(real value)");
    std::string written(text, result.ptr);
    if (written.find('.') == std::string::npos)
        written += ".0";
    return written;
}

std::string flateEncode(const std::string& data) {
    Pl_Buffer buffer("flate out");
    Pl_Flate flate("flate", &buffer, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    flate.finish();
    std::unique_ptr<Buffer> out(buffer.getBuffer());
    return std::string(reinterpret_cast<const char*>(out->getBuffer()), out->getSize());
}

// Stores decoded bytes: compressed now when the stream asks for FlateDecode,
// so that the dictionary says what the data is.
void storeDecoded(QPDFObjectHandle stream, const std::string& decoded, bool flate) {
    if (flate)
        stream.replaceStreamData(flateEncode(decoded), QPDFObjectHandle::newName("/FlateDecode"),
                                 QPDFObjectHandle::newNull());
    else
        stream.replaceStreamData(decoded, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
}

bool wantsFlate(QPDFObjectHandle filter) {
    if (filter.isNull())
        return false;
    if (filter.isArray() && filter.getArrayNItems() == 1)
        filter = filter.getArrayItem(0);
    if (filter.isName() && filter.getName() == "/FlateDecode")
        return true;
    raiseError(errors::NotSupported, "(filter for decoded stream data)");
}

std::string readSource(ReadStream source, std::int64_t length) {
    if (!source)
        return std::string();
    if (length < 0)
        return streamReadAll(source);
    std::string data(static_cast<std::size_t>(length), '\0');
    data.resize(streamRead(data.data(), 1, data.size(), source));
    return data;
}

// Copies objects from another document. Indirect objects are made first as
// empty shells and filled from a work list, so that cycles and long chains
// of references need no recursion; only direct nesting recurses, and the
// parser bounds that.
class Copier {
public:
    explicit Copier(DocImpl& target) : target_(target) {}

    QPDFObjectHandle run(QPDFObjectHandle o) {
        QPDFObjectHandle result = copy(o);
        while (!pending_.empty()) {
            auto [from, to] = pending_.back();
            pending_.pop_back();
            if (from.isStream())
                fillStream(to, from);
            else
                fill(to, from);
        }
        return result;
    }

private:
    QPDFObjectHandle copy(QPDFObjectHandle o) {
        if (o.isIndirect()) {
            const QPDFObjGen id = o.getObjGen();
            auto done = copied_.find(id);
            if (done != copied_.end())
                return done->second;
            QPDFObjectHandle shell;
            if (o.isStream())
                shell = target_.pdf->newStream();
            else if (o.isArray())
                shell = target_.pdf->makeIndirectObject(QPDFObjectHandle::newArray());
            else if (o.isDictionary())
                shell = target_.pdf->makeIndirectObject(QPDFObjectHandle::newDictionary());
            else
                shell = target_.pdf->makeIndirectObject(o.isNull() ? QPDFObjectHandle::newNull() : o.shallowCopy());
            copied_[id] = shell;
            if (o.isStream() || o.isArray() || o.isDictionary())
                pending_.emplace_back(o, shell);
            return shell;
        }
        if (o.isDictionary() || o.isArray()) {
            QPDFObjectHandle made = o.isArray() ? QPDFObjectHandle::newArray() : QPDFObjectHandle::newDictionary();
            fill(made, o);
            return made;
        }
        return o.isNull() ? QPDFObjectHandle::newNull() : o.shallowCopy();
    }

    void fill(QPDFObjectHandle to, QPDFObjectHandle from) {
        if (from.isArray()) {
            for (int i = 0, n = from.getArrayNItems(); i < n; ++i)
                to.appendItem(copy(from.getArrayItem(i)));
        } else {
            for (auto& [key, value] : from.getDictAsMap())
                if (!value.isNull())
                    to.replaceKey(key, copy(value));
        }
    }

    void fillStream(QPDFObjectHandle stream, QPDFObjectHandle from) {
        QPDFObjectHandle dict = from.getDict();
        std::shared_ptr<Buffer> raw = from.getRawStreamData();
        stream.replaceStreamData(
            std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize()),
            copy(dict.getKey("/Filter")), copy(dict.getKey("/DecodeParms")));
        QPDFObjectHandle streamDict = stream.getDict();
        for (auto& [key, value] : dict.getDictAsMap())
            if (key != "/Length" && key != "/Filter" && key != "/DecodeParms" && !value.isNull())
                streamDict.replaceKey(key, copy(value));
    }

    DocImpl& target_;
    std::map<QPDFObjGen, QPDFObjectHandle> copied_;
    std::vector<std::pair<QPDFObjectHandle, QPDFObjectHandle>> pending_;
};

} // namespace

// ---- kind and identity -----------------------------------------------------

std::uint32_t cosVersion() { return 0x90000; }

CosType cosType(CosObj obj) {
    return translated([&] { return obj.impl ? typeOf(node(obj).object) : CosType::Null; });
}

bool cosIsNull(CosObj obj) { return cosType(obj) == CosType::Null; }

bool cosIsIndirect(CosObj obj) { return obj.impl && node(obj).object.isIndirect(); }

int cosObjectNumber(CosObj obj) { return cosIsIndirect(obj) ? node(obj).object.getObjectID() : 0; }

int cosGeneration(CosObj obj) { return cosIsIndirect(obj) ? node(obj).object.getGeneration() : 0; }

int cosCompare(CosObj a, CosObj b) {
    checkedObject(a), checkedObject(b);
    if (a == b)
        return 0;
    if (!a.impl || !b.impl)
        return a.impl ? 1 : -1;
    CosNode& x = node(a);
    CosNode& y = node(b);
    if (x.doc != y.doc)
        return x.doc->serial < y.doc->serial ? -1 : 1;
    const bool xi = x.object.isIndirect(), yi = y.object.isIndirect();
    if (xi != yi)
        return xi ? -1 : 1;
    if (xi) {
        const QPDFObjGen gx = x.object.getObjGen(), gy = y.object.getObjGen();
        if (gx != gy)
            return gx < gy ? -1 : 1;
    }
    return x.slot < y.slot ? -1 : x.slot > y.slot ? 1 : 0;
}

CosDoc cosDocOf(CosObj obj) { return cosDocHandle(*node(obj).doc); }

CosObj cosDocRoot(CosDoc doc) {
    DocImpl& d = docImpl(doc);
    return translated([&] {
        QPDFObjectHandle root = d.pdf->getTrailer().getKey("/Root");
        return root.isDictionary() ? wrap(d, root) : CosObj{};
    });
}

CosObj cosDocTrailer(CosDoc doc) {
    DocImpl& d = docImpl(doc);
    return translated([&] { return wrap(d, d.pdf->getTrailer()); });
}

// ---- new objects -----------------------------------------------------------

CosObj cosNewInteger(CosDoc doc, bool indirect, std::int64_t value) {
    return translated([&] { return made(docImpl(doc), indirect, QPDFObjectHandle::newInteger(value)); });
}

CosObj cosNewReal(CosDoc doc, bool indirect, double value) {
    return translated([&] { return made(docImpl(doc), indirect, QPDFObjectHandle::newReal(realText(value))); });
}

CosObj cosNewFixed(CosDoc doc, bool indirect, Fixed value) { return cosNewReal(doc, indirect, fixedToDouble(value)); }

CosObj cosNewBoolean(CosDoc doc, bool indirect, bool value) {
    return translated([&] { return made(docImpl(doc), indirect, QPDFObjectHandle::newBool(value)); });
}

CosObj cosNewName(CosDoc doc, bool indirect, Atom name) {
    return translated(
        [&] { return made(docImpl(doc), indirect, QPDFObjectHandle::newName(qpdfName(storableName(atomToString(name))))); });
}

CosObj cosNewString(CosDoc doc, bool indirect, const std::string& bytes) {
    return translated([&] { return made(docImpl(doc), indirect, QPDFObjectHandle::newString(bytes)); });
}

CosObj cosNewDict(CosDoc doc, bool indirect, std::size_t) {
    return translated([&] { return made(docImpl(doc), indirect, QPDFObjectHandle::newDictionary()); });
}

CosObj cosNewArray(CosDoc doc, bool indirect, std::size_t) {
    return translated([&] { return made(docImpl(doc), indirect, QPDFObjectHandle::newArray()); });
}

// ---- scalar values ---------------------------------------------------------

std::int64_t cosIntegerValue(CosObj obj) {
    return translated([&]() -> std::int64_t {
        QPDFObjectHandle o = anyKind(obj).object;
        if (o.isInteger())
            return o.getIntValue();
        if (o.isReal()) {
            const double v = numberValue(o);
            if (!(v > -9.2e18 && v < 9.2e18))
                raiseError(errors::ObjectRange);
            return static_cast<std::int64_t>(v);
        }
        raiseError(errors::ObjectKind);
    });
}

double cosRealValue(CosObj obj) {
    return translated([&] {
        QPDFObjectHandle o = anyKind(obj).object;
        if (!o.isNumber())
            raiseError(errors::ObjectKind);
        return numberValue(o);
    });
}

Fixed cosFixedValue(CosObj obj) { return fixedFromDouble(cosRealValue(obj)); }

bool cosBooleanValue(CosObj obj) {
    return translated([&] { return ofKind(obj, CosType::Boolean).object.getBoolValue(); });
}

Atom cosNameValue(CosObj obj) {
    return translated([&] { return atomFromString(ofKind(obj, CosType::Name).object.getName().substr(1)); });
}

std::string cosStringValue(CosObj obj) {
    return translated([&] { return ofKind(obj, CosType::String).object.getStringValue(); });
}

// ---- dictionaries ----------------------------------------------------------

CosObj cosDictGet(CosObj dict, const CosKey& key) {
    return translated([&] {
        QPDFObjectHandle d = dictOf(dict);
        return wrap(*node(dict).doc, d.getKey(qpdfName(key.text)));
    });
}

bool cosDictKnown(CosObj dict, const CosKey& key) {
    return translated([&] { return dictOf(dict).hasKey(qpdfName(key.text)); });
}

void cosDictPut(CosObj dict, const CosKey& key, CosObj value) {
    translated([&] {
        QPDFObjectHandle d = dictOf(dict);
        DocImpl& doc = *node(dict).doc;
        QPDFObjectHandle v = valueFor(doc, value);
        if (key.text.empty())
            raiseError(errors::BadParameter, "(empty key)");
        storableName(key.text);
        if (v.isNull())
            d.removeKey(qpdfName(key.text));
        else
            d.replaceKey(qpdfName(key.text), v);
        doc.markChanged();
    });
}

void cosDictRemove(CosObj dict, const CosKey& key) {
    translated([&] {
        dictOf(dict).removeKey(qpdfName(key.text));
        node(dict).doc->markChanged();
    });
}

std::size_t cosDictCount(CosObj dict) {
    return translated([&] {
        std::size_t count = 0;
        for (auto& entry : dictOf(dict).getDictAsMap())
            count += entry.second.isNull() ? 0 : 1;
        return count;
    });
}

bool cosDictEnum(CosObj dict, const std::function<bool(Atom key, CosObj value)>& callback) {
    std::vector<std::pair<Atom, CosObj>> entries;
    translated([&] {
        QPDFObjectHandle d = dictOf(dict);
        DocImpl& doc = *node(dict).doc;
        for (auto& [key, value] : d.getDictAsMap())
            if (!value.isNull())
                entries.emplace_back(atomFromString(key.substr(1)), wrap(doc, value));
    });
    for (auto& [key, value] : entries)  // the callback may change the dictionary
        if (!callback(key, value))
            return false;
    return true;
}

// ---- arrays ----------------------------------------------------------------

std::size_t cosArrayLength(CosObj array) {
    return translated([&] { return static_cast<std::size_t>(ofKind(array, CosType::Array).object.getArrayNItems()); });
}

CosObj cosArrayGet(CosObj array, std::size_t index) {
    return translated([&] {
        CosNode& a = ofKind(array, CosType::Array);
        if (index >= static_cast<std::size_t>(a.object.getArrayNItems()))
            return CosObj{};
        return wrap(*a.doc, a.object.getArrayItem(static_cast<int>(index)));
    });
}

void cosArrayPut(CosObj array, std::size_t index, CosObj value) {
    translated([&] {
        CosNode& a = ofKind(array, CosType::Array);
        QPDFObjectHandle v = valueFor(*a.doc, value);
        const auto length = static_cast<std::size_t>(a.object.getArrayNItems());
        if (index > length)
            raiseError(errors::ObjectRange);
        if (index == length)
            a.object.appendItem(v);
        else
            a.object.setArrayItem(static_cast<int>(index), v);
        a.doc->annotsMembers.forget(a.object.getObjectPtr());
        a.doc->markChanged();
    });
}

void cosArrayInsert(CosObj array, std::size_t index, CosObj value) {
    translated([&] {
        CosNode& a = ofKind(array, CosType::Array);
        QPDFObjectHandle v = valueFor(*a.doc, value);
        if (index > static_cast<std::size_t>(a.object.getArrayNItems()))
            raiseError(errors::ObjectRange);
        a.object.insertItem(static_cast<int>(index), v);
        a.doc->annotsMembers.forget(a.object.getObjectPtr());
        a.doc->markChanged();
    });
}

void cosArrayAppend(CosObj array, CosObj value) {
    translated([&] {
        CosNode& a = ofKind(array, CosType::Array);
        a.object.appendItem(valueFor(*a.doc, value));
        a.doc->annotsMembers.forget(a.object.getObjectPtr());
        a.doc->markChanged();
    });
}

void cosArrayRemoveAt(CosObj array, std::size_t index) {
    translated([&] {
        CosNode& a = ofKind(array, CosType::Array);
        if (index >= static_cast<std::size_t>(a.object.getArrayNItems()))
            raiseError(errors::ObjectRange);
        a.object.eraseItem(static_cast<int>(index));
        a.doc->annotsMembers.forget(a.object.getObjectPtr());
        a.doc->markChanged();
    });
}

bool cosArrayRemove(CosObj array, CosObj value) {
    const std::size_t n = cosArrayLength(array);
    for (std::size_t i = 0; i < n; ++i) {
        if (cosArrayGet(array, i) == value) {
            cosArrayRemoveAt(array, i);
            return true;
        }
    }
    return false;
}

std::size_t cosArrayRemoveEach(CosObj array, const std::vector<CosObj>& values) {
    return translated([&] {
        CosNode& a = ofKind(array, CosType::Array);
        // An item is the object its node stands for: the same underlying object.
        std::unordered_set<QPDFObject*> gone;
        for (const CosObj value : values)
            if (!cosIsNull(value))
                gone.insert(node(value).object.getObjectPtr());
        const std::vector<QPDFObjectHandle> items = a.object.getArrayAsVector();
        std::vector<QPDFObjectHandle> kept;
        kept.reserve(items.size());
        for (const QPDFObjectHandle& item : items)
            if (!gone.count(item.getObjectPtr()))
                kept.push_back(item);
        const std::size_t removed = items.size() - kept.size();
        if (removed > 0) {
            a.object.setArrayFromVector(kept);
            a.doc->annotsMembers.forget(a.object.getObjectPtr());
            a.doc->markChanged();
        }
        return removed;
    });
}

// ---- streams ---------------------------------------------------------------

CosObj cosNewStream(CosDoc doc, ReadStream source, std::int64_t length, StreamData kind, CosObj attributes) {
    DocImpl& d = docImpl(doc);
    if (attributes.impl && cosType(attributes) != CosType::Dict)
        raiseError(errors::ObjectKind, "(stream attributes)");
    QPDFObjectHandle attrs = valueFor(d, attributes);
    const std::string data = readSource(source, length);
    return translated([&] {
        QPDFObjectHandle stream = d.pdf->newStream();
        QPDFObjectHandle filter = attrs.isDictionary() ? attrs.getKey("/Filter") : QPDFObjectHandle::newNull();
        if (kind == StreamData::Decoded)
            storeDecoded(stream, data, wantsFlate(filter));
        else
            stream.replaceStreamData(data, filter, attrs.isDictionary() ? attrs.getKey("/DecodeParms")
                                                                         : QPDFObjectHandle::newNull());
        if (attrs.isDictionary()) {
            QPDFObjectHandle dict = stream.getDict();
            for (auto& [key, value] : attrs.getDictAsMap())
                if (key != "/Length" && key != "/Filter" && key != "/DecodeParms" && !value.isNull())
                    dict.replaceKey(key, value);
        }
        d.markChanged();
        return wrap(d, stream);
    });
}

CosObj cosStreamDict(CosObj stream) {
    return translated([&] {
        CosNode& s = ofKind(stream, CosType::Stream);
        return wrap(*s.doc, s.object.getDict());
    });
}

std::string cosStreamDecodedData(CosObj stream) {
    return translated([&] {
        CosNode& s = ofKind(stream, CosType::Stream);
        try {
            std::shared_ptr<Buffer> data = s.object.getStreamData(qpdf_dl_all);
            return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
        } catch (const std::exception& e) {
            raiseError(errors::StreamData, e.what());
        }
    });
}

ReadStream streamOpenCosStream(CosObj stream) { return streamOpenMemory(cosStreamDecodedData(stream)); }

void cosStreamReplaceData(CosObj stream, const std::string& decoded) {
    translated([&] {
        CosNode& s = ofKind(stream, CosType::Stream);
        QPDFObjectHandle dict = s.object.getDict();
        bool flate = false;
        try {
            flate = wantsFlate(dict.getKey("/Filter"));
        } catch (const Error&) {
            flate = true;  // a filter we cannot write: store the data compressed our way
        }
        storeDecoded(s.object, decoded, flate);
        s.doc->markChanged();
    });
}

CosObj cosCopy(CosObj obj, CosDoc target) {
    DocImpl& to = docImpl(target);
    if (!obj.impl)
        return CosObj{};
    CosNode& from = node(obj);
    return translated([&] {
        QPDFObjectHandle o = from.object;
        QPDFObjectHandle result;
        if (from.doc != &to) {
            result = Copier(to).run(o);
        } else if (o.isStream()) {
            result = to.pdf->newStream();
            std::shared_ptr<Buffer> raw = o.getRawStreamData();
            QPDFObjectHandle dict = o.getDict();
            result.replaceStreamData(
                std::string(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize()),
                dict.getKey("/Filter"), dict.getKey("/DecodeParms"));
            QPDFObjectHandle newDict = result.getDict();
            for (auto& [key, value] : dict.getDictAsMap())
                if (key != "/Length" && key != "/Filter" && key != "/DecodeParms" && !value.isNull())
                    newDict.replaceKey(key, value);
            to.markChanged();
        } else {
            result = o.shallowCopy();
        }
        if (from.doc != &to)
            to.markChanged();
        return wrap(to, result);
    });
}

} // namespace host
