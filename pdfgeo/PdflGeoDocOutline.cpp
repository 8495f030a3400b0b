#include "pdfgeo/PdflGeoDoc.h"

#include "geokit/DataSource.h"
#include "geokit/GeoPage.h"
#include "host/Error.h"
#include "host/Text.h"
#include "pdfgeo/PdflActions.h"
#include "pdfgeo/PdflGeoDocBookmark.h"
#include "pdfgeo/PdflGeoHyperlink.h"

#include <memory>
#include <vector>

namespace vantorel::acrokit {

namespace {

using BookmarkTree = toolkit::TypedTree<geokit::GeoDocBookmark>;

// The host's children of a bookmark, first child then each next sibling;
// the host ends the walk at a cycle. A host error keeps those found so far.
std::vector<host::PDBookmark> hostChildren(host::PDBookmark bookmark) {
    std::vector<host::PDBookmark> children;
    host::guardedRun([&] {
        if (!host::pdBookmarkHasChildren(bookmark))
            return;
        for (host::PDBookmark child = host::pdBookmarkFirstChild(bookmark); host::pdBookmarkIsValid(child);
             child = host::pdBookmarkNextSibling(child))
            children.push_back(child);
    });
    return children;
}

} // namespace

// Depth-first, children in the host's order. The walk keeps its own stack:
// an outline nested deeply in a file must not exhaust the call stack.
void PdflGeoDoc::loadBookmarks() {
    const host::PDBookmark hostRoot =
        host::guardedCall<host::PDBookmark>([&] { return host::pdDocBookmarkRoot(hostDocument_); }, host::PDBookmark());
    auto* root = new PdflGeoDocBookmark(*this, hostRoot);
    root->propagateNodeFlag(true);
    bookmarkRoot_.reset(root);

    struct Pending {
        PdflGeoDocBookmark* node;
        std::vector<host::PDBookmark> children;
        std::size_t next = 0;
    };
    std::vector<Pending> pending;
    pending.push_back({root, hostChildren(hostRoot)});
    while (!pending.empty()) {
        Pending& top = pending.back();
        if (top.next == top.children.size()) {
            pending.pop_back();
            continue;
        }
        const host::PDBookmark hostChild = top.children[top.next++];
        auto child = std::make_unique<PdflGeoDocBookmark>(*this, hostChild);
        child->propagateNodeFlag(true);
        // PDF bookmarks refuse addChild; the loader files them in the tree.
        if (!top.node->BookmarkTree::addChild(child.get()))
            continue;
        PdflGeoDocBookmark* filed = child.release();
        pending.push_back({filed, hostChildren(hostChild)});
    }
}

geokit::GeoDocBookmark* PdflGeoDoc::addBookmark(const String& title, geokit::GeoDocBookmark* parent) {
    auto* pdfParent = dynamic_cast<PdflGeoDocBookmark*>(parent);
    if (!pdfParent)
        return nullptr;
    host::TextObj text;
    const host::PDBookmark added = host::guardedCall<host::PDBookmark>(
        [&] {
            text = host::textFromUtf8(title.toStdString());
            return host::pdBookmarkAddNewChild(pdfParent->hostBookmark(), text);
        },
        host::PDBookmark());
    host::textDestroy(text);
    if (!host::pdBookmarkIsValid(added))
        return nullptr;
    auto* bookmark = new PdflGeoDocBookmark(*this, added);
    bookmark->propagateNodeFlag(true);
    return bookmark;
}

geokit::Action* PdflGeoDoc::createAction(const geokit::ActionOpts& opts, geokit::Action* parent) {
    std::unique_ptr<geokit::Action> action;
    switch (opts.kind) {
    case geokit::kNavigationAction: {
        const auto& navigation = static_cast<const geokit::NavigationActionOpts&>(opts);
        action = std::make_unique<PdflNavigationAction>(navigation.target, navigation.view, navigation.destination,
                                                        navigation.pageNumber, navigation.flag);
        break;
    }
    case geokit::kViewStateAction: {
        const auto& viewState = static_cast<const geokit::ViewStateActionOpts&>(opts);
        action = std::make_unique<PdflViewStateAction>(viewState.layersOn, viewState.layersOff,
                                                       viewState.layersToggled);
        break;
    }
    case geokit::kScriptAction: {
        auto script = std::make_unique<PdflScriptAction>(static_cast<const geokit::ScriptActionOpts&>(opts).script);
        if (script->script().isEmpty())
            return nullptr;
        action = std::move(script);
        break;
    }
    default:
        return nullptr;
    }
    // An action made from options has no host action until one is written
    // into the PDF; only actions the PDF holds are handed out.
    const auto* pdfAction = dynamic_cast<const PdflAction*>(action.get());
    if (!pdfAction || !isValidPdfAction(pdfAction->hostAction()))
        return nullptr;
    if (auto* pdfParent = dynamic_cast<PdflAction*>(parent)) {
        const host::CosObj parentDict = host::pdActionCosObj(pdfParent->hostAction());
        appendNextAction(host::cosDocOf(parentDict), parentDict, pdfAction->hostAction());
        action->propagateNodeFlag(parent->ownsChildren());
        if (!parent->addChild(action.get()))
            return nullptr;
    }
    return action.release();
}

geokit::GeoHyperlink* PdflGeoDoc::createHyperlink(const geokit::GeoHyperlinkRecord* link) {
    return link ? new PdflGeoHyperlink(*link) : nullptr;
}

} // namespace vantorel::acrokit
