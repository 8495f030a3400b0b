#pragma once
// Notifications: procedures that plug-ins register for a selector and that
// the host calls when the event of that selector happens.
//
// A registration is four values (selector, owner, procedure, client data);
// registering the same four twice makes two registrations, and unregistering
// them removes one (the earliest). A broadcast calls the procedures of its
// selector in registration order, each with one typed record
// (Notification) and its own client data.
//
// During a broadcast:
// - a procedure unregistered before its turn (by itself, another procedure
//   or anything they call) is skipped;
// - a procedure registered during the broadcast is not called by it, only
//   by the broadcasts that start afterwards, so that a procedure that
//   registers another cannot make the broadcast run forever;
// - a procedure may raise further notifications (a save from an annotation
//   handler, say): broadcasts nest.
// A procedure must not let an exception out. One that does (a host error or
// any std::exception) is stopped there and the broadcast goes on with the
// next procedure: the event has happened, and every procedure is still told.
//
// Thread: the user-interface thread only, as every viewer call.

#include "host/AVTypes.h"
#include "host/Atom.h"
#include "host/Handle.h"
#include "host/PDDoc.h"

#include <cstdint>
#include <string>

namespace host {

// The plug-in a registration belongs to, as the host handed it to the plug-in.
using ExtensionId = Handle<struct ExtensionTag>;

using NotifySelector = std::int32_t;

namespace notify {
// Selector                                    // record fields set (others null, 0 or -1)
constexpr NotifySelector AppStarted = 0;       // none: once, after every plug-in initialised
constexpr NotifySelector DocWillGetView = 51;  // doc: a PD document, already read, is about to get a view
constexpr NotifySelector ViewOpened = 4;       // view
constexpr NotifySelector ViewClosing = 7;      // view
constexpr NotifySelector ViewClosed = 8;       // view
constexpr NotifySelector PageViewWillDraw = 95;  // pageView
constexpr NotifySelector PageViewDidDraw = 13;   // pageView
constexpr NotifySelector PageViewCursorLeft = 140;  // pageView: the cursor left it (avDispatchLeave)
constexpr NotifySelector ToolChosen = 141;     // none: the person chose a tool (driver::chooseTool), the active one too
constexpr NotifySelector DocWillSave = 32;     // doc
constexpr NotifySelector DocSaved = 33;        // doc, error (0 after success; also sent after a failure), path
constexpr NotifySelector PagesInserted = 16;   // doc, after, source, first, last
constexpr NotifySelector PagesMoved = 20;      // doc, after, first, last
constexpr NotifySelector PagesWillDelete = 21;  // doc, first, last (the pages are still there)
constexpr NotifySelector PagesChanged = 22;    // doc: after each insert, move and delete
constexpr NotifySelector AnnotAdded = 39;      // page, annot
constexpr NotifySelector AnnotChanged = 41;    // annot, key
constexpr NotifySelector AnnotRemoved = 111;   // page, annot (its dictionary still readable)
} // namespace notify

// What a procedure is told: one record for every selector, the selector
// naming which fields mean something (see the table above). Page numbers are
// 0-based and count as the record's field comments say.
struct Notification {
    NotifySelector selector = notify::AppStarted;
    PDDoc doc;
    AVDoc view;
    AVPageView pageView;
    PDPage page;
    PDAnnot annot;
    Atom key;                // the annotation's changed key
    std::int32_t error = 0;  // the host error code a save failed with; 0 for success
    PDDoc source;            // the document inserted pages came from
    // Pages inserted: after is the page of doc they follow (-1: they came
    // first) and first..last their numbers in source.
    // Pages moved: first..last were moved to follow page after (-1: to the
    // front); all three are numbers before the move.
    // Pages about to be deleted: first..last, the numbers they have now.
    int after = -1;
    int first = -1;
    int last = -1;
    // The file a save wrote or tried to write, as its file system shows it.
    std::string path;
    // Why a save failed: the text of its error, with the file and the
    // system's reason where there is one; empty for success.
    std::string errorText;
};

using NotifyProc = void (*)(const Notification& notification, void* clientData);

// Raises errors::BadParameter for a selector not listed above or a null
// procedure.
void notifyRegister(NotifySelector selector, ExtensionId owner, NotifyProc proc, void* clientData);
// Removes the earliest registration of the four values; nothing when there is none.
void notifyUnregister(NotifySelector selector, ExtensionId owner, NotifyProc proc, void* clientData);

// Removes every registration of an owner (a plug-in being unloaded), as if
// each were unregistered; nothing when it has none.
void notifyUnregisterOwner(ExtensionId owner);

// Calls the procedures registered for the record's selector, as described at
// the top. For the host's own services: a plug-in never raises notifications.
void notifyBroadcast(const Notification& notification);

} // namespace host
