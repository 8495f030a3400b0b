/*
 * Ties a model bookmark to its host bookmark while the outline's actions and structure stay in the
 * PDF. The constructor reads the title before the action, because the warning about an unsupported
 * action quotes the title.
 */
#include "pdfgeo/PdflGeoDocBookmark.h"

#include "geokit/DataSource.h"
#include "geokit/GeoPage.h"
#include "host/Error.h"
#include "host/Text.h"
#include "pdfgeo/PdflActions.h"
#include "pdfgeo/PdflGeoDoc.h"
#include "toolkit/logging/Logger.h"

#include <memory>
#include <string>

namespace vantorel::acrokit {

PdflGeoDocBookmark::PdflGeoDocBookmark(const PdflGeoDoc& doc, host::PDBookmark bookmark)
    : bookmark_(bookmark), hostDocument_(doc.hostDocument()) {
    readTitle();
    readAction(doc);
}

PdflGeoDocBookmark::~PdflGeoDocBookmark() = default;

bool PdflGeoDocBookmark::addChild(geokit::GeoDocBookmark*) { return false; }

// Must not store the pointer: readAction passes an action that it frees on return.
void PdflGeoDocBookmark::setAction(geokit::Action*) {}

void PdflGeoDocBookmark::readTitle() {
    // Declared outside the guard so that it can be destroyed after a host error as well. The title
    // is then still empty, as its assignment is the last guarded step.
    host::TextObj text;
    std::string title;
    host::guardedRun([&] {
        text = host::textNew();
        host::pdBookmarkGetTitle(bookmark_, text);
        title = host::textUtf8(text);
    });
    host::textDestroy(text);
    setTitle(toolkit::String(title));
}

void PdflGeoDocBookmark::readAction(const PdflGeoDoc& doc) {
    const host::PDAction action =
        host::guardedCall<host::PDAction>([&] { return host::pdBookmarkAction(bookmark_); }, host::PDAction());
    // A bookmark without a valid action leaves here silently; the warnings below are for an action
    // that is present but that actionFromPdf turns into null.
    if (!host::pdActionIsValid(action))
        return;
    // The slot keeps nothing for a PDF bookmark, so the action read is only
    // a check that it can be read; it is freed here rather than lost.
    std::unique_ptr<geokit::Action> read(actionFromPdf(doc, action));
    if (read) {
        setAction(read.get());
        return;
    }
    toolkit::Logger* logger = toolkit::Logger::root();
    logger->warning("An unsupported action type could not be loaded.", __func__, __LINE__);
    logger->warning(toolkit::String("Bookmark: ") + title(), __func__, __LINE__);
}

} // namespace vantorel::acrokit
