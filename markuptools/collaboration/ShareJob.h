#pragma once
// One share of the current map page: the markups of the active page that
// pass the document's markup filter are written as a ".twz" collaboration
// package (with the comment, the chosen library forms, and as the
// preferences say the map PDF and a KML copy) into a new folder below the
// temporary folder, and a sending thread (webkit::ShareSender) mails it once
// per mail client, then uploads it to each peer.
//
// Package name: TwzRootName, "_" and the UTC time as fourteen digits, then
// ".twz". The package and its folder stay on disk after the job.
//
// Preferences read: TwzRootName, SpecifiedMapFrame (0 asks for the map
// frame when the page has several), IncludeGoogleKml, IncludeMapInTwz,
// AllAnnotationTypes, and host_encoding for the text encoding.
//
// Failure: a job needs the active document's markup store (the constructor
// throws otherwise). Export problems are shown ("Problem Exporting",
// "Export Annotations"); the sending thread starts only when the export
// succeeded and left a package that is not empty, so no recipient ever gets
// an empty or stale package. A cancelled or refused map-frame choice ends
// the share before anything is written. Boxes go through the dialog seam.
//
// Progress: from the start of the writing until the sending thread is done
// (its last box closed), a busy window says that sending is under way
// (libacro::BusyWindow); the user-interface thread stays free meanwhile.
//
// Ownership: the job owns its mail clients, sending thread and busy window;
// the document store is the document's. Destroying the job waits for its
// thread (showing the thread's boxes meanwhile).
// Thread: construct, export and destroy on the host's user-interface
// thread, with wx running.

#include "host/PDDoc.h"
#include "toolkit/String.h"
#include "toolkit/StringVec.h"
#include "webkit/ShareSender.h"

#include <memory>
#include <vector>

namespace vantorel::twx {
class TwxStore;
}
namespace vantorel::libacro {
class BusyWindow;
}
namespace vantorel::orvanta::PinloreFiltering {
class PinloreFilter;
}
namespace vantorel::webkit {
class MailClient;
}

namespace vantorel::markuptools {

// Runs the map-frame selector over the front document's page; the chosen
// index, or -1 when it was cancelled or, with KML wanted, when the chosen
// frame's system has no shift to WGS 84 (after saying so in a box).
int chooseShareMapframe(bool kmlWanted);

// Gathers the page's markups that the filter (may be null) shows into the
// target store's collection named root (the document manager's identifier
// when root is empty); with allTypes every annotation but pop-ups, each
// gaining a "PXRW:Info" record. Markups without a map frame of their own
// are read through the page's map frame at index, whose system becomes the
// store's. Nothing without the document's store.
void collectSharedPageMarkups(host::PDPage page, twx::TwxStore& target,
                              const orvanta::PinloreFiltering::PinloreFilter* filter, bool allTypes, int index,
                              const toolkit::String& root);

class ShareJob {
public:
    // Takes over the mail clients and copies the peers. Throws
    // common::AdHocException "Unable to get TwxStore" when there is no
    // active geo document or it has no markup store.
    ShareJob(std::vector<std::unique_ptr<webkit::MailClient>> mailClients, std::vector<webkit::PeerAddress> peers);
    // Waits for the sending thread (showing its boxes).
    ~ShareJob();
    ShareJob(const ShareJob&) = delete;
    ShareJob& operator=(const ShareJob&) = delete;

    // The user's comment: the package's description and comment file.
    void setComment(const toolkit::String& comment) { comment_ = comment; }
    const toolkit::String& comment() const { return comment_; }

    // Writes the package with the named library forms added and starts the
    // sending thread (see the file comment for when it does not).
    void exportAndSend(const toolkit::StringVec& additionalForms);
    // Starts the sending thread on the written package; nothing when the
    // package file is missing or empty (ShareSender::start). The busy
    // window goes once the thread is done, or at once when none started.
    void start();
    // Waits for the sending thread, showing its boxes; nothing without one.
    void finish() { sender_.finish(); }

    // Whether a sending thread was started.
    bool sending() const { return sender_.started(); }
    // The package's full path; empty until one is written.
    const toolkit::String& packagePath() const { return packagePath_; }
    // The clients and peers it sends to (read them once finish() returned).
    const webkit::ShareSender& sender() const { return sender_; }
    // The map frame that places markups without one of their own.
    int mapframeIndex() const { return mapframeIndex_; }

private:
    // The steps of exportAndSend; each false ends the share.
    bool chooseMapframe(bool kml);
    bool makePackagePath(const toolkit::String& root);
    bool writePackage(const toolkit::StringVec& additionalForms, const toolkit::String& root, bool kml,
                      bool allTypes);

    int mapframeIndex_ = 0;
    bool twz_ = true;
    twx::TwxStore* documentStore_ = nullptr;
    toolkit::String packageFolder_;
    toolkit::String packagePath_;
    // Before the sender: the sender's end, which runs its last calls, comes
    // first when the job goes, and one of them lets the window go.
    std::unique_ptr<libacro::BusyWindow> busy_;
    webkit::ShareSender sender_;
    toolkit::String comment_;
};

} // namespace vantorel::markuptools
