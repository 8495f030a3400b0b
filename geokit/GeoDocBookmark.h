#pragma once
// A document's bookmarks as a tree: a title and the action the bookmark
// runs.

#include "geokit/Action.h"
#include "toolkit/String.h"
#include "toolkit/TypedTree.h"

namespace vantorel::geokit {

using toolkit::String;

class GeoDocBookmark : public toolkit::TypedTree<GeoDocBookmark> {
public:
    // An empty title and no action.
    GeoDocBookmark();
    // Deletes the action it holds.
    ~GeoDocBookmark() override;

    // Accepts a child that has no parent yet and whose ownership flag equals
    // this bookmark's; false changes nothing.
    virtual bool addChild(GeoDocBookmark* child);
    // Takes the action; a previous action is not deleted and stays with
    // whoever holds it.
    virtual void setAction(Action* action) { action_ = action; }

    Action* action() const { return action_; }
    const String& title() const { return title_; }
    void setTitle(const String& title) { title_ = title; }

private:
    Action* action_ = nullptr;
    String title_;
};

} // namespace vantorel::geokit
