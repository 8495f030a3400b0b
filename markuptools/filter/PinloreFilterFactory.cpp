/*
 * Keeps one filter controller for each open document, driven by the GUI event dispatcher: an open
 * event creates a controller and attaches it there, a close event deletes it. The factory owns the
 * controllers through plain pointers; controllerFor lends one out, or null for an unknown
 * document.
 */
#include "markuptools/filter/PinloreFilter.h"

#include "plugin/Events.h"

namespace vantorel::orvanta::PinloreFiltering {

PinloreFilterFactory& PinloreFilterFactory::instance() {
    static PinloreFilterFactory factory;
    return factory;
}

PinloreFilterFactory::PinloreFilterFactory() { Events::GUIEventDispatcher::instance().attach(this); }

PinloreFilterFactory::~PinloreFilterFactory() {
    Events::GUIEventDispatcher::instance().detach(this);
    destroyMap();
}

PinloreFilterController* PinloreFilterFactory::controllerFor(host::PDDoc document) const {
    const auto found = controllers_.find(document);
    return found == controllers_.end() ? nullptr : found->second;
}

void PinloreFilterFactory::destroyMap() {
    std::map<host::PDDoc, PinloreFilterController*> controllers;
    // The map is emptied before the deletions, so a lookup made while a controller is being
    // destroyed finds nothing.
    controllers.swap(controllers_);
    for (auto& entry : controllers)
        delete entry.second;
}

// Other event types, and null args, match neither cast and are ignored.
void PinloreFilterFactory::update(toolkit::Subject*, toolkit::EventArgs* args) {
    if (auto* opened = dynamic_cast<Events::DocOpenEvent*>(args)) {
        // A document opened again without a close in between gets a fresh filter.
        delete controllerFor(opened->doc);
        auto* controller = new PinloreFilterController(opened->doc);
        controllers_[opened->doc] = controller;
        Events::GUIEventDispatcher::instance().attach(controller);
    } else if (auto* closed = dynamic_cast<Events::DocCloseEvent*>(args)) {
        const auto found = controllers_.find(closed->doc);
        if (found == controllers_.end())
            return;
        PinloreFilterController* controller = found->second;
        // Erased first, so the map does not hold a deleted controller.
        controllers_.erase(found);
        delete controller;
    }
}

} // namespace vantorel::orvanta::PinloreFiltering
