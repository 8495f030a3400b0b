#include "host/ViewerCommands.h"

#include "host/AVDoc.h"
#include "host/AVMenu.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"
#include "host/Activity.h"
#include "host/Atom.h"
#include "host/DocImpl.h"
#include "host/Driver.h"
#include "host/Error.h"
#include "host/Fixed.h"
#include "host/PDDoc.h"

#include <algorithm>
#include <utility>

namespace host {

namespace {

// Each zoom step multiplies or divides by this, within the bounds.
constexpr double ZoomStep = 1.25;
constexpr double LargestZoom = 64.0;
constexpr double SmallestZoom = 1.0 / 16.0;

struct Choosers {
    FileChooser program;
    FileChooser fallback;
    CloseAsker programAsker;
    CloseAsker fallbackAsker;
    FailureTeller teller;
    // Whether the last path chosen came from the default chooser, a person's.
    bool lastFromPerson = false;
};

Choosers& choosers() {
    static Choosers c;
    return c;
}

AVDoc frontView() { return avAppGetActiveDoc(); }
bool hasFrontView() { return static_cast<bool>(frontView()); }

int frontPage() { return avPageViewGetPageNum(avDocGetPageView(frontView())); }
int frontPageCount() { return pdDocPageCount(avDocGetPDDoc(frontView())); }
double frontZoom() { return fixedToDouble(avPageViewGetZoom(avDocGetPageView(frontView()))); }

// What a zoom or page change made invalid is drawn at once, the drawing
// procedures' marks included, as the person sees it.
void drawFront() { avPageViewDrawNow(avDocGetPageView(frontView())); }

void zoomFront(double zoom) {
    driver::zoom(frontView(), ZoomType::Fixed,
                 fixedFromDouble(std::clamp(zoom, SmallestZoom, LargestZoom)));
    drawFront();
}

void showFrontPage(int pageNum) {
    driver::goToPage(frontView(), pageNum);
    drawFront();
}

// Runs the driver's call on a file; a failure on a file the person chose is
// told to them rather than raised.
template <typename Call>
void onChosenFile(const std::string& what, const std::string& path, Call call) {
    const bool person = choosers().lastFromPerson;
    try {
        call();
    } catch (const Error& e) {
        const FailureTeller teller = choosers().teller;
        if (!person || !teller)
            throw;
        teller("The file " + path + " could not be " + what + ".\n" + e.what());
    }
}

void openFile() {
    const auto path = viewerChooseFile(FileRequest{false, "Open"});
    if (path)
        onChosenFile("opened", *path, [&] { driver::open(*path); });
}

void saveAs() {
    const AVDoc view = frontView();
    const auto path = viewerChooseFile(FileRequest{true, "Save As"});
    if (path && avDocIsOpen(view))
        onChosenFile("saved", *path, [&] { driver::saveAs(view, *path); });
}

// The tool of the type named as the command.
AVTool toolNamed(const std::string& type) {
    const Atom atom = atomExisting(type);
    return atom ? avAppGetToolByType(atom) : AVTool{};
}

template <const char* Type>
void chooseTool() {
    const AVTool tool = toolNamed(Type);
    if (tool)
        driver::chooseTool(tool);
}

template <const char* Type>
bool toolEnabled() {
    const AVTool tool = toolNamed(Type);
    return tool && avToolIsEnabled(tool);
}

template <const char* Type>
bool toolActive() {
    const AVTool tool = avAppGetActiveTool();
    return tool && atomToString(avToolType(tool)) == Type;
}

constexpr char HandType[] = "Hand";
constexpr char TextType[] = "Text";
constexpr char SquareType[] = "Square";
constexpr char LineType[] = "Line";
constexpr char PolyLineType[] = "PolyLine";
constexpr char PolygonType[] = "Polygon";

template <const char* Type>
ViewerCommand toolCommand(const char* title, const char* iconName, const char* tip) {
    return ViewerCommand{Type, title, iconName, tip, &chooseTool<Type>, &toolEnabled<Type>, &toolActive<Type>};
}

const ViewerCommand openCommand{"Open", "&Open...", "document-open-symbolic", "Open a PDF file", &openFile,
                                [] { return true; }};
const ViewerCommand saveCommand{"Save", "&Save", "document-save-symbolic", "Save the document",
                                [] { driver::save(frontView()); }, &hasFrontView};
const ViewerCommand saveAsCommand{"SaveAs", "Save &As...", "document-save-as-symbolic",
                                  "Save the document as another file", &saveAs, &hasFrontView};
const ViewerCommand closeCommand{"Close", "&Close", "window-close-symbolic", "Close the document",
                                 [] { viewerCloseView(frontView()); }, &hasFrontView};
const ViewerCommand prevPageCommand{"PrevPage", "&Previous Page", "go-up-symbolic", "Previous page",
                                    [] { showFrontPage(frontPage() - 1); },
                                    [] { return hasFrontView() && frontPage() > 0; }};
const ViewerCommand nextPageCommand{"NextPage", "&Next Page", "go-down-symbolic", "Next page",
                                    [] { showFrontPage(frontPage() + 1); },
                                    [] { return hasFrontView() && frontPage() + 1 < frontPageCount(); }};
const ViewerCommand zoomInCommand{"ZoomIn", "Zoom &In", "zoom-in-symbolic", "Zoom in",
                                  [] { zoomFront(frontZoom() * ZoomStep); },
                                  [] { return hasFrontView() && frontZoom() < LargestZoom; }};
const ViewerCommand zoomOutCommand{"ZoomOut", "Zoom &Out", "zoom-out-symbolic", "Zoom out",
                                   [] { zoomFront(frontZoom() / ZoomStep); },
                                   [] { return hasFrontView() && frontZoom() > SmallestZoom; }};
const ViewerCommand separatorCommand{};

// The menubar's items the viewer runs itself, and the View items it adds.
const std::vector<const ViewerCommand*>& fileItems() {
    static const std::vector<const ViewerCommand*> items{&openCommand, &saveCommand, &saveAsCommand, &closeCommand};
    return items;
}

const std::vector<const ViewerCommand*>& viewItems() {
    static const std::vector<const ViewerCommand*> items{&prevPageCommand, &nextPageCommand, &zoomInCommand,
                                                         &zoomOutCommand};
    return items;
}

// The menu items' procedures: the client data is the command.
const ViewerCommand& commandOf(void* clientData) { return *static_cast<const ViewerCommand*>(clientData); }
void runItem(void* clientData) { commandOf(clientData).execute(); }
bool itemEnabled(void* clientData) { return commandOf(clientData).enabled(); }

// Whether closing the view would drop unsaved changes: its document has
// them and no other open view shows it.
bool closingLosesChanges(AVDoc view) {
    const PDDoc doc = avDocGetPDDoc(view);
    if (!(pdDocFlags(doc) & DocNeedsSave))
        return false;
    for (const AVDoc other : avAppGetDocs())
        if (other != view && avDocGetPDDoc(other) == doc)
            return false;
    return true;
}

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Asks the program's asker, else the default one; nullopt without either.
std::optional<CloseAnswer> askAboutChanges(const CloseQuestion& question) {
    // Copied: an asker may run a loop in which another is installed.
    const CloseAsker program = choosers().programAsker;
    return program ? program(question) : viewerAskDefaultCloseAsker(question);
}

// Saves the view's document to its own file, as File > Save does; false,
// after the failure teller told the person why, when that failed.
bool saveBeforeClosing(AVDoc view, const std::string& name) {
    try {
        driver::save(view);
        return true;
    } catch (const Error& e) {
        const FailureTeller teller = choosers().teller;
        if (!teller)
            throw;
        activityReport("save failed " + activityText(name));
        teller("The file " + name + " could not be saved, so it stays open.\n" + e.what());
        return false;
    }
}

void attach(AVMenuItem item, const ViewerCommand& command) {
    void* data = const_cast<ViewerCommand*>(&command);
    avMenuItemSetExecuteProc(item, &runItem, data);
    avMenuItemSetComputeEnabledProc(item, &itemEnabled, data);
}

} // namespace

void viewerSetFileChooser(FileChooser chooser) { choosers().program = std::move(chooser); }

void viewerSetDefaultFileChooser(FileChooser chooser) { choosers().fallback = std::move(chooser); }

std::optional<std::string> viewerChooseFile(const FileRequest& request) {
    choosers().lastFromPerson = false;
    // Copied: a chooser may run a loop in which another is installed.
    const FileChooser chooser = choosers().program;
    return chooser ? chooser(request) : viewerAskDefaultFileChooser(request);
}

std::optional<std::string> viewerAskDefaultFileChooser(const FileRequest& request) {
    const FileChooser chooser = choosers().fallback;
    std::optional<std::string> path = chooser ? chooser(request) : std::nullopt;
    choosers().lastFromPerson = path.has_value();
    return path;
}

void viewerSetDefaultFailureTeller(FailureTeller teller) { choosers().teller = std::move(teller); }

void viewerSetCloseAsker(CloseAsker asker) { choosers().programAsker = std::move(asker); }

void viewerSetDefaultCloseAsker(CloseAsker asker) { choosers().fallbackAsker = std::move(asker); }

std::optional<CloseAnswer> viewerAskDefaultCloseAsker(const CloseQuestion& question) {
    const CloseAsker asker = choosers().fallbackAsker;
    return asker ? asker(question) : std::nullopt;
}

std::string closeQuestionText(const std::string& fileName) {
    return "Do you want to save the changes to " + fileName + " before closing?";
}

const char* closeAnswerName(CloseAnswer answer) {
    switch (answer) {
    case CloseAnswer::Save: return "Save";
    case CloseAnswer::DontSave: return "Don't Save";
    case CloseAnswer::Cancel: break;
    }
    return "Cancel";
}

bool viewerCloseView(AVDoc view) {
    if (!view)
        raiseError(errors::BadParameter, "(document view)");
    if (closingLosesChanges(view)) {
        const std::string name = fileNameOf(docImpl(avDocGetPDDoc(view)).path);
        const std::optional<CloseAnswer> answer = askAboutChanges(CloseQuestion{view, name, closeQuestionText(name)});
        if (answer)
            activityReport("save question " + activityText(name) + " answered " + closeAnswerName(*answer));
        // The asker's loop may have closed the view meanwhile.
        if (!avDocIsOpen(view))
            return true;
        if (answer == CloseAnswer::Cancel || (answer == CloseAnswer::Save && !saveBeforeClosing(view, name)))
            return false;
    }
    driver::close(view);
    return true;
}

bool viewerCloseUnsavedViews() {
    for (const AVDoc view : avAppGetDocs()) {
        if (avDocIsOpen(view) && closingLosesChanges(view) && !viewerCloseView(view))
            return false;
    }
    return true;
}

const std::vector<ViewerCommand>& viewerToolBarCommands() {
    static const std::vector<ViewerCommand> commands{
        openCommand,
        saveCommand,
        separatorCommand,
        prevPageCommand,
        nextPageCommand,
        zoomOutCommand,
        zoomInCommand,
        separatorCommand,
        toolCommand<HandType>("Hand", "input-mouse-symbolic", "Hand: scroll and pick"),
        toolCommand<TextType>("Note", "insert-text-symbolic", "Put a note"),
        toolCommand<SquareType>("Rectangle", "draw-rectangle", "Draw a rectangle"),
        toolCommand<LineType>("Line", "draw-line", "Draw a line"),
        toolCommand<PolyLineType>("Polyline", "draw-polyline", "Draw a polyline (a double click ends it)"),
        toolCommand<PolygonType>("Polygon", "draw-polygon", "Draw a polygon (a double click ends it)"),
    };
    return commands;
}

const ViewerCommand* viewerCommand(const std::string& name) {
    if (name.empty())
        return nullptr;
    for (const auto* list : {&fileItems(), &viewItems()}) {
        for (const ViewerCommand* command : *list)
            if (command->name == name)
                return command;
    }
    for (const ViewerCommand& command : viewerToolBarCommands())
        if (command.name == name)
            return &command;
    return nullptr;
}

void detail::attachViewerCommands() {
    const AVMenubar bar = avAppGetMenubar();
    for (const ViewerCommand* command : fileItems()) {
        const AVMenuItem item = avMenubarAcquireMenuItemByName(bar, command->name);
        if (item)
            attach(item, *command);
        avMenuItemRelease(item);
    }
    const AVMenu view = avMenubarAcquireMenuByName(bar, "View");
    if (!view)
        return;
    for (const ViewerCommand* command : viewItems()) {
        const AVMenuItem item = avMenuItemNew(command->title, command->name, AVMenu{}, false, AVIcon{});
        attach(item, *command);
        avMenuAddMenuItem(view, item, avMenuGetNumMenuItems(view));
        avMenuItemRelease(item);
    }
    avMenuRelease(view);
}

} // namespace host
