#pragma once
// Document actions: navigation, view state (layers switched on, off or
// toggled) and scripts. Actions form chains: an action's children are the
// actions that follow it.

#include "geokit/Layer.h"
#include "toolkit/String.h"
#include "toolkit/TypedTree.h"
#include "toolkit/TypedVec.h"

namespace vantorel::geokit {

using toolkit::String;
using LayerList = toolkit::TypedVec<Layer>;

enum ActionKind { kNavigationAction = 0, kViewStateAction = 1, kScriptAction = 2 };

class Action : public toolkit::TypedTree<Action> {
public:
    ~Action() override;

    ActionKind kind() const { return kind_; }

protected:
    explicit Action(ActionKind kind) : kind_(kind) {}

private:
    ActionKind kind_;
};

class NavigationAction : public Action {
public:
    // No destination, no page (-1), a zero view, flag false.
    explicit NavigationAction(const String& target);
    NavigationAction(const String& target, const double view[4]);

    const String& target() const { return target_; }
    const String& destination() const { return destination_; }
    int pageNumber() const { return pageNumber_; }
    const double* view() const { return view_; }
    bool flag() const { return flag_; }

    // Carried for the document class that writes the action.
    void setDestination(const String& destination) { destination_ = destination; }
    void setPageNumber(int pageNumber) { pageNumber_ = pageNumber; }
    void setFlag(bool flag) { flag_ = flag; }

private:
    String target_;
    String destination_;
    int pageNumber_ = -1;
    double view_[4] = {0, 0, 0, 0};
    bool flag_ = false;
};

class ScriptAction : public Action {
public:
    // The script loaded from text (see loadScript).
    explicit ScriptAction(const String& text);

    const String& script() const { return script_; }

    // The script from a location or the text itself: the file of a local
    // path or file URL when it exists; the text as it stands when it names
    // no existing local file; otherwise the download of the URL. A file or
    // download that cannot be read leaves the script empty.
    void loadScript(const String& text);
    // The text is the script itself, never a location: for scripts read out
    // of a document, which must not make the reader open files or servers.
    void setScript(const String& script) { script_ = script; }

private:
    String script_;
};

// The layers switched by a view-state action; the lists never own them.
class ViewStateAction : public Action {
public:
    ViewStateAction();
    ViewStateAction(const LayerList& on, const LayerList& off, const LayerList& toggled);

    const LayerList& layersOn() const { return layersOn_; }
    const LayerList& layersOff() const { return layersOff_; }
    const LayerList& layersToggled() const { return layersToggled_; }

private:
    LayerList layersOn_;
    LayerList layersOff_;
    LayerList layersToggled_;
};

// What a document needs to make an action; kind tells which record it is.
struct ActionOpts {
    explicit ActionOpts(ActionKind kind) : kind(kind) {}
    virtual ~ActionOpts();
    ActionKind kind;
};

struct NavigationActionOpts : ActionOpts {
    NavigationActionOpts() : ActionOpts(kNavigationAction) {}
    String target;
    String destination;
    int pageNumber = -1;
    double view[4] = {0, 0, 0, 0};
    bool flag = false;
};

struct ScriptActionOpts : ActionOpts {
    ScriptActionOpts() : ActionOpts(kScriptAction) {}
    String script;
};

// The lists never own the layers.
struct ViewStateActionOpts : ActionOpts {
    ViewStateActionOpts() : ActionOpts(kViewStateAction) {}
    LayerList layersOn;
    LayerList layersOff;
    LayerList layersToggled;
};

} // namespace vantorel::geokit
