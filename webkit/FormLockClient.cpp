/*
 * Turns document and manager notices into lock and unlock requests for the forms that markups use.
 * Document events act at once and maintain the list of open documents; a manager notice is queued
 * to this object as a wx event, whose handler walks that list and locks again. Both paths end in
 * setFormLocks, which does nothing while the manager is not running.
 */
#include "webkit/FormLockClient.h"

#include "plugin/Events.h"
#include "plugin/notification/PluginNotifications.h"
#include "twx/Twixie.h"
#include "twx/TwixieCollection.h"
#include "twx/TwxStore.h"
#include "webkit/QmzClient.h"

#include <wx/app.h>

#include <algorithm>
#include <memory>

namespace vantorel::webkit {

wxDEFINE_EVENT(QMZ_MANAGER_STARTED, wxCommandEvent);

namespace ev = orvanta::Events;
// A document that left the cache (or closed without a close event) has
// nothing to lock: the store lookup never caches.
using plotwise::notification::cachedDocumentStore;

Client& Client::instance() {
    static Client client(qmzkit::QmzClient::instance(), ev::GUIEventDispatcher::instance());
    return client;
}

Client::Client(qmzkit::QmzClient& manager, toolkit::Subject& hub) : manager_(manager), hub_(hub) {
    // Bound before attaching, so that a notice arriving right after attach already has its
    // handler.
    Bind(QMZ_MANAGER_STARTED, &Client::onManagerStarted, this);
    manager_.attach(this);
    hub_.attach(this);
}

Client::~Client() {
    hub_.detach(this);
    manager_.detach(this);
}

void Client::update(toolkit::Subject*, toolkit::EventArgs* args) {
    if (auto* started = dynamic_cast<qmzkit::QmzStartStopEvent*>(args)) {
        // Without an application object nothing could deliver the event.
        if (!wxAppConsole::GetInstance())
            return;
        auto* event = new wxCommandEvent(QMZ_MANAGER_STARTED, 0);
        // The event does not free its client data, so the byte belongs to the handler once queued.
        event->SetClientData(new unsigned char(started->running ? 1 : 0));
        QueueEvent(event);
    } else if (auto* opened = dynamic_cast<ev::DocOpenEvent*>(args)) {
        setFormLocks(cachedDocumentStore(opened->doc), true);
        // Recorded even if nothing could be locked, so that a later manager start can make up for
        // it.
        documents_.push_back(opened->doc);
    } else if (auto* closed = dynamic_cast<ev::DocCloseEvent*>(args)) {
        setFormLocks(cachedDocumentStore(closed->doc), false);
        const auto first = std::find(documents_.begin(), documents_.end(), closed->doc);
        // Only one entry goes per close, and a close for an unlisted document changes nothing.
        if (first != documents_.end())
            documents_.erase(first);
    }
}

void Client::onManagerStarted(wxCommandEvent& event) {
    // Taking ownership first frees the byte on every return, including the one for a stopped
    // manager.
    std::unique_ptr<unsigned char> running(static_cast<unsigned char*>(event.GetClientData()));
    event.SetClientData(nullptr);
    if (!running || !*running)
        return;
    for (host::PDDoc document : documents_)
        setFormLocks(cachedDocumentStore(document), true);
}

void Client::setFormLocks(twx::TwxStore* store, bool lock) {
    if (!store || !manager_.running())
        return;
    // The collection is owned here and must outlive the loops over its markups.
    std::unique_ptr<twx::TwixieCollection> markups(store->getAllTwixies());
    if (!markups)
        return;
    for (const twx::Twixie* markup : *markups) {
        for (const twx::TwxSchema* form : markup->formSchemas()) {
            if (!form)
                continue;
            if (lock)
                manager_.lockForm(form->id);
            else
                manager_.unlockForm(form->id);
        }
    }
}

} // namespace vantorel::webkit
