/*
 * Builds the stamp menu from library PDFs on disk and makes a chosen item the selected stamp.
 * fillStampMenu scans the folder, loadStampLibrary reads one PDF's title and page names, and
 * addStampItems appends the stamps to the catalogue and gives each item the index its stamp got.
 * Those indices hold only while the catalogue keeps its order, so both load commands clear it, set
 * a flag and rebuild the whole menu. They also put a progress object on their stack, which the
 * loading code finds through a process-wide pointer; without one, loading reports nothing.
 */
#include "pinlore/StampMenu.h"

#include "host/AVApp.h"
#include "host/AVTools.h"
#include "host/Cos.h"
#include "host/Error.h"
#include "host/PDDoc.h"
#include "libacro/HostCallGuard.h"
#include "pdfgeo/RoPdf.h"
#include "pdfgeo/StampCatalog.h"
#include "pinlore/MarkupMenus.h"
#include "pinlore/MarkupTool.h"
#include "pinlore/MarkupToolText.h"
#include "pinlore/PlotwiseCalls.h"
#include "pinlore/RecentStamps.h"
#include "pinlore/StampCatalogue.h"
#include "pinlore/StampIcons.h"
#include "toolkit/StringVec.h"
#include "toolkit/files/DirectoryListing.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <utility>

namespace vantorel::pinlore {

namespace {

using libacro::guarded;

constexpr std::size_t kLibraryTitleBuffer = 250;
constexpr std::size_t kStampTitleBuffer = 1024;
constexpr std::size_t kMaxDocumentTitleBytes = 1023;
constexpr std::int32_t kAdditionalStampsDuration = 4500;

// Adds the slash only where it is missing, so "a/b" and "a/b/" both give "a/b/" and a file name
// can be appended directly.
std::string stampFolderWithSlash(const std::string& folder) {
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

// geo's translation through a buffer of the given size; the text itself
// when geo does not answer.
std::string translatedThroughBuffer(const std::string& text, std::size_t bufferBytes) {
    // Zero-filled, so a call that writes nothing leaves an empty string and the original text is
    // returned below.
    std::vector<char> buffer(bufferBytes, '\0');
    try {
        geo::call<32>(text.c_str(), buffer.data(), static_cast<std::int32_t>(buffer.size()));
    } catch (const std::logic_error&) {
        return text;
    }
    // Guarantees a terminator even when geo fills the buffer: with 250 bytes, at most 249 reach
    // the title.
    buffer.back() = '\0';
    return buffer[0] ? std::string(buffer.data()) : text;
}

void appendStampMenuItem(host::AVMenu menu, host::AVMenuItem item) {
    // The current item count is the position after the last item. The reference from creating the
    // item is given up only after the menu has taken it, so callers must not use the item
    // afterwards.
    host::avMenuAddMenuItem(menu, item, host::avMenuGetNumMenuItems(menu));
    host::avMenuItemRelease(item);
}

void appendStampSeparator(host::AVMenu menu, const char* name) {
    appendStampMenuItem(menu, host::avMenuItemNew("-", name, host::AVMenu(), false, host::AVIcon()));
}

void appendStampCommand(host::AVMenu menu, const char* title, const char* name, host::AVExecuteProc execute) {
    const host::AVMenuItem item = host::avMenuItemNew(markupTranslatedUtf8(title), name, host::AVMenu(), false, host::AVIcon());
    host::avMenuItemSetExecuteProc(item, execute, nullptr);
    host::avMenuItemSetComputeEnabledProc(item, guarded<&markupsAllowed>.get(), nullptr);
    appendStampMenuItem(menu, item);
}

bool hasStampSubfolders(const std::string& folder) {
    toolkit::StringVec files, folders;
    toolkit::listDirectory(files, folders, stampFolderWithSlash(folder));
    return folders.count() > 0;
}

// An information dictionary or "Title" that is absent or of another type gives an empty title, not
// an error.
std::string libraryTitle(host::PDDoc doc) {
    const host::CosObj info = host::pdDocInfoDict(doc);
    if (host::cosType(info) != host::CosType::Dict)
        return std::string();
    const host::CosObj title = host::cosDictGet(info, "Title");
    if (host::cosType(title) != host::CosType::String)
        return std::string();
    std::string bytes = host::cosStringValue(title);
    // find answers npos when there is no zero byte, so the minimum then falls to the other two
    // limits. "Roads" followed by a zero byte and more text is cut to 5 bytes; 2000 bytes without
    // a zero are cut to 1023.
    bytes.resize(std::min({bytes.find('\0'), bytes.size(), kMaxDocumentTitleBytes}));
    return bytes;
}

// Follows Root, "Names", "Pages" and checks the type at each step, because a PDF may lack any of
// them. The default object returned then fails the caller's own Dict test.
host::CosObj libraryPagesTree(host::PDDoc doc) {
    const host::CosObj root = host::cosDocRoot(host::pdDocCosDoc(doc));
    if (host::cosType(root) != host::CosType::Dict)
        return host::CosObj{};
    const host::CosObj names = host::cosDictGet(root, "Names");
    if (host::cosType(names) != host::CosType::Dict)
        return host::CosObj{};
    const host::CosObj pages = host::cosDictGet(names, "Pages");
    return host::cosType(pages) == host::CosType::Dict ? pages : host::CosObj{};
}

// Library items are named with a counter that runs for the whole process,
// so that names stay unique across rebuilds.
std::string nextLibraryItemName() {
    static unsigned counter = 0;
    return "PXRW:StampDirName" + std::to_string(counter++);
}

// The sub-folders walked by one loadStampSubfolders, by device and inode: a
// symbolic link back to a folder above would otherwise recurse without end.
using WalkedStampFolders = std::set<std::pair<dev_t, ino_t>>;

// stat follows symbolic links, so a link and its target give the same pair and the second
// insertion answers false. A folder that cannot be examined also answers false and is skipped.
bool firstSubfolderVisit(const std::string& folder, WalkedStampFolders& walked) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return false;
    return walked.emplace(info.st_dev, info.st_ino).second;
}

void walkStampMenuSubfolders(const std::string& folder, host::AVMenu menu, WalkedStampFolders& walked) {
    const std::string dir = stampFolderWithSlash(folder);
    toolkit::StringVec files, folders;
    toolkit::listDirectory(files, folders, dir);
    for (std::uint32_t i = 0; i < folders.count(); ++i) {
        std::string name = folders[i].toStdString();
        // A listed name may end in a slash, which would otherwise show in the submenu's title and
        // name.
        if (!name.empty() && name.back() == '/')
            name.pop_back();
        const std::string subfolder = dir + name;
        if (!firstSubfolderVisit(subfolder, walked))
            continue;
        const std::string menuName = "PXRW:PinloreToolbar:" + name;
        const host::AVMenu submenu = host::avMenuNew(name, menuName);
        // The folder's own libraries go in first, then its sub-folders through the recursive call,
        // so libraries stand above nested folders in each submenu.
        loadStampFolder(submenu, subfolder);
        appendStampMenuItem(menu, host::avMenuItemNew(name, menuName, submenu, false, host::AVIcon()));
        walkStampMenuSubfolders(subfolder, submenu, walked);
    }
}

// Answers a reference to the pointer itself, so that the progress object's constructor and
// destructor can assign it.
StampLibraryLoadProgress*& runningProgress() {
    static StampLibraryLoadProgress* progress = nullptr;
    return progress;
}

// Empties the stamp menu and fills it again with the recent submenu on top.
void rebuildStampMenu() {
    const host::AVMenu menu = markupUi().stampMenu;
    if (!menu)
        return;
    // Runs from the last item to the first, since a removal shifts the items behind it: going
    // upwards would skip every second one. The release matches the reference acquired by index.
    for (int index = host::avMenuGetNumMenuItems(menu) - 1; index >= 0; --index) {
        const host::AVMenuItem item = host::avMenuAcquireMenuItemByIndex(menu, index);
        host::avMenuItemRemove(item);
        host::avMenuItemRelease(item);
    }
    fillStampMenu(menu);
    insertRecentStampMenu(menu);
}

} // namespace

StampMenuFlags& stampMenuFlags() {
    static StampMenuFlags flags;
    return flags;
}

host::AVMenu createStampMenu(const std::string& buttonName) {
    const host::TextObj title = markupTranslatedText("Stamps");
    // The menu is made from the text object, which stays this function's to destroy afterwards.
    const host::AVMenu menu = host::avMenuNewWithText(title, buttonName + "Stamps");
    host::textDestroy(title);
    fillStampMenu(menu);
    if (hasStampSubfolders(acrokit::stampFolder().toStdString())) {
        appendStampSeparator(menu, "PXRW:sep");
        appendStampCommand(menu, "Load Additional Stamps", kLoadAdditionalStampsName,
                      guarded<&loadAdditionalStamps>.get());
    }
    if (!stampCatalogue().empty())
        insertRecentStampMenu(menu);
    return menu;
}

void fillStampMenu(host::AVMenu menu) {
    const std::string folder = acrokit::stampFolder().toStdString();
    // Must come before the tests below: loading fills the catalogue and sets preparedIconsPresent,
    // and flags is a reference, so the tests see the new values.
    loadStampFolder(menu, folder);
    StampMenuFlags& flags = stampMenuFlags();
    if (flags.withSubfolders)
        loadStampSubfolders(folder, menu);
    if (!flags.allIcons && !stampCatalogue().empty() && flags.preparedIconsPresent) {
        appendStampSeparator(menu, "PXRW:sep");
        appendStampCommand(menu, "Load All Stamp Icons", kLoadStampIconsName, guarded<&loadAllStampIcons>.get());
    }
}

void loadStampFolder(host::AVMenu menu, const std::string& folder) {
    const std::string dir = stampFolderWithSlash(folder);
    toolkit::StringVec bitmaps, libraries;
    toolkit::listFiles("bmp", bitmaps, dir);
    // Set before any library of the folder loads, because addStampItems hands the flag to
    // stampIcon for each item.
    stampMenuFlags().preparedIconsPresent = bitmaps.count() > 0;
    toolkit::listFiles("pdf", libraries, dir);
    for (std::uint32_t i = 0; i < libraries.count(); ++i) {
        const std::string fileName = libraries[i].toStdString();
        const StampLibrary library = loadStampLibrary(dir + fileName, fileName);
        // Moves the selection to the last stamp loaded so far: 12 entries give index 11, and an
        // empty catalogue gives -1, which names no stamp.
        setSelectedStampIndex(static_cast<std::int32_t>(stampCatalogue().size()) - 1);
        const std::string title = translatedThroughBuffer(library.title, kLibraryTitleBuffer);
        const host::AVMenuItem item =
            host::avMenuItemNew(title, nextLibraryItemName(), library.submenu, false, host::AVIcon());
        host::avMenuItemSetComputeEnabledProc(item, guarded<&markupsAllowed>.get(), nullptr);
        appendStampMenuItem(menu, item);
    }
}

void loadStampSubfolders(const std::string& folder, host::AVMenu menu) {
    WalkedStampFolders walked;
    // The starting folder is recorded first, so a link below it that leads back to it is not
    // walked again. Its own libraries are not loaded here; fillStampMenu has done that already.
    firstSubfolderVisit(folder, walked);
    walkStampMenuSubfolders(folder, menu, walked);
}

// A PDF that does not open gives a null submenu and an empty title. The title and submenu are set
// before the page names are read, so a host error during that reading still returns both.
StampLibrary loadStampLibrary(const std::string& path, const std::string& fileName) {
    StampLibrary library;
    pdflkit::RoPdf pdf{toolkit::String(path)};
    const host::PDDoc doc = pdf.document();
    if (!doc)
        return library;
    try {
        library.title = libraryTitle(doc);
        const host::TextObj title = markupTranslatedText("StampList");
        library.submenu = host::avMenuNewWithText(title, "PDFS:" + fileName);
        host::textDestroy(title);
        if (StampLibraryLoadProgress* progress = StampLibraryLoadProgress::running())
            progress->showLibrary(library.title);
        const host::CosObj tree = libraryPagesTree(doc);
        if (host::cosType(tree) != host::CosType::Dict)
            return library;
        std::vector<acrokit::StampNameRecord> records;
        acrokit::collectStampNames(tree, records);
        // Carries what all stamps of this library share, its title and path; addStampEntries
        // combines it with the records.
        acrokit::StampCatalogEntry entryTemplate;
        entryTemplate.title = library.title;
        entryTemplate.path = toolkit::String(path);
        acrokit::StampCatalog stamps;
        acrokit::addStampEntries(entryTemplate, records, stamps);
        addStampItems(stamps, library.submenu);
    } catch (const host::Error&) {
        // The library ends here; what was added so far stays.
    }
    return library;
}

void addStampItems(const std::vector<acrokit::StampCatalogEntry>& stamps, host::AVMenu submenu) {
    std::vector<std::pair<std::string, host::AVMenuItem>> items;
    const StampMenuFlags& flags = stampMenuFlags();
    for (const acrokit::StampCatalogEntry& stamp : stamps) {
        // Skipped before the catalogue grows, so a stamp without a label takes no index.
        if (stamp.label.isEmpty())
            continue;
        stampCatalogue().push_back(stamp);
        // Taken right after the append: with 40 entries before, the new stamp gets index 40. The
        // item keeps this number wherever sorting puts it.
        const auto index = static_cast<std::int32_t>(stampCatalogue().size() - 1);
        if (StampLibraryLoadProgress* progress = StampLibraryLoadProgress::running())
            progress->countStamp();
        const std::string label = stamp.label.toStdString();
        const host::AVMenuItem item =
            host::avMenuItemNew(translatedThroughBuffer(label, kStampTitleBuffer),
                                "PDFS:Stamp:" + stamp.name.toStdString(), host::AVMenu(), false,
                                stampIcon(stamp, flags.allIcons, flags.preparedIconsPresent));
        host::avMenuItemSetExecuteProc(item, guarded<&selectStamp>.get(), stampIndexData(index));
        host::avMenuItemSetComputeEnabledProc(item, guarded<&markupsAllowed>.get(), nullptr);
        items.emplace_back(label, item);
    }
    // Sorts the menu items only; the catalogue stays in loading order. Labels are compared by byte
    // and before translation, so "Z" comes before "a", and equal labels keep their page order.
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t position = 0; position < items.size(); ++position) {
        // Positions count from 0, which relies on the submenu being empty on entry, as the one
        // made by loadStampLibrary is.
        host::avMenuAddMenuItem(submenu, items[position].second, static_cast<int>(position));
        host::avMenuItemRelease(items[position].second);
    }
}

// The index travels in the pointer value itself, so nothing is allocated or freed. selectStamp
// reverses the same casts, and the pointer must not be dereferenced.
void* stampIndexData(std::int32_t index) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(index)); }

void selectStamp(void* data) {
    const auto index = static_cast<std::int32_t>(reinterpret_cast<std::intptr_t>(data));
    // Checks the index against the catalogue as it is now, before any tool or selection changes.
    if (!frontCachedGeoDoc() || !stampCatalogueEntry(index))
        return;
    const std::string refusal = markupRefusalText();
    if (!refusal.empty()) {
        geo::call<35>(refusal.c_str());
        return;
    }
    try {
        const host::AVTool tool = host::avAppGetToolByType(host::atomFromString(kStampKind));
        if (tool) {
            host::avAppSetActiveTool(tool, true);
            // As the stamp button does: geo's current hooks (a measurement)
            // give way, so the next click places the stamp.
            installMarkupHooks(tool, kStampKind);
        }
        // Reached only if the host accepted the tool change; a host error above leaves the earlier
        // selection in place. A tool the host does not know still lets the selection change.
        setSelectedStampIndex(index);
    } catch (const host::Error&) {
    }
}

void loadAdditionalStamps(void*) {
    if (!frontCachedGeoDoc())
        return;
    StampLibraryLoadProgress progress(kAdditionalStampsDuration);
    // addStampItems only appends, so entries left here would stay in front of the reloaded ones
    // and each old stamp would appear twice in the catalogue.
    stampCatalogue().clear();
    // The flag stays set, so a later icon load brings the sub-folders back too.
    stampMenuFlags().withSubfolders = true;
    rebuildStampMenu();
}

void loadAllStampIcons(void*) {
    // The duration is the number of stamps loaded now, so it must be read before the catalogue is
    // cleared; afterwards it would be 0.
    StampLibraryLoadProgress progress(static_cast<std::int32_t>(stampCatalogue().size()));
    stampCatalogue().clear();
    stampMenuFlags().allIcons = true;
    rebuildStampMenu();
}

StampLibraryLoadProgress::StampLibraryLoadProgress(std::int32_t duration) {
    host::avProgressSetDuration(duration);
    host::avProgressBegin();
    host::avSysSetWaitCursor(true, 0);
    host::avWinLockViewer(true);
    // Supports one monitor at a time: a second would replace this pointer, and its destructor sets
    // null instead of restoring the first.
    runningProgress() = this;
}

StampLibraryLoadProgress::~StampLibraryLoadProgress() {
    runningProgress() = nullptr;
    host::avProgressEnd();
    host::avSysSetWaitCursor(false, 0);
    host::avWinLockViewer(false);
}

StampLibraryLoadProgress* StampLibraryLoadProgress::running() { return runningProgress(); }

void StampLibraryLoadProgress::showLibrary(const std::string& title) {
    host::avProgressSetText(markupTranslatedUtf8("Creating GeoStamp menu: ") + title);
    // Shows the stamps counted before this library, so the bar moves once per library: with
    // libraries of 10 and 5 stamps it is set to 0, then 10.
    host::avProgressSetValue(stamps_);
}

} // namespace vantorel::pinlore
