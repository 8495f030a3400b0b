// Writing a whole document to memory, for saving and for drawing.
#include "host/DocImpl.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFWriter.hh>

#include <unordered_set>
#include <vector>

namespace host {

namespace {

// In memory a name holds its bytes unescaped. qpdf escapes every byte that
// needs it when it writes a name, except '#' (and the zero byte it keeps
// for a stray '#' it read), which it writes as they are; a reader then takes
// "#xx" for an escape, or warns of a stray '#'. Newer qpdf escapes '#' itself.
bool qpdfWritesHashAsIs() {
    static const bool asIs = QPDFObjectHandle::newName("/#").unparse() == "/#";
    return asIs;
}

bool needsHashEscape(const std::string& name) { return name.find_first_of(std::string("#\0", 2), 1) != std::string::npos; }

// The name with '#' spelled "#23", which qpdf writes as it is and readers
// read back as '#'.
std::string withHashEscaped(const std::string& name) {
    std::string spelled;
    spelled.reserve(name.size() + 8);
    for (char c : name)
        spelled += c == '#' || c == '\0' ? std::string("#23") : std::string(1, c);
    return spelled;
}

// While it lives, every name of the document that holds '#' (keys, values,
// array items, indirect names) is replaced by one spelling it "#23"; the
// destructor puts the very same objects back, so that the document's names
// and handles are as before.
class HashEscapes {
public:
    explicit HashEscapes(QPDF& pdf) : pdf_(pdf) {
        if (qpdfWritesHashAsIs())
            escapeReachable();
    }

    ~HashEscapes() {
        for (auto undo = undos_.rbegin(); undo != undos_.rend(); ++undo) {
            try {
                restore(*undo);
            } catch (...) {
                // Nothing left to do: the object keeps its escaped spelling.
            }
        }
    }

    HashEscapes(const HashEscapes&) = delete;
    HashEscapes& operator=(const HashEscapes&) = delete;

private:
    enum class Place { DictEntry, ArrayItem, IndirectName };
    struct Undo {
        Place place;
        QPDFObjectHandle container;  // dictionary or array; the name itself for IndirectName
        std::string key, escapedKey;
        int index;
        QPDFObjectHandle original;
    };

    // Every object the writer reaches from the trailer, each container once.
    void escapeReachable() {
        std::unordered_set<QPDFObject*> seen;
        std::vector<QPDFObjectHandle> pending{pdf_.getTrailer()};
        while (!pending.empty()) {
            QPDFObjectHandle object = pending.back();
            pending.pop_back();
            if (!object.isInitialized() || !seen.insert(object.getObjectPtr()).second)
                continue;
            if (object.isIndirect() && object.isName())
                escapeIndirectName(object);
            else if (object.isStream())
                escapeDict(object.getDict(), pending);
            else if (object.isDictionary())
                escapeDict(object, pending);
            else if (object.isArray())
                escapeArray(object, pending);
        }
    }

    static bool worthVisiting(QPDFObjectHandle& value) {
        return value.isIndirect() || value.isDictionary() || value.isArray() || value.isStream();
    }

    // A direct name value that needs the escape gets a new, escaped name.
    static QPDFObjectHandle escapedValue(QPDFObjectHandle& value) {
        if (value.isIndirect() || !value.isName() || !needsHashEscape(value.getName()))
            return value;
        return QPDFObjectHandle::newName(withHashEscaped(value.getName()));
    }

    void escapeDict(QPDFObjectHandle dict, std::vector<QPDFObjectHandle>& pending) {
        std::vector<Undo> changes;
        for (auto& [key, value] : dict.ditems()) {
            if (worthVisiting(value))
                pending.push_back(value);
            QPDFObjectHandle escaped = escapedValue(value);
            const bool keyNeeds = needsHashEscape(key);
            if (keyNeeds || escaped.getObjectPtr() != value.getObjectPtr())
                changes.push_back(Undo{Place::DictEntry, dict, key, keyNeeds ? withHashEscaped(key) : key, 0, value});
        }
        for (Undo& change : changes) {  // after the walk over the entries: they change
            QPDFObjectHandle value = escapedValue(change.original);
            if (change.escapedKey != change.key)
                dict.removeKey(change.key);
            dict.replaceKey(change.escapedKey, value);
            undos_.push_back(std::move(change));
        }
    }

    void escapeArray(QPDFObjectHandle array, std::vector<QPDFObjectHandle>& pending) {
        for (int i = 0, n = array.getArrayNItems(); i < n; ++i) {
            QPDFObjectHandle item = array.getArrayItem(i);
            if (worthVisiting(item))
                pending.push_back(item);
            QPDFObjectHandle escaped = escapedValue(item);
            if (escaped.getObjectPtr() != item.getObjectPtr()) {
                array.setArrayItem(i, escaped);
                undos_.push_back(Undo{Place::ArrayItem, array, std::string(), std::string(), i, item});
            }
        }
    }

    void escapeIndirectName(QPDFObjectHandle name) {
        const std::string text = name.getName();
        if (!needsHashEscape(text))
            return;
        pdf_.replaceObject(name.getObjGen(), QPDFObjectHandle::newName(withHashEscaped(text)));
        undos_.push_back(Undo{Place::IndirectName, name, text, std::string(), 0, QPDFObjectHandle()});
    }

    void restore(Undo& undo) {
        switch (undo.place) {
        case Place::DictEntry:
            if (undo.escapedKey != undo.key)
                undo.container.removeKey(undo.escapedKey);
            undo.container.replaceKey(undo.key, undo.original);
            break;
        case Place::ArrayItem:
            undo.container.setArrayItem(undo.index, undo.original);
            break;
        case Place::IndirectName:
            pdf_.replaceObject(undo.container.getObjGen(), QPDFObjectHandle::newName(undo.key));
            break;
        }
    }

    QPDF& pdf_;
    std::vector<Undo> undos_;
};

} // namespace

std::string writeDocument(DocImpl& doc) {
    return translated([&] {
        HashEscapes escapes(*doc.pdf);
        QPDFWriter writer(*doc.pdf);
        writer.setOutputMemory();
        writer.write();
        std::unique_ptr<Buffer> buffer(writer.getBuffer());
        return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
    });
}

} // namespace host
