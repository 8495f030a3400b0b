/*
 * Turns PDF action dictionaries into geokit action objects and edits the "Next" entry of such
 * dictionaries. actionFromPdf runs an ActionReader, which builds the object fitting the subtype
 * and then descends into "Next", attaching what it finds as children. Navigation and view-state
 * constructors first gather their values in a helper, since the base classes want them at
 * construction. Host errors are caught at two levels: around the reading of a destination, a
 * script or a layer state, where the action survives with what was read, and around the entire
 * tree, where the result becomes null.
 */
#include "pdfgeo/PdflActions.h"

#include "geokit/DataSource.h"
#include "geokit/GeoPage.h"
#include "host/Error.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdfTransforms.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "pdfgeo/PdflLayer.h"
#include "toolkit/logging/Logger.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vantorel::acrokit {

namespace {

using host::CosObj;
using host::CosType;

const char* const kUnsupportedType = "An unsupported action type could not be loaded.";

void warn(const String& message, const char* function, int line) {
    toolkit::Logger::root()->warning(message, function, line);
}

// Upper-cased so that the subtype comparisons in Read and ActionReader::make ignore case.
String upperSubtype(host::PDAction action) {
    return String(host::atomToString(host::pdActionSubtype(action))).toUpper();
}

// "NewWindow" of the action dictionary: true only for the boolean true; the
// default when absent.
bool newWindowFlag(CosObj dict, bool fallback) {
    if (!host::cosDictKnown(dict, "NewWindow"))
        return fallback;
    const CosObj value = host::cosDictGet(dict, "NewWindow");
    return host::cosType(value) == CosType::Boolean && host::cosBooleanValue(value);
}

} // namespace

// ---------------------------------------------------------------------------
// Navigation

struct PdflNavigationAction::Read {
    // Collected before the action is built; the defaults are what an absent or unreadable entry
    // leaves behind.
    String target;
    String name;
    int pageNumber = -1;
    double view[4] = {0, 0, 0, 0};
    bool newWindow = false;

    // The destination's page and, for FitR, its rectangle. A host error ends
    // the reading; what was read stays.
    void readDestination(host::PDDoc doc, host::PDAction action) {
        host::guardedRun([&] {
            host::PDViewDest dest = host::pdActionDest(action);
            if (!host::pdViewDestIsValid(dest))
                return;
            const CosObj destObj = host::pdViewDestCosObj(dest);
            const CosType kind = host::cosType(destObj);
            if (kind == CosType::Null)
                return;
            // A name or string is just a key; it is resolved to a destination before page and fit
            // are asked for.
            if (kind == CosType::Name || kind == CosType::String)
                dest = host::pdViewDestResolve(dest, doc);
            // Stored before the fit is read, so a host error in the lines after it costs the
            // rectangle but not the page.
            pageNumber = host::pdViewDestPageNumber(dest, doc);
            const String fit = String(host::atomToString(host::pdViewDestFitType(dest, doc))).toLower();
            if (fit == "fitr") {
                // Converted as a whole before the first store, so view holds either the full
                // rectangle or four zeros.
                const pdflkit::DoubleRect rect = pdflkit::fixedRectToRect(host::pdViewDestRect(dest, doc));
                view[0] = rect.left;
                view[1] = rect.top;
                view[2] = rect.right;
                view[3] = rect.bottom;
            }
        });
    }

    // A subtype not tested here leaves the defaults; ActionReader::make passes just these five.
    Read(host::PDDoc doc, host::PDAction action) {
        const CosObj dict = host::pdActionCosObj(action);
        const String type = upperSubtype(action);
        if (type == "GOTO") {
            readDestination(doc, action);
        } else if (type == "GOTOR") {
            readDestination(doc, action);
            newWindow = newWindowFlag(dict, newWindow);
        } else if (type == "LAUNCH") {
            newWindow = newWindowFlag(dict, newWindow);
        } else if (type == "URI") {
            target = pdflkit::cosValueToString(host::cosDictGet(dict, "URI"));
        } else if (type == "NAMED") {
            name = pdflkit::cosValueToString(host::cosDictGet(dict, "N"));
        }
    }
};

PdflNavigationAction::PdflNavigationAction(const String& target, const double view[4], const String& name,
                                           int pageNumber, bool newWindow)
    : NavigationAction(target, view) {
    setDestination(name);
    setPageNumber(pageNumber);
    setFlag(newWindow);
}

// Delegates so that the PDF is read once, into a temporary that lives until the delegated
// constructor is done and feeds both the base class and the setters.
PdflNavigationAction::PdflNavigationAction(host::PDDoc doc, host::PDAction action)
    : PdflNavigationAction(Read(doc, action), action) {}

PdflNavigationAction::PdflNavigationAction(const Read& read, host::PDAction action)
    : NavigationAction(read.target, read.view), PdflAction(action) {
    setDestination(read.name);
    setPageNumber(read.pageNumber);
    setFlag(read.newWindow);
}

PdflNavigationAction::~PdflNavigationAction() = default;

// ---------------------------------------------------------------------------
// Script

PdflScriptAction::PdflScriptAction(const String& text) : ScriptAction(text) {}

PdflScriptAction::PdflScriptAction(host::PDDoc, host::PDAction action) : ScriptAction(String()), PdflAction(action) {
    String script;
    // After a host error script is still empty: the action then exists without text instead of
    // failing the chain it belongs to.
    host::guardedRun([&] {
        const CosObj js = host::cosDictGet(host::pdActionCosObj(action), "JS");
        if (host::cosType(js) == CosType::Stream)
            script = String(host::cosStreamDecodedData(js));
        else if (host::cosType(js) == CosType::String)
            script = pdflkit::cosValueToString(js);
    });
    // The text read from the file is the script itself: never a location to
    // load, or opening a document would read local files or reach servers.
    setScript(script);
}

PdflScriptAction::~PdflScriptAction() = default;

// ---------------------------------------------------------------------------
// View state

struct PdflViewStateAction::Lists {
    geokit::LayerList on;
    geokit::LayerList off;
    geokit::LayerList toggled;

    // A host error ends the walk; the layers sorted up to that point stay in their lists.
    Lists(const PdflGeoDoc& doc, host::PDAction action) {
        host::guardedRun([&] {
            const CosObj state = host::cosDictGet(host::pdActionCosObj(action), "State");
            if (host::cosType(state) != CosType::Array)
                return;
            // Holds until the next name: [/ON a b /OFF c /ON d] gives on = a, b, d and off = c. A
            // layer named under two modes lands in both lists.
            String mode;
            const std::size_t count = host::cosArrayLength(state);
            for (std::size_t i = 0; i < count; ++i) {
                const CosObj item = host::cosArrayGet(state, i);
                if (host::cosType(item) == CosType::Name) {
                    mode = String(host::atomToString(host::cosNameValue(item))).toUpper();
                    continue;
                }
                // An element that matches no layer is passed over without a warning and leaves the
                // mode as it is.
                geokit::Layer* layer = findLayer(doc.rootLayer(), item);
                if (!layer)
                    continue;
                if (mode == "ON")
                    on.append(layer);
                else if (mode == "OFF")
                    off.append(layer);
                else if (mode == "TOGGLE")
                    toggled.append(layer);
            }
        });
    }
};

PdflViewStateAction::PdflViewStateAction(const geokit::LayerList& on, const geokit::LayerList& off,
                                         const geokit::LayerList& toggled)
    : ViewStateAction(on, off, toggled) {}

PdflViewStateAction::PdflViewStateAction(const PdflGeoDoc& doc, host::PDAction action)
    : PdflViewStateAction(Lists(doc, action), action) {}

PdflViewStateAction::PdflViewStateAction(const Lists& lists, host::PDAction action)
    : ViewStateAction(lists.on, lists.off, lists.toggled), PdflAction(action) {}

PdflViewStateAction::~PdflViewStateAction() = default;

// ---------------------------------------------------------------------------
// Reading chains

namespace {

// Reads one action tree. The indirect objects of the actions on the way
// from the first action to the current one are kept, so that a "Next" that
// refers back into its own chain is skipped instead of read forever; the
// depth bound and the budget keep a long or widely shared chain from
// exhausting the stack or the time of the reader.
class ActionReader {
public:
    // One reader serves one actionFromPdf call, so the path and the budget start empty for each
    // tree.
    explicit ActionReader(const PdflGeoDoc& doc) : doc_(doc) {}

    geokit::Action* read(host::PDAction action, int depth) {
        if (!host::pdActionIsValid(action))
            return nullptr;
        const CosObj dict = host::pdActionCosObj(action);
        const CosType kind = host::cosType(dict);
        if (kind != CosType::Dict) {
            warn("An unsupported action could not be loaded.", __func__, __LINE__);
            if (kind == CosType::String)
                warn("Named destinations are not supported.", __func__, __LINE__);
            return nullptr;
        }
        // Held until the chain is read: a host error on the way frees it.
        std::unique_ptr<geokit::Action> result(make(action));
        // This return comes before "Next" is looked at, so actions chained behind an unsupported
        // one are not read either.
        if (!result) {
            warn(kUnsupportedType, __func__, __LINE__);
            return nullptr;
        }
        // Counts built actions over the entire tree, not per branch.
        ++read_;
        result->propagateNodeFlag(true);
        // Pushed before the descent and popped after it, so path_ holds just the ancestors: an
        // action shared by two branches is read twice, while a loop is caught. A host error skips
        // the pop, which does no harm because the reader is discarded with it.
        path_.push_back(dict);
        readNext(*result, host::cosDictGet(dict, "Next"), depth);
        path_.pop_back();
        return result.release();
    }

private:
    // The caller owns the new object; null means an unsupported subtype.
    geokit::Action* make(host::PDAction action) const {
        const String type = upperSubtype(action);
        const host::PDDoc hostDoc = doc_.hostDocument();
        if (type == "GOTO" || type == "GOTOR" || type == "LAUNCH" || type == "URI" || type == "NAMED")
            return new PdflNavigationAction(hostDoc, action);
        if (type == "JAVASCRIPT")
            return new PdflScriptAction(hostDoc, action);
        if (type == "SETOCGSTATE")
            return new PdflViewStateAction(doc_, action);
        return nullptr;
    }

    // A single dictionary and the elements of an array both count as one level below the parent.
    // Other kinds, null included, end the chain silently.
    void readNext(geokit::Action& parent, CosObj next, int depth) {
        const CosType kind = host::cosType(next);
        if (kind == CosType::Dict) {
            adopt(parent, readChained(next, depth + 1));
        } else if (kind == CosType::Array) {
            const std::size_t count = host::cosArrayLength(next);
            for (std::size_t i = 0; i < count; ++i)
                adopt(parent, readChained(host::cosArrayGet(next, i), depth + 1));
        }
    }

    geokit::Action* readChained(CosObj obj, int depth) {
        if (host::cosType(obj) != CosType::Dict)
            return nullptr;
        // With A -> B -> A, path_ holds A and B while the "Next" of B is read, so the second A is
        // dropped here.
        if (std::find(path_.begin(), path_.end(), obj) != path_.end()) {
            warn("A chained action that refers back to its own chain was skipped.", __func__, __LINE__);
            return nullptr;
        }
        // The first action has depth 0, so a straight chain yields 65 objects and the 66th is
        // skipped.
        if (depth > kMaxActionDepth) {
            warn("Actions chained deeper than 64 were skipped.", __func__, __LINE__);
            return nullptr;
        }
        // The first action counts too, which leaves room for 4095 descendants.
        if (read_ >= kMaxActionsRead) {
            warn("Actions beyond the first 4096 of one chain were skipped.", __func__, __LINE__);
            return nullptr;
        }
        return read(host::pdActionFromCosObj(obj), depth);
    }

    // Takes ownership of the child at once. It passes to the parent only when addChild accepts it;
    // a refused child is deleted on return, and null is ignored.
    static void adopt(geokit::Action& parent, geokit::Action* child) {
        std::unique_ptr<geokit::Action> held(child);
        if (held && parent.addChild(held.get()))
            held.release();
    }

    static constexpr int kMaxActionsRead = 4096;

    const PdflGeoDoc& doc_;
    std::vector<CosObj> path_;
    int read_ = 0;
};

} // namespace

geokit::Action* actionFromPdf(const PdflGeoDoc& doc, host::PDAction action) {
    geokit::Action* result = nullptr;
    host::CallFailure failure;
    // When a host error gets this far, result is still null, and what was built has been freed by
    // the unique_ptrs in read and adopt.
    host::guardedRun([&] { result = ActionReader(doc).read(action, 0); }, &failure);
    if (failure)
        warn(String::format("An action could not be read: %s", failure.text.c_str()), __func__, __LINE__);
    return result;
}

void appendNextAction(host::CosDoc cosDoc, host::CosObj actionDict, host::PDAction next) {
    // With B as the new action: no "Next" gives [B], a single action A gives [A B], and an array
    // [A C] gives [A C B].
    CosObj chain = host::cosDictGet(actionDict, "Next");
    const CosType kind = host::cosType(chain);
    if (kind == CosType::Dict) {
        const CosObj single = chain;
        // Made and filled before the old entry is removed, so a host error in these two calls
        // leaves "Next" as it was.
        chain = host::cosNewArray(cosDoc, false, 2);
        host::cosArrayInsert(chain, 0, single);
        host::cosDictRemove(actionDict, "Next");
        host::cosDictPut(actionDict, "Next", chain);
    } else if (kind != CosType::Array) {
        // Reached for an absent "Next" and for any kind that is neither dictionary nor array; such
        // a value is replaced.
        chain = host::cosNewArray(cosDoc, false, 1);
        host::cosDictPut(actionDict, "Next", chain);
    }
    host::cosArrayAppend(chain, host::pdActionCosObj(next));
}

bool isValidPdfAction(host::PDAction action) {
    // A host error during either question counts as not valid.
    return host::guardedCall<bool>(
        [&] { return host::pdActionIsValid(action) && !host::cosIsNull(host::pdActionCosObj(action)); }, false);
}

} // namespace vantorel::acrokit
