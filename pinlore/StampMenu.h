#pragma once
// The stamp button's drop-down menu: one submenu per stamp library (a PDF
// of the stamp folder "GeoStamps" below the common data folder) with one
// item per stamp, the "Recent" submenu at the top, and the commands "Load
// Additional Stamps" (adds the libraries of the sub-folders) and "Load All
// Stamp Icons" (gives every item its icon). Choosing a stamp selects it
// for the stamp tool and makes that tool active with pinlore's hooks in geo
// (a measurement in progress ends).
//
// Loading fills pinlore's stamp catalogue (pinlore/StampCatalogue.h) in the
// order the items are made; the items carry catalogue indices.
//
// Failure: a library that cannot be opened, or a host error while it is
// read, leaves its submenu empty and loading goes on; a stamp key without
// "=" or without a title is skipped. Ownership: the menus and items belong
// to the host once placed; the stamp menu's extra reference is kept in
// markupUi(). Thread: the host's user-interface thread only.

#include "host/AVMenu.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vantorel::acrokit {
struct StampCatalogEntry;
}

namespace vantorel::pinlore {

inline constexpr const char* kLoadAdditionalStampsName = "PXRW:LoadAddStamps";
inline constexpr const char* kLoadStampIconsName = "PXRW:LoadStampIcons";

// Process-wide, never reset.
struct StampMenuFlags {
    bool withSubfolders = false;        // set by "Load Additional Stamps"
    bool allIcons = false;              // set by "Load All Stamp Icons"
    bool preparedIconsPresent = false;  // the last folder scanned holds a ".bmp"
};
StampMenuFlags& stampMenuFlags();

// The stamp menu of the stamp button named buttonName, filled: the
// libraries, "Load Additional Stamps" when the stamp folder has
// sub-folders, and "Recent" with its separator when a stamp was loaded.
// The caller keeps the returned reference (released at unload).
host::AVMenu createStampMenu(const std::string& buttonName);
// The stamp folder's libraries, with the sub-folders' when that flag is
// set, then "Load All Stamp Icons" when prepared icons exist and not all
// icons are loaded yet.
void fillStampMenu(host::AVMenu menu);
// One item per library PDF of the folder; sets the prepared-icons flag.
void loadStampFolder(host::AVMenu menu, const std::string& folder);
// Per sub-folder, depth-first: a submenu with its libraries and its own
// sub-folders, appended to the menu.
void loadStampSubfolders(const std::string& folder, host::AVMenu menu);

struct StampLibrary {
    host::AVMenu submenu;  // null when the host refused to make it
    std::string title;     // the document's "Title", raw bytes
};
// The library's submenu "PDFS:" + fileName with one item per stamp.
StampLibrary loadStampLibrary(const std::string& path, const std::string& fileName);
// Appends the stamps (already split and in page order) to the catalogue
// and adds their items to the submenu in byte-wise title order.
void addStampItems(const std::vector<acrokit::StampCatalogEntry>& stamps, host::AVMenu submenu);

// An item's execute procedure; client data: the catalogue index.
void selectStamp(void* index);
void* stampIndexData(std::int32_t index);
// The two commands rebuilding the whole menu.
void loadAdditionalStamps(void* = nullptr);
void loadAllStampIcons(void* = nullptr);

// The host's document progress monitor while a command loads libraries,
// and the count of stamps loaded so far.
class StampLibraryLoadProgress {
public:
    // Begins the operation with the duration, turns the wait cursor on and
    // locks the viewer; ends all three when it goes.
    explicit StampLibraryLoadProgress(std::int32_t duration);
    ~StampLibraryLoadProgress();
    StampLibraryLoadProgress(const StampLibraryLoadProgress&) = delete;
    StampLibraryLoadProgress& operator=(const StampLibraryLoadProgress&) = delete;

    // The running monitor; null when none runs.
    static StampLibraryLoadProgress* running();
    void showLibrary(const std::string& title);
    void countStamp() { ++stamps_; }

private:
    std::int32_t stamps_ = 0;
};

} // namespace vantorel::pinlore
