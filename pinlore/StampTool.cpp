#include "pinlore/StampTool.h"

#include "host/AVApp.h"
#include "host/AVPageView.h"
#include "host/Cos.h"
#include "host/Error.h"
#include "libacro/CursorLocation.h"
#include "pdfgeo/CosHelpers.h"
#include "pdfgeo/PdflGeoPage.h"
#include "pdfgeo/RoPdf.h"
#include "pdfgeo/StampAnnotation.h"
#include "pinlore/MarkupNotifications.h"
#include "pinlore/MarkupTool.h"
#include "pinlore/MarkupToolText.h"
#include "pinlore/PlotwiseCalls.h"
#include "pinlore/RecentStamps.h"
#include "pinlore/StampCatalogue.h"
#include "platform/UserIdentity.h"
#include "platform/dialogs/Dialogs.h"
#include "toolkit/UtfSeq.h"

#include <ctime>
#include <string>

namespace vantorel::pinlore {

namespace {

// The longest user name written into "T", in bytes.
constexpr std::size_t kAuthorLimit = 256;
// The longest host error text shown, in bytes.
constexpr std::size_t kErrorTextLimit = 255;

// A crosshair whose hot spot is its centre: where the stamp's corner goes.
host::AVCursor stampCursor() {
    static const host::AVCursor cursor = [] {
        constexpr int kSide = 17;
        host::AVCursorPicture picture;
        picture.width = picture.height = kSide;
        picture.hotX = picture.hotY = kSide / 2;
        picture.argb.assign(kSide * kSide, 0);
        for (int i = 0; i < kSide; ++i) {
            picture.argb[(kSide / 2) * kSide + i] = 0xFF000000;
            picture.argb[i * kSide + kSide / 2] = 0xFF000000;
        }
        return host::avSysMakeCursor(kStampCursorName, picture);
    }();
    return cursor;
}

void showErrorText(const std::string& text) {
    platform::MessageBoxRequest request;
    request.caption = "Error";
    request.text = toolkit::utf8::prefix(text, kErrorTextLimit);
    request.icon = platform::BoxIcon::Error;
    platform::showMessageBox(request);
}

// The stamp page's rectangle, moved so that the device point is its
// upper-left corner; unmoved when either coordinate is 0. Moves are worked
// out in floating point and stored in fixed point.
host::FixedRect stampRect(host::PDPage stampPage, int x, int y, host::AVPageView view) {
    const host::FixedRect box = host::pdPageMediaBox(stampPage);
    if (x == 0 || y == 0)
        return box;
    const double width = host::fixedToDouble(box.right) - host::fixedToDouble(box.left);
    const double height = host::fixedToDouble(box.top) - host::fixedToDouble(box.bottom);
    const host::FixedPoint point = host::avPageViewDevicePointToPage(view, {x, y});
    const double left = host::fixedToDouble(point.h);
    const double top = host::fixedToDouble(point.v);
    return {host::fixedFromDouble(left), host::fixedFromDouble(top), host::fixedFromDouble(left + width),
            host::fixedFromDouble(top - height)};
}

// The entries that say what the stamp is, who placed it and when.
void writeStampEntries(host::PDAnnot annotation, const acrokit::StampCatalogEntry& entry) {
    const host::CosObj dict = host::pdAnnotCosObj(annotation);
    const host::CosDoc doc = host::cosDocOf(dict);
    host::cosDictPut(dict, "Name", pdflkit::newCosName(entry.name, doc));
    host::cosDictPut(dict, "Subj", pdflkit::newCosString(entry.label, doc));
    // The library title is kept as the bytes its own "Title" held.
    host::cosDictPut(dict, "Category", host::cosNewString(doc, false, entry.title));
    const std::string user = platform::userName();
    if (!user.empty())
        host::cosDictPut(dict, "T", pdflkit::newCosString(toolkit::String(toolkit::utf8::prefix(user, kAuthorLimit)), doc));
    host::cosDictPut(dict, "CreationDate", host::cosNewString(doc, false, host::pdDateToText(host::pdDateNow())));
    const host::CosObj border = host::cosNewDict(doc, false, 1);
    host::cosDictPut(border, "W", host::cosNewInteger(doc, false, 0));
    host::cosDictPut(dict, "BS", border);
    host::cosDictPut(dict, "F", host::cosNewInteger(doc, false, 4));
}

host::PDAnnot writeStamp(const acrokit::StampCatalogEntry& entry, int x, int y, host::AVPageView view) {
    pdflkit::RoPdf library(entry.path);
    if (!library.document()) {
        showErrorText(library.errorMessage() ? library.errorMessage() : host::errorText(host::errors::BadParameter));
        return host::PDAnnot{};
    }
    try {
        acrokit::PdPageHolder stampPage;  // released before the library closes
        stampPage.acquire(library.document(), entry.page);
        const host::FixedRect rect = stampRect(stampPage.page(), x, y, view);
        // The placement makes the markup itself once the entries are in:
        // an armed tool would make a second one from the bare annotation.
        markupToolArmed = 0;
        const host::PDAnnot annotation =
            pdflkit::createStampAnnotation(host::avPageViewGetPage(view), rect, stampPage.page());
        writeStampEntries(annotation, entry);
        // The markup is named after the stamp, as the menu titles it.
        fillNewMarkup(annotation, entry.label.toStdString());
        showNewAnnotation(annotation, view);
        return annotation;
    } catch (const host::Error& error) {
        showErrorText(host::errorText(error.code()));
        return host::PDAnnot{};
    }
}

void makeToolActive(host::AVTool tool) {
    if (tool)
        host::avAppSetActiveTool(tool, false);
}

} // namespace

host::AVTool registerStampTool() {
    if (const host::AVTool known = host::avAppGetToolByType(host::atomFromString(kStampKind)))
        return known;
    host::AVToolProcs procs;
    procs.type = &stampToolType;
    procs.activate = [](host::AVTool, bool, void*) {};
    procs.deactivate = [](host::AVTool, void*) {};
    procs.keyDown = [](host::AVTool, host::AVPageView, std::uint16_t, std::uint32_t, void*) { return false; };
    procs.persistent = [](host::AVTool, void*) { return true; };
    procs.computeEnabled = [](host::AVTool, void*) { return true; };
    procs.adjustCursor = &stampToolAdjustCursor;
    procs.click = &stampToolClick;
    try {
        return host::avAppRegisterTool(procs);
    } catch (const host::Error&) {
        return host::AVTool{};
    }
}

host::Atom stampToolType(host::AVTool, void*) { return host::atomFromString(kStampKind); }

bool stampToolAdjustCursor(host::AVTool, host::AVPageView, int, int, void*) {
    host::avSysSetCursor(stampCursor());
    return true;
}

bool stampToolClick(host::AVTool, host::AVPageView view, int x, int y, std::uint32_t flags, int clicks, void*) {
    try {
        libacro::CursorLocation location;
        if (markupHooksClick(view, location, flags, clicks, nullptr))
            return true;
        if (!selectedStampEntry())
            return true;
        placeStampAt(x, y, view);
        makeToolActive(host::avAppGetToolByType(host::atomFromString("Hand")));
        rememberRecentStamp();
        refreshRecentStampMenu();
        geo::call<40>(geo::clientId());
        makeToolActive(host::avAppGetLastActiveTool());
    } catch (const std::exception&) {
        // geo's table is gone or the host refused a call: the click is
        // consumed with whatever was done.
    }
    return true;
}

host::PDAnnot placeStampAt(int x, int y, host::AVPageView view) {
    const acrokit::StampCatalogEntry* selected = selectedStampEntry();
    if (!selected) {
        host::avAlert(1, geo::call<33>("The application is unable to load the specified stamp!"),
                      geo::call<33>("Continue"), "", "", true);
        return host::PDAnnot{};
    }
    const acrokit::StampCatalogEntry entry = *selected;
    return writeStamp(entry, x, y, view);
}

void showNewAnnotation(host::PDAnnot annotation, host::AVPageView view) {
    const host::AVDevRect rect = host::avPageViewRectToDevice(view, host::pdAnnotRect(annotation));
    host::avPageViewInvalidateRect(view, rect);
    host::avPageViewDrawNow(view);
    host::pdAnnotNotifyDidChange(annotation, host::atomFromString("AP"));
    host::avPageViewSetFocusAnnot(view, annotation);
}

} // namespace vantorel::pinlore
