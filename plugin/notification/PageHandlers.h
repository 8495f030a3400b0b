#pragma once
// The host notifications that change a cached document's pages and
// annotations, kept in step with its geo document and markup store:
//
// - annotRemovedProc: a markup annotation left a page; its markup leaves the
//   document's store unless another annotation of the document still shows
//   it (or the delete-markups command is working on the page), and the
//   running collaboration manager unlocks the forms it used.
// - removePageMarkups: annotRemovedProc for every annotation of a page.
// - pagesInsertedProc: geo pages for the new pages, with their markups.
// - pagesMovedProc: the geo pages move as the host's pages did, as one
//   block, so that geo page i stays host page i.
// - pagesDeletedProc (the pages still exist): the pages' markups leave the
//   store and their geo pages are deleted, after every reference into them
//   was cleared: the geo tool's map frame and locked point on the page, and
//   the shared cursor record's map frame.
// - pagesChangedProc: nothing but a hold taken and given back.
//
// Documents not cached are ignored. Failure: nothing thrown leaves a
// procedure; it is logged at level error. Thread: the host's
// user-interface thread.

#include "host/Notify.h"
#include "host/PDDoc.h"

namespace plotwise::notification {

void annotRemovedProc(const host::Notification& notification, void* clientData);
void removePageMarkups(host::PDDoc doc, int pageNumber);
void pagesInsertedProc(const host::Notification& notification, void* clientData);
void pagesMovedProc(const host::Notification& notification, void* clientData);
void pagesDeletedProc(const host::Notification& notification, void* clientData);
void pagesChangedProc(const host::Notification& notification, void* clientData);

} // namespace plotwise::notification
