/*
 * Puts scripts and marker models into documents with 3-D annotations and takes document scripts
 * and models out again. loadScriptFile yields a script only when its check code matches; the text
 * then goes into a stream's OnInstantiate, behind generated variables, or into the catalog's
 * JavaScript name tree. Models become streams in the name tree under a 3-D stream's Resources,
 * with a record beside them that the removal goes by. Annotations are reached through
 * forEachAnnot, one acquired page at a time. Since edits made before a host error stay, the order
 * of the writes matters.
 */
#include "pdfgeo/ThreeDScripts.h"

#include "host/Error.h"
#include "host/Stream.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/HostPath.h"
#include "pdfgeo/ScriptCheckCode.h"
#include "toolkit/ProductInfo.h"
#include "toolkit/Translate.h"
#include "toolkit/UtfSeq.h"
#include "toolkit/Uuid.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

namespace vantorel::acrokit {

using toolkit::String;

namespace {

// loadScriptFile puts the file name in front of the text it checks, so renaming a script file also
// calls for a new check code.
constexpr const char* kAnnotScriptFile = "AnnotEvent.js";
constexpr const char* kDocScriptFile = "DocumentLevelScripts.js";
// This key and the two below end up in saved documents; with another spelling, what was stored
// earlier would no longer be found.
constexpr const char* kMapframeKey = "MF";
// The record of added marker models in the resources dictionary's own info
// record: the model streams, and whether the dictionary was made for them.
constexpr const char* kModelsKey = "MarkerModels";
constexpr const char* kMadeResourcesKey = "MadeResources";

// The variable is the JavaScript name declared ahead of the annotation script; the label is the
// text handed to toolkit::translate at each installation, so the table itself stays untranslated.
struct LabelVariable {
    const char* variable;
    const char* label;
};
const LabelVariable kLabelVariables[] = {
    {"kvx3D_Close_Measure", "Complete Measurement"},
    {"kvx3D_Remove_Last", "Remove Last Line"},
    {"kvx3D_Remove_All", "Remove All Lines"},
    {"kvx3D_Locate_Point", "Locate Point"},
    {"kvx3D_Clear_Point", "Clear Located Point"},
};

// File names below the "Models" folder, which also serve unchanged as the keys of the name tree
// entries.
const char* const kMarkerModels[] = {"MeasureCylinder.u3d", "KVX_GPSTrackFlag.u3d", "KVX_LocationFlag.u3d"};

bool isArray(host::CosObj obj) { return host::cosType(obj) == host::CosType::Array; }

bool is3dAnnot(host::CosObj annot) {
    return pdflkit::isCosDict(annot) && pdflkit::cosValueToString(host::cosDictGet(annot, "Subtype")).toUpper() == "3D";
}

// A page acquired for the length of a scope; released however the scope ends.
class AcquiredPage {
public:
    AcquiredPage(host::PDDoc doc, int index) : page_(host::pdDocAcquirePage(doc, index)) {}
    ~AcquiredPage() {
        // An exception leaving a destructor would end the program, so a host error during the
        // release is stopped here.
        host::guardedRun([&] { host::pdPageRelease(page_); });
    }
    // A copy would release the same page a second time.
    AcquiredPage(const AcquiredPage&) = delete;
    AcquiredPage& operator=(const AcquiredPage&) = delete;
    host::PDPage get() const { return page_; }

private:
    host::PDPage page_;
};

// Calls back with every annotation dictionary of the document, page by page,
// until the callback answers false; answers whether it was stopped.
bool forEachAnnot(host::PDDoc doc, const std::function<bool(host::CosObj)>& callback) {
    const int pages = host::pdDocPageCount(doc);
    for (int p = 0; p < pages; ++p) {
        const AcquiredPage page(doc, p);
        const int annots = host::pdPageAnnotCount(page.get());
        for (int a = 0; a < annots; ++a) {
            const host::PDAnnot annot = host::pdPageAnnot(page.get(), a);
            // An invalid annotation is passed over without ending the walk. The early return still
            // releases the page through AcquiredPage.
            if (host::pdAnnotIsValid(annot) && !callback(host::pdAnnotCosObj(annot)))
                return true;
        }
    }
    return false;
}

// Calls back with the 3-D stream of every 3-D annotation that has one.
void forEach3dStream(host::PDDoc doc, const std::function<void(host::CosObj)>& callback) {
    // The inner callback keeps answering true, so the whole document is walked. A stream shared by
    // two annotations is handed out twice, and callbacks have to cope with that.
    forEachAnnot(doc, [&](host::CosObj annot) {
        if (is3dAnnot(annot) && host::cosDictKnown(annot, "3DD"))
            callback(host::cosDictGet(annot, "3DD"));
        return true;
    });
}

// A file opened for reading through the host's file system; closed with
// the reader. Opening never raises: a file that does not open leaves the
// reader closed.
class HostFileReader {
public:
    explicit HostFileReader(const String& pathText) : path_(pathText) {
        if (!path_.path())
            return;
        host::IFileSys& fileSys = *path_.fileSys();
        // guardedCall turns a host error into the empty handle, so the constructor completes and
        // the destructor still closes whatever was opened.
        file_ = host::guardedCall<host::File>([&] { return fileSys.open(path_.path(), host::OpenRead); },
                                              host::File{});
        if (file_)
            stream_ = host::guardedCall<host::ReadStream>([&] { return host::streamOpenFile(file_); },
                                                          host::ReadStream{});
    }
    ~HostFileReader() {
        // The stream reads from the file, so it is closed first.
        host::guardedRun([&] { host::streamClose(stream_); });
        if (file_)
            host::guardedRun([&] { path_.fileSys()->close(file_); });
    }
    HostFileReader(const HostFileReader&) = delete;
    HostFileReader& operator=(const HostFileReader&) = delete;

    // Goes by the stream, not the file: a file that opened but gave no stream counts as closed,
    // and the destructor still closes that file.
    bool isOpen() const { return bool(stream_); }
    host::ReadStream stream() const { return stream_; }

private:
    pdflkit::HostPath path_;
    host::File file_;
    host::ReadStream stream_;
};

// May be empty, which callers take as nothing to install. They append names directly, so the path
// is relied on to end with its separator.
String installFolder() {
    return toolkit::ProductInfo::installPath(toolkit::ProductInfo::productName());
}

// The decimal UTF-16 code units of a label's UTF-8, separated by ",".
std::string utf16UnitList(const std::string& utf8Text) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8Text.data());
    const auto* const end = p + utf8Text.size();
    std::string list;
    const auto appendUnit = [&](std::uint32_t unit) {
        // The comma goes before each unit but the first: "AB" gives "65,66", and an empty label
        // gives an empty list, which makes String.fromCharCode() yield an empty string.
        if (!list.empty())
            list += ',';
        list += std::to_string(unit);
    };
    while (p < end) {
        // The replacement character stays in place unless a well-formed sequence is found. Either
        // branch then sets the number of bytes to step over, which has to be at least one for the
        // loop to end.
        std::uint32_t codePoint = 0xFFFD;
        int length = toolkit::utf8::validLength(p, end);
        if (length > 0)
            codePoint = toolkit::utf8::decodeValid(p, length);
        else
            length = toolkit::utf8::illFormedLength(p, end);
        p += length;
        if (codePoint > 0xFFFF) {
            // Splits the code point into a surrogate pair. U+1F4CD less 0x10000 is 0xF4CD; its
            // upper bits give 0xD800 + 0x3D = 55357 and its low ten bits 0xDC00 + 0xCD = 56525.
            codePoint -= 0x10000;
            appendUnit(0xD800 + (codePoint >> 10));
            appendUnit(0xDC00 + (codePoint & 0x3FF));
        } else {
            appendUnit(codePoint);
        }
    }
    return list;
}

// Writing the label as numbers keeps quotes, backslashes and line breaks of a translation from
// breaking the script's syntax: "Pt" becomes String.fromCharCode(80,116).
void appendLabelLine(std::string& script, const std::string& label, const char* variable) {
    script += "var ";
    script += variable;
    script += " = String.fromCharCode(";
    script += utf16UnitList(label);
    script += ");\n";
}

// The map frame identifier of the annotation's info record; a new one is
// generated and stored (without dashes) when the record names none.
toolkit::Uuid mapframeIdOf(host::CosObj info, host::CosDoc doc) {
    const host::CosObj stored = host::cosDictGet(info, kMapframeKey);
    // A stored identifier is used again, so that repeated installations give the annotation the
    // same one.
    if (!host::cosIsNull(stored))
        return toolkit::Uuid(pdflkit::cosValueToString(stored), true);
    const toolkit::Uuid id;
    host::cosDictPut(info, kMapframeKey, pdflkit::newCosString(id.text(1), doc));
    return id;
}

// A new indirect stream of the bytes, Flate-encoded when written.
host::CosObj newFlateStream(host::CosDoc doc, const std::string& bytes) {
    const host::CosObj attributes = host::cosNewDict(doc, false, 1);
    host::cosDictPut(attributes, "Filter", host::cosNewName(doc, false, host::atomFromString("FlateDecode")));
    const host::ReadStream source = host::streamOpenMemory(bytes);
    // The memory stream is closed on both ways out; the error then travels on to the guardedRun of
    // the installing operation.
    try {
        const host::CosObj stream = host::cosNewStream(doc, source, -1, host::StreamData::Decoded, attributes);
        host::streamClose(source);
        return stream;
    } catch (...) {
        host::streamClose(source);
        throw;
    }
}

// The value under the key, made and put there when the key is absent.
host::CosObj getOrPut(host::CosObj dict, const char* key, const std::function<host::CosObj()>& make) {
    host::CosObj value = host::cosDictGet(dict, key);
    // Only a null value is replaced; anything else under the key is returned as it is.
    if (host::cosIsNull(value)) {
        value = make();
        host::cosDictPut(dict, key, value);
    }
    return value;
}

void addMarkerModels(host::CosDoc doc, host::CosObj threeD, const String& modelsFolder) {
    const host::CosObj streamDict = host::cosStreamDict(threeD);
    host::CosObj resources = host::cosDictGet(streamDict, "Resources");
    // Remembered for the record, because removal may delete only a dictionary that was made here.
    const bool made = host::cosIsNull(resources);
    if (made)
        resources = host::cosNewDict(doc, true, 2);
    else if (!pdflkit::isCosDict(resources))
        return;  // not a name tree: nothing of ours can join it
    host::CosObj record = host::cosDictGet(resources, pdflkit::kInfoKey);
    if (pdflkit::isCosDict(record) && host::cosDictKnown(record, kModelsKey))
        return;  // added before (another annotation shares the stream, or a saved copy)
    host::CosObj names = host::cosDictGet(resources, "Names");
    if (host::cosIsNull(names)) {
        // A root with kids holds no entries itself; entries put there would
        // break the tree.
        if (host::cosDictKnown(resources, "Kids"))
            return;
        names = host::cosNewArray(doc, false, 2);
        host::cosDictPut(resources, "Names", names);
    } else if (!isArray(names)) {
        return;
    }
    record = pdflkit::getInfoDict(doc, resources, true);
    const host::CosObj added = host::cosNewArray(doc, false, 3);
    // The list is stored while still empty and filled in the loop below. If a host error ends the
    // loop, the models of the completed rounds are already recorded and can be removed.
    host::cosDictPut(record, kModelsKey, added);
    host::cosDictPut(record, kMadeResourcesKey, host::cosNewBoolean(doc, false, made));
    // A new dictionary is attached to the stream only now that it holds both its name array and
    // the record.
    if (made)
        host::cosDictPut(streamDict, "Resources", resources);
    for (const char* model : kMarkerModels) {
        // A model that does not open is left out and the others are still added. The reader closes
        // at the end of each round, after the stream has been made from it.
        const HostFileReader reader(modelsFolder + model);
        if (!reader.isOpen())
            continue;
        const host::CosObj attributes = host::cosNewDict(doc, false, 1);
        host::cosDictPut(attributes, "Subtype", host::cosNewName(doc, false, host::atomFromString("U3D")));
        const host::CosObj stream =
            host::cosNewStream(doc, reader.stream(), -1, host::StreamData::Decoded, attributes);
        // Key and value go in as a pair, in this order. The same stream object then joins the
        // list, since removal looks for the object and not for the name.
        host::cosArrayAppend(names, host::cosNewString(doc, false, model));
        host::cosArrayAppend(names, stream);
        host::cosArrayAppend(added, stream);
    }
}

// Removes the key and the value of the name tree entry whose value is the object.
void removeNameEntry(host::CosObj names, host::CosObj value) {
    const std::size_t length = host::cosArrayLength(names);
    // Values sit at the odd indexes. Comparing objects instead of names leaves an entry of the
    // document alone even if it has a model's file name.
    for (std::size_t i = 1; i < length; i += 2) {
        if (host::cosArrayGet(names, i) == value) {
            // The value goes first so that the key's index stays right: for the pair at 2 and 3,
            // index 3 is removed and then 2. The length is out of date afterwards, hence the
            // return.
            host::cosArrayRemoveAt(names, i);
            host::cosArrayRemoveAt(names, i - 1);
            return;
        }
    }
}

// Works from the record alone. Without one it changes nothing, which covers untouched resources
// and a shared stream that is reached a second time.
void removeMarkerModels(host::CosObj threeD) {
    const host::CosObj streamDict = host::cosStreamDict(threeD);
    const host::CosObj resources = host::cosDictGet(streamDict, "Resources");
    if (!pdflkit::isCosDict(resources))
        return;
    const host::CosObj record = host::cosDictGet(resources, pdflkit::kInfoKey);
    if (!pdflkit::isCosDict(record))
        return;
    const host::CosObj added = host::cosDictGet(record, kModelsKey);
    if (!isArray(added))
        return;
    const host::CosObj names = host::cosDictGet(resources, "Names");
    if (isArray(names))
        for (std::size_t i = 0; i < host::cosArrayLength(added); ++i)
            removeNameEntry(names, host::cosArrayGet(added, i));
    const host::CosObj madeFlag = host::cosDictGet(record, kMadeResourcesKey);
    // A missing flag, or one that is no boolean, counts as not made, and the dictionary then
    // stays.
    const bool made = host::cosType(madeFlag) == host::CosType::Boolean && host::cosBooleanValue(madeFlag);
    host::cosDictRemove(record, kModelsKey);
    host::cosDictRemove(record, kMadeResourcesKey);
    // The info record may hold other keys and goes only when empty. This has to happen before the
    // count below, because the record is itself a key of the resources and the test expects
    // "Names" alone.
    if (host::cosDictCount(record) == 0)
        host::cosDictRemove(resources, pdflkit::kInfoKey);
    // The dictionary made for the models goes with them, unless something
    // else was put into it meanwhile.
    const bool onlyEmptyNames =
        host::cosDictCount(resources) == 1 && isArray(names) && host::cosArrayLength(names) == 0;
    if (made && onlyEmptyNames)
        host::cosDictRemove(streamDict, "Resources");
}

} // namespace

String loadScriptFile(const String& fileName) {
    const String folder = installFolder();
    if (folder.isEmpty())
        return String();
    const HostFileReader reader(folder + fileName);
    if (!reader.isOpen())
        return String();
    std::string bytes;
    // guardedRun answers false after a host error, so a file that was read only in part is not
    // used.
    if (!host::guardedRun([&] { bytes = host::streamReadAll(reader.stream()); }))
        return String();
    // substr would throw for a file shorter than the code. A file of exactly that length passes
    // and has an empty script.
    if (bytes.size() < kScriptCheckCodeLength)
        return String();
    const std::string script = bytes.substr(kScriptCheckCodeLength);
    // The code covers the file name and the text together, so a script copied under the name of
    // another one is refused. Callers see one result for every failure, the empty text.
    if (bytes.compare(0, kScriptCheckCodeLength, scriptCheckCode(fileName.toStdString() + script)) != 0)
        return String();
    return String(script);
}

void appendLabelVariable(String& script, const String& label, const char* variable) {
    std::string line;
    appendLabelLine(line, label.toStdString(), variable);
    script += String(line);
}

host::CosObj install3dAnnotScripts(host::PDDoc doc, host::CosObj annot) {
    // Kept outside the guarded block so that a copy already made is returned even if a later step
    // fails. The null object also comes back when nothing was installed, so it does not tell the
    // two cases apart.
    host::CosObj previous;
    host::guardedRun([&] {
        const host::CosDoc cosDoc = host::pdDocCosDoc(doc);
        // The info record and its identifier are made before the script file is looked at, so the
        // annotation keeps them even when no script gets installed.
        const host::CosObj info = pdflkit::getDocInfoDict(doc, annot, true);
        const toolkit::Uuid id = mapframeIdOf(info, cosDoc);
        std::string script = "this.kvx3D_id = \"" + id.text(0).toStdString() + "\";\n";
        const String annotScript = loadScriptFile(kAnnotScriptFile);
        if (annotScript.isEmpty())
            return;
        // Identifier and labels stand ahead of the script text, so they are already set when that
        // text runs.
        for (const LabelVariable& label : kLabelVariables)
            appendLabelLine(script, toolkit::translate(label.label), label.variable);
        script += annotScript.toStdString();
        if (!host::cosDictKnown(annot, "3DD"))
            return;
        const host::CosObj streamDict = host::cosStreamDict(host::cosDictGet(annot, "3DD"));
        const host::CosObj old = host::cosDictGet(streamDict, "OnInstantiate");
        if (!host::cosIsNull(old)) {
            // The copy is taken before the key is overwritten below.
            previous = host::cosCopy(old, cosDoc);
            const std::string oldScript = host::cosStreamDecodedData(old);
            // The line breaks keep the older script apart from the new one, even if that ends in a
            // line comment. A second installation without restoring the returned copy carries the
            // whole earlier result along, generated lines included.
            if (!oldScript.empty())
                script += "\n\n" + oldScript;
        }
        host::cosDictPut(streamDict, "OnInstantiate", newFlateStream(cosDoc, script));
    });
    return previous;
}

namespace {

// Puts the value under key into a name tree leaf's "Names" array, whose
// keys readers binary-search: in key order (bytes compared), after the
// entries of an equal key (each call adds an entry, and each removal takes
// one out again).
void putNameTreeEntry(host::CosObj entries, const std::string& key, host::CosObj value, host::CosDoc cosDoc) {
    const std::size_t length = host::cosArrayLength(entries);
    std::size_t at = 0;
    // Stops at the first key greater than the new one, so equal keys are passed. Among "Beta" and
    // "Zeta", "KVX3D_DOC_JS" goes in at index 2. Keys that are no strings are stepped over. With
    // an odd length of 3 the loop ends at 2, and the pair lands before the lone last key.
    for (; at + 1 < length; at += 2) {
        const host::CosObj entryKey = host::cosArrayGet(entries, at);
        if (host::cosType(entryKey) != host::CosType::String)
            continue;
        if (host::cosStringValue(entryKey) > key)
            break;
    }
    at = std::min(at, length);
    // After the first insertion the former entry at this index has moved up by one, so the value
    // goes in right behind its key.
    host::cosArrayInsert(entries, at, host::cosNewString(cosDoc, false, key));
    host::cosArrayInsert(entries, at + 1, value);
}

} // namespace

void addDoc3dScript(host::PDDoc doc) {
    host::guardedRun([&] {
        if (!hasThreeDAnnotation(doc))
            return;
        // Loaded before the tree is touched, so an unusable file leaves no empty dictionaries
        // behind in the document.
        const String script = loadScriptFile(kDocScriptFile);
        if (script.isEmpty())
            return;
        const host::CosDoc cosDoc = host::pdDocCosDoc(doc);
        const auto newDict = [&] { return host::cosNewDict(cosDoc, true, 1); };
        // Walks from the catalog's "Names" through "JavaScript" to its "Names" array, making each
        // level that is absent.
        const host::CosObj names = getOrPut(host::cosDocRoot(cosDoc), "Names", newDict);
        const host::CosObj javaScript = getOrPut(names, "JavaScript", newDict);
        const host::CosObj entries =
            getOrPut(javaScript, "Names", [&] { return host::cosNewArray(cosDoc, true, 2); });
        // A JavaScript action: "S" names the action type and "JS" holds the script text.
        const host::CosObj action = host::cosNewDict(cosDoc, true, 2);
        host::cosDictPut(action, "JS", pdflkit::newCosString(script, cosDoc));
        host::cosDictPut(action, "S", host::cosNewName(cosDoc, false, host::atomFromString("JavaScript")));
        putNameTreeEntry(entries, kDocScriptName, action, cosDoc);
    });
}

void removeDoc3dScript(host::PDDoc doc) {
    host::guardedRun([&] {
        // The entry is removed only while the document still holds a 3-D annotation, so this has
        // to run before the last of them is deleted.
        if (!hasThreeDAnnotation(doc))
            return;
        const host::CosObj names = host::cosDictGet(host::cosDocRoot(host::pdDocCosDoc(doc)), "Names");
        // A missing level means there is no entry; unlike addDoc3dScript, nothing is made on the
        // way down.
        if (host::cosIsNull(names))
            return;
        const host::CosObj javaScript = host::cosDictGet(names, "JavaScript");
        if (host::cosIsNull(javaScript))
            return;
        const host::CosObj entries = host::cosDictGet(javaScript, "Names");
        if (host::cosIsNull(entries))
            return;
        const std::size_t length = host::cosArrayLength(entries);
        for (std::size_t i = 0; i < length; i += 2) {
            // Entries are told apart by key alone; the script behind the key is not compared.
            if (pdflkit::cosValueToString(host::cosArrayGet(entries, i)) == kDocScriptName) {
                // The value goes before its key so that i stays valid; a last key without a value
                // is removed alone. Two calls of addDoc3dScript need two removals, as the loop
                // ends after one entry.
                if (i + 1 < length)
                    host::cosArrayRemoveAt(entries, i + 1);
                host::cosArrayRemoveAt(entries, i);
                return;
            }
        }
    });
}

void add3dMarkerModels(host::PDDoc doc) {
    host::guardedRun([&] {
        const String folder = installFolder();
        const String modelsFolder = folder.isEmpty() ? String() : folder + "Models/";
        const host::CosDoc cosDoc = host::pdDocCosDoc(doc);
        forEach3dStream(doc, [&](host::CosObj threeD) {
            // Without an install folder the streams are visited but left unchanged.
            if (!modelsFolder.isEmpty())
                addMarkerModels(cosDoc, threeD, modelsFolder);
        });
    });
}

void remove3dMarkerModels(host::PDDoc doc) {
    // One guarded run spans all streams, so a host error at one of them also leaves the later ones
    // as they are.
    host::guardedRun([&] { forEach3dStream(doc, removeMarkerModels); });
}

bool hasThreeDAnnotation(host::PDDoc doc) {
    // The callback answers false at the first 3-D annotation, which stops the walk; being stopped
    // therefore means one was found, and a document without annotations gives false.
    return forEachAnnot(doc, [](host::CosObj annot) { return !is3dAnnot(annot); });
}

} // namespace vantorel::acrokit
