/*
 * Turns the host's live state into lines of text for views, menus, toolbars, drawing logs and
 * registration counts. Each public function walks the host's objects afresh and builds its lines
 * with the small formatting helpers above it, keeping nothing between calls. Reading is not always
 * passive: asking an item or button for its state happens at report time, and reportDrawing
 * empties the logs it has printed. Views are numbered by their place in the host's list of
 * documents, from 1, in both the document and the drawing reports, so the numbers of two reports
 * agree as long as no view opens or closes between them.
 */
#include "host/hostrun/StateReport.h"

#include "host/AVDoc.h"
#include "host/AVMenu.h"
#include "host/AVPageView.h"
#include "host/AVToolbar.h"
#include "host/AVTools.h"
#include "host/Cos.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "host/Registrations.h"
#include "host/hostrun/Numbers.h"

#include <filesystem>
#include <set>

namespace hostrun {

namespace {

// The path is acquired from the file system that owns the file and must be released to that same
// one. The display text is copied out first, since the path is no longer ours after the release.
std::string fileNameOf(host::PDDoc doc) {
    const host::File file = host::pdDocFile(doc);
    if (!file)
        return "(no file)";
    host::IFileSys& fileSys = host::fileFileSys(file);
    const host::Path path = host::fileAcquirePath(file);
    const std::string text = fileSys.displayText(path);
    fileSys.releasePath(path);
    // The name alone: folders such as $OUT differ from run to run.
    return std::filesystem::path(text).filename().string();
}

// A PDF text string as the transcript prints it: one held as UTF-16 (behind
// its byte-order mark FE FF) as UTF-8 text, like every other line; any
// other as its bytes, as the plug-ins write ASCII there.
std::string transcriptText(const std::string& textString) {
    // The length is tested first, so an empty or one-byte string never has its second byte read as
    // a mark. The bytes FE FF 00 41 are converted and print as "A"; the single byte 41 is passed
    // through and prints the same.
    const bool utf16 = textString.size() >= 2 && textString[0] == '\xFE' && textString[1] == '\xFF';
    return utf16 ? host::pdTextStringToUtf8(textString) : textString;
}

// The cursor shown over the page views, as the activity log names it; a
// plug-in's handle made without a name has none to print.
std::string cursorText() {
    const host::AVCursor cursor = host::avSysGetCursor();
    if (!cursor)
        return "arrow";
    const std::string name = host::avCursorName(cursor);
    return name.empty() ? "unnamed" : name;
}

// The number is the zoom in effect, whichever way it was chosen; the suffix tells whether it came
// from fitting the page or the width. A fixed zoom leaves the switch and prints the number alone.
std::string zoomText(host::AVPageView pageView) {
    const std::string zoom = formatNumber(host::fixedToDouble(host::avPageViewGetZoom(pageView)));
    switch (host::avPageViewGetZoomType(pageView)) {
    case host::ZoomType::FitPage: return zoom + " (fit-page)";
    case host::ZoomType::FitWidth: return zoom + " (fit-width)";
    case host::ZoomType::Fixed: break;
    }
    return zoom;
}

// The page point under the middle pixel of the aperture (half its width and
// height, truncated, from its top-left): where the view is centred.
std::string centreText(host::AVPageView pageView) {
    const host::AVDevRect aperture = host::avPageViewGetAperture(pageView);
    // Half the extent is added to the near edge, so an aperture that does not start at 0 still
    // gives its own middle: left 10 and right 21 give 10 + 11 / 2 = 15.
    const host::AVDevPoint middle{aperture.left + (aperture.right - aperture.left) / 2,
                                  aperture.top + (aperture.bottom - aperture.top) / 2};
    // The conversion goes through the view itself, so the result follows its current scroll and
    // zoom; two views of the same page can report different centres.
    const host::FixedPoint page = host::avPageViewDevicePointToPage(pageView, middle);
    return formatOneDecimal(host::fixedToDouble(page.h)) + " " + formatOneDecimal(host::fixedToDouble(page.v));
}

// Counts each annotation of the page, hidden ones included: the hidden count printed after it is a
// part of this number, not an addition to it.
int annotationsShown(host::AVPageView pageView) {
    return host::pdPageAnnotCount(host::avPageViewGetPage(pageView));
}

// The page's annotations whose "F" has the Hidden bit (2), named by their
// author ("T"; "untitled" without one): ", 2 hidden: bob, bob"; empty when
// none is hidden.
std::string hiddenAnnotationsText(host::AVPageView pageView) {
    const host::PDPage page = host::avPageViewGetPage(pageView);
    int hidden = 0;
    std::string authors;
    for (int i = 0; i < host::pdPageAnnotCount(page); ++i) {
        const host::CosObj annot = host::pdAnnotCosObj(host::pdPageAnnot(page, i));
        const host::CosObj flags = host::cosDictGet(annot, "F");
        // The type is checked before the value is read, so an annotation whose "F" is missing or
        // not an integer counts as not hidden. Other flags do not matter: 6 & 2 is 2, which is
        // hidden, while 4 & 2 is 0 and skipped.
        if (host::cosType(flags) != host::CosType::Integer || (host::cosIntegerValue(flags) & 2) == 0)
            continue;
        const host::CosObj author = host::cosDictGet(annot, "T");
        const bool named = host::cosType(author) == host::CosType::String;
        const std::string name = named ? transcriptText(host::cosStringValue(author)) : std::string("untitled");
        // The old value of the counter decides the separator: 0 for the first author, hence no
        // comma, and above 0 for the later ones. The same expression does the counting, so it must
        // run exactly once per hidden annotation. Authors are not merged, which is why a name can
        // appear twice.
        authors += (hidden++ ? ", " : "") + name;
    }
    return hidden ? ", " + std::to_string(hidden) + " hidden: " + authors : "";
}

// One line per annotation of the page shown with a text "Subj".
void addSubjectLines(host::AVPageView pageView, std::vector<std::string>& lines) {
    const host::PDPage page = host::avPageViewGetPage(pageView);
    for (int i = 0; i < host::pdPageAnnotCount(page); ++i) {
        // An annotation without a text subject gets no line but still uses up its number, so a
        // page may list annotation 2 without an annotation 1. Hidden annotations are listed too.
        const host::CosObj subject = host::cosDictGet(host::pdAnnotCosObj(host::pdPageAnnot(page, i)), "Subj");
        if (host::cosType(subject) == host::CosType::String)
            lines.push_back("  annotation " + std::to_string(i + 1) + " subject \"" +
                            transcriptText(host::cosStringValue(subject)) + "\"");
    }
}

std::string stateText(bool enabled, bool marked) {
    return std::string(enabled ? "enabled" : "disabled") + (marked ? ", marked" : "");
}

// The host's own items of the standard menubar (host/AVMenu.h). The
// entries of "Toolbars", one per toolbar, are listed: they show whether
// each toolbar is shown.
bool isHostItem(const std::string& name) {
    // Matched against an item's internal name, not its title, so a retitled item is still
    // recognised. The set is built on the first call and shared by later ones. A new host item has
    // to be added here, or it will appear among the plug-ins' items.
    static const std::set<std::string> names{"Open",     "Save",     "SaveAs", "Close",  "Prefs",
                                             "AboutExtensions", "Toolbars", "endAboutPlugInGroup",
                                             "PrevPage", "NextPage", "ZoomIn", "ZoomOut"};
    return names.count(name) > 0;
}

// Walks one menu depth first, appending to lines as it goes. The text in above is either empty or
// already ends in " > ", so each level only adds its own title: an item Copy in submenu Export of
// menu Tools prints under "Tools > Export > Copy".
void reportMenu(host::AVMenu menu, const std::string& above, std::vector<std::string>& lines) {
    const std::string path = above + host::avMenuGetTitle(menu) + " > ";
    for (int i = 0; i < host::avMenuGetNumMenuItems(menu); ++i) {
        const host::AVMenuItem item = host::avMenuAcquireMenuItemByIndex(menu, i);
        const std::string name = host::atomToString(host::avMenuItemGetName(item));
        // Only the item's own line is left out here. The submenu below is still walked, so plug-in
        // items placed beneath a host item are reported.
        if (!isHostItem(name) && !host::avMenuItemIsSeparator(item)) {
            // The states first, as a menu asks them before it shows: an
            // item's compute procedure may retitle it.
            const std::string state = stateText(host::avMenuItemIsEnabled(item), host::avMenuItemIsMarked(item));
            lines.push_back(path + host::avMenuItemGetTitle(item) + " (" + name + "): " + state);
        }
        // Fetched after the item's line has been added, so a parent's line comes before those of
        // its children.
        const host::AVMenu submenu = host::avMenuItemAcquireSubmenu(item);
        if (submenu)
            reportMenu(submenu, path, lines);
        host::avMenuRelease(submenu);
        // The item is held until its submenu has been walked and given back, then released before
        // the next index is taken, so no reference from this loop outlives its pass.
        host::avMenuItemRelease(item);
    }
}

// Each point brings its own leading space, so the result can be appended straight to a word: (1,
// 2) and (3, 4) after "line" give "line (1 2) (3 4)". No points give an empty string.
std::string pointsText(const std::vector<host::AVDevPoint>& points) {
    std::string text;
    for (const auto& p : points)
        text += " (" + std::to_string(p.x) + " " + std::to_string(p.y) + ")";
    return text;
}

// The order is left, top, right, bottom: edges, not a width and height. It starts with a space for
// the same reason as the points do.
std::string rectText(const host::AVDevRect& r) {
    return " " + std::to_string(r.left) + " " + std::to_string(r.top) + " " + std::to_string(r.right) + " " +
           std::to_string(r.bottom);
}

std::string colorText(const host::AVColor& c) {
    return " rgb " + formatNumber(host::fixedToDouble(c.red)) + " " + formatNumber(host::fixedToDouble(c.green)) +
           " " + formatNumber(host::fixedToDouble(c.blue));
}

// Which fields of a record are printed depends on its kind: the begin, end, suspend and resume
// records print neither shape nor colour, for instance. A new kind needs its own case here, or it
// falls through to the "?" at the end.
std::string drawText(const host::DrawRecord& r) {
    const std::string inverted = r.inverted ? " inverted" : "";
    switch (r.kind) {
    case host::DrawKind::Invalidate: return "invalidate" + rectText(r.rect);
    case host::DrawKind::Draw: return "draw" + rectText(r.rect);
    case host::DrawKind::BeginOperation: return "begin operation";
    case host::DrawKind::EndOperation: return "end operation";
    case host::DrawKind::SuspendOffscreen: return "suspend offscreen";
    case host::DrawKind::ResumeOffscreen: return "resume offscreen";
    case host::DrawKind::SetColor: return "color" + colorText(r.color);
    case host::DrawKind::DrawForm: return "form" + rectText(r.rect);
    case host::DrawKind::Line: return "line" + pointsText(r.points) + inverted;
    case host::DrawKind::Rect: return "rect" + rectText(r.rect) + inverted;
    // An inverted polygon prints the word in place of a colour; any other prints its colour, so a
    // line has one or the other.
    case host::DrawKind::Polygon: return "polygon" + pointsText(r.points) + (r.inverted ? inverted : colorText(r.color));
    case host::DrawKind::FilledRect: return "filled rect" + rectText(r.rect) + colorText(r.color);
    case host::DrawKind::FramedRect: return "framed rect" + rectText(r.rect) + colorText(r.color);
    }
    return "?";
}

} // namespace

// Gives each view one long line followed by its subject lines, and a single "no documents" line
// when nothing is open, so the result is never empty.
std::vector<std::string> reportDocs() {
    std::vector<std::string> lines;
    const auto views = host::avAppGetDocs();
    if (views.empty())
        lines.push_back("no documents");
    for (std::size_t i = 0; i < views.size(); ++i) {
        const host::AVDoc view = views[i];
        const host::PDDoc doc = host::avDocGetPDDoc(view);
        const host::AVPageView pageView = host::avDocGetPageView(view);
        const host::AVDevPoint scroll = host::avPageViewGetScroll(pageView);
        // Compared with the host's active view for each entry. The result is used twice, for the
        // "(active)" mark and for the cursor, which belongs to the application rather than to a
        // view and so is printed once.
        const bool active = view == host::avAppGetActiveDoc();
        // The host counts pages from 0 and the report from 1, so page number 0 of a three-page
        // document prints "page 1 of 3". The saved state is one bit tested out of the document's
        // flags.
        lines.push_back("view " + std::to_string(i + 1) + (active ? " (active)" : "") +
                        ": " + fileNameOf(doc) + ", page " + std::to_string(host::avPageViewGetPageNum(pageView) + 1) +
                        " of " + std::to_string(host::pdDocPageCount(doc)) + ", zoom " + zoomText(pageView) +
                        ", scroll " + std::to_string(scroll.x) + " " + std::to_string(scroll.y) + ", centre " +
                        centreText(pageView) + ", " +
                        ((host::pdDocFlags(doc) & host::DocNeedsSave) ? "needs save" : "saved") + ", " +
                        std::to_string(annotationsShown(pageView)) + " annotations on the page" +
                        hiddenAnnotationsText(pageView) +
                        (active ? ", cursor " + cursorText() : ""));
        addSubjectLines(pageView, lines);
    }
    return lines;
}

std::vector<std::string> reportMenus() {
    std::vector<std::string> lines;
    const host::AVMenubar bar = host::avAppGetMenubar();
    for (int i = 0; i < host::avMenubarGetNumMenus(bar); ++i) {
        const host::AVMenu menu = host::avMenubarAcquireMenuByIndex(bar, i);
        // An empty path above makes the menu's own title the start of each line.
        reportMenu(menu, "", lines);
        host::avMenuRelease(menu);
    }
    // The tool buttons' drop-down menus, under their button's name.
    for (const host::AVToolBar toolbar : host::avAppGetToolBars()) {
        for (int i = 0; i < host::avToolBarGetNumButtons(toolbar); ++i) {
            const host::AVToolButton button = host::avToolBarGetButtonByIndex(toolbar, i);
            // Many buttons have no menu, hence the test. The menu is obtained with a Get call
            // rather than an Acquire one, so unlike the menubar's menus it is not released here.
            if (const host::AVMenu menu = host::avToolButtonGetMenu(button))
                reportMenu(menu, host::atomToString(host::avToolButtonGetName(button)) + " > ", lines);
        }
    }
    // Covers both the menubar and the tool buttons, so it must stay after the two loops: a menubar
    // holding only host items still ends up here when no button adds a line.
    if (lines.empty())
        lines.push_back("no plug-in menu items");
    return lines;
}

std::vector<std::string> reportToolbars() {
    std::vector<std::string> lines;
    for (const host::AVToolBar bar : host::avAppGetToolBars()) {
        lines.push_back("toolbar " + host::avToolBarGetName(bar) + " \"" + host::avToolBarGetTitle(bar) + "\"");
        for (int i = 0; i < host::avToolBarGetNumButtons(bar); ++i) {
            const host::AVToolButton button = host::avToolBarGetButtonByIndex(bar, i);
            // A separator has no name, label or state worth printing, so it is dealt with before
            // any of them is asked for.
            if (host::avToolButtonIsSeparator(button)) {
                lines.push_back("  separator");
                continue;
            }
            std::string line = "  " + host::atomToString(host::avToolButtonGetName(button));
            const std::string label = host::avToolButtonGetLabelText(button);
            // The label is quoted to set it apart from the internal name before it, and left out
            // when empty rather than printed as a bare pair of quotes.
            if (!label.empty())
                line += " \"" + label + "\"";
            lines.push_back(line + ": " +
                            stateText(host::avToolButtonIsEnabled(button), host::avToolButtonIsMarked(button)));
        }
    }
    if (lines.empty())
        lines.push_back("no toolbars");
    return lines;
}

std::vector<std::string> peekDrawing() {
    std::vector<std::string> lines;
    const auto views = host::avAppGetDocs();
    for (std::size_t i = 0; i < views.size(); ++i) {
        const auto& log = host::avPageViewDrawLog(host::avDocGetPageView(views[i]));
        // The header line is printed even for an empty log, as "0 records", so a view that drew
        // nothing can be told from one that is not open.
        lines.push_back("view " + std::to_string(i + 1) + " drawing: " + std::to_string(log.size()) + " records");
        for (const auto& record : log)
            lines.push_back("  " + drawText(record));
    }
    if (views.empty())
        lines.push_back("no documents");
    return lines;
}

// The records are turned into text before any log is cleared; the other way round there would be
// nothing left to print.
std::vector<std::string> reportDrawing() {
    std::vector<std::string> lines = peekDrawing();
    for (const host::AVDoc view : host::avAppGetDocs())
        host::avPageViewClearDrawLog(host::avDocGetPageView(view));
    return lines;
}

std::vector<std::string> reportRegistrations() {
    const host::RegistrationCounts counts = host::registrationCounts();
    const auto line = [](const char* what, std::size_t count) {
        return std::string(what) + " " + std::to_string(count);
    };
    // The lines keep a fixed order and zero counts are printed as well, so reports taken before
    // and after a step can be compared line by line.
    return {line("notification procedures", counts.notificationProcs),
            line("idle procedures", counts.idleProcs),
            line("page view procedures", counts.pageViewProcs),
            line("window hooks", counts.windowHooks),
            line("tools", counts.tools),
            line("modeless windows", counts.modelessWindows),
            line("view tool records", counts.viewToolRecords),
            line("selections", counts.selections),
            line("open documents", counts.openDocuments)};
}

} // namespace hostrun
