#pragma once
// Actions of a PDF: navigation (GoTo, GoToR, Launch, URI, Named), scripts
// (JavaScript) and view states (SetOCGState), each bound to the host action
// it was read from, or to the null action when it was made from options and
// is not in the PDF. actionFromPdf reads an action with the actions chained
// after it ("Next") as its children.
//
// Nothing here raises: host errors while a destination is read are caught
// and the values read so far stay; actions that cannot be read are skipped
// with a warning through the root logger. Host user-interface thread only.

#include "geokit/Action.h"
#include "host/Cos.h"
#include "host/PDBookmark.h"
#include "host/PDDoc.h"

namespace vantorel::acrokit {

using toolkit::String;

class PdflGeoDoc;

// The host action an action was read from; null when it was made from
// options.
class PdflAction {
public:
    explicit PdflAction(host::PDAction hostAction = host::PDAction()) : hostAction_(hostAction) {}
    host::PDAction hostAction() const { return hostAction_; }

private:
    host::PDAction hostAction_;
};

// target: the URI of a URI action; destination: the name of a Named action;
// pageNumber: the 0-based page of a GoTo or GoToR destination (-1 for none);
// view: the rectangle of a FitR destination (left, top, right, bottom; zeros
// for any other fit); flag: "NewWindow" of GoToR and Launch.
class PdflNavigationAction : public geokit::NavigationAction, public PdflAction {
public:
    PdflNavigationAction(const String& target, const double view[4], const String& name, int pageNumber,
                         bool newWindow);
    // Reads a GoTo, GoToR, Launch, URI or Named action; named destinations
    // are resolved against the host document.
    PdflNavigationAction(host::PDDoc doc, host::PDAction action);
    ~PdflNavigationAction() override;

private:
    struct Read;
    PdflNavigationAction(const Read& read, host::PDAction action);
};

class PdflScriptAction : public geokit::ScriptAction, public PdflAction {
public:
    // The script loaded from the text (ScriptAction::loadScript).
    explicit PdflScriptAction(const String& text);
    // The script is the "JS" string or decoded stream as it stands; any other
    // "JS" gives the empty script. Never reads a file or a URL.
    PdflScriptAction(host::PDDoc doc, host::PDAction action);
    ~PdflScriptAction() override;
};

// The lists hold layers of the document's layer tree and never own them.
class PdflViewStateAction : public geokit::ViewStateAction, public PdflAction {
public:
    PdflViewStateAction(const geokit::LayerList& on, const geokit::LayerList& off,
                        const geokit::LayerList& toggled);
    // Walks "State": a name sets the mode (ON, OFF or TOGGLE, compared
    // upper-cased); every other element is looked up among the document's
    // layers by its group dictionary and goes to the list of the mode (to
    // none before the first name, under another mode, or when not found).
    PdflViewStateAction(const PdflGeoDoc& doc, host::PDAction action);
    ~PdflViewStateAction() override;

private:
    struct Lists;
    explicit PdflViewStateAction(const Lists& lists, host::PDAction action);
};

// The action and, as its children, the actions of its "Next" (a dictionary,
// or an array read in order); null when the host action is invalid, its
// object is not a dictionary or its type is not supported (logged). The
// caller owns the result. An action met again on its own chain, and chains
// nested deeper than kMaxActionDepth, are skipped with one warning each.
geokit::Action* actionFromPdf(const PdflGeoDoc& doc, host::PDAction action);
inline constexpr int kMaxActionDepth = 64;

// Chains the new action after the one of the dictionary: "Next" becomes an
// array (the old single action first) and the new action's object is
// appended to it. Host errors pass through.
void appendNextAction(host::CosDoc cosDoc, host::CosObj actionDict, host::PDAction next);

// The host reports the action valid and its object is not null.
bool isValidPdfAction(host::PDAction action);

} // namespace vantorel::acrokit
