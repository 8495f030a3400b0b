#pragma once
// The markup export command: writes the markups shown on the front page
// into an exchange file (KML, shapefiles with their ".shm" manifest, or a
// ".twz" collaboration package with an optional KML copy, the map PDF and
// library forms). Made on the caller's stack for one page, run once with
// runExport and destroyed.
//
// With an empty target the user chooses the file (FileChooser; the format
// is the one its extension names, else the chosen filter's), then the
// annotation types, map frame, filter and format options in the
// annotation-selection dialog; when the user leaves both "Pinlores" and
// "All Annotations" unticked nothing is written and a box says why. With a
// target (the re-save of a package document, "Save as collaboration file")
// nothing is asked: the format follows the extension (any other one writes
// KML), and a package document's registry entry decides WGS 84 and what the
// package carries.
//
// Preferences written: KVX_LAST_EXPORT (0 KML, 1 shapefiles, 2 package),
// TWX_EXP_OPTS (bit 0 KML copy, bit 1 map PDF; -1 both) and host_encoding;
// in memory, saved with the preferences.
//
// Markups of the chosen types that the file does not hold (hidden by the
// filter, unreadable) are named in an information box after a successful
// write, and logged as a warning with their ids.
//
// Failures are reported to the user, never thrown: a conversion that
// cannot be set up ("Problem Exporting"), forms that cannot be copied (an
// information box, the export goes on), a failed write ("Export
// Annotations" with the reason). Boxes go through the platform's dialog
// seam. Without a cached front geo document the command does nothing.
//
// Ownership: the command owns its selection dialog and filter; the front
// document's window stays disabled while the command lives.
// Thread: the host's user-interface thread only, with wx running.

#include "host/PDDoc.h"
#include "markuptools/exchange/ExportOptionsDialogs.h"
#include "markuptools/exchange/SelectAnnotationsInterface.h"
#include "toolkit/String.h"
#include "toolkit/StringVec.h"

#include <memory>
#include <string>
#include <vector>

class SelectAnnotationsDlg;
class wxWindow;

namespace vantorel::twx {
class TwxStore;
}

namespace vantorel::markuptools {

// The format table: index, exporter key, chooser description.
struct ExportFormat {
    const char* key;
    const char* description;
};
inline constexpr int kExportFormatCount = 3;
extern const ExportFormat kExportFormats[kExportFormatCount];

// The format index of a given target: its extension in lower case, "kml"
// 0, "shm" 1, "twz" 2; -1 for any other.
int exportFormatOfTarget(const toolkit::String& target);

// A markup that a page gathering left out: how the user knows it (its
// name, else "unnamed" and its annotation's subtype), its id text, and
// whether the filter hid it (else it could not be read from the page: a
// 3-D markup, a shape that does not convert).
struct LeftOutMarkup {
    std::string label;
    std::string id;
    bool hiddenByFilter = false;
};

// Gathers the page's markup annotations (every annotation but pop-ups with
// all set; each one that gains a "PXRW:Info" record then) that filter (may
// be null) shows into target's collection named name (the document
// manager's identifier when empty), reading each annotation through its
// "MF" map frame (else the page's map frame at index, -1 the preferred
// one). A markup comes from the document's store by the annotation's "TWX"
// id, else it is new with a fresh id. A stamp of the stamp library brings
// its picture into target, and its markup's icon style names it. Nothing
// without the document's store. The annotations of the chosen types that
// were not gathered are added to leftOut when it is given.
void collectPageMarkups(host::PDPage page, twx::TwxStore& target,
                        const orvanta::PinloreFiltering::PinloreFilter* filter, bool all, int index,
                        const toolkit::String& name, std::vector<LeftOutMarkup>* leftOut = nullptr);

// What the user is told about the markups an export left out: how many,
// and by reason their labels (at most ten a reason, then how many more),
// with what brings the hidden ones back. Empty for an empty list.
std::string leftOutText(const std::vector<LeftOutMarkup>& leftOut);

// The information text for library forms that could not be copied into a
// package: the translated sentence and the form names.
toolkit::String formsNotCopiedText(const toolkit::StringVec& names);

// The selection dialog's options procedures, given its native handle (the
// wx toplevel of that handle parents their dialogs; none for a foreign
// handle). showShapefileOptions ignores
// its context; showPackageOptions takes a PackageFormLists (nothing for
// null) and writes TWX_EXP_OPTS and the chosen forms on OK.
void showShapefileOptions(void* nativeParent, void* context);
void showPackageOptions(void* nativeParent, void* lists);

class ExportAnnotations : public SelectAnnotationsInterface {
public:
    explicit ExportAnnotations(host::PDPage page);
    ~ExportAnnotations() override;
    ExportAnnotations(const ExportAnnotations&) = delete;
    ExportAnnotations& operator=(const ExportAnnotations&) = delete;

    // Writes the file; an empty target asks the user. Reports failures itself.
    void runExport(const toolkit::String& target);

    void setTypes(bool markups, bool second, bool allAnnotations) override;
    void setMapframe(int index) override { mapframe_ = index; }
    int mapframe() const override { return mapframe_; }
    void getTypes(bool& markups, bool& second, bool& allAnnotations) const override;
    orvanta::PinloreFiltering::PinloreFilter& filter() override { return *filter_; }

    SelectAnnotationsDlg* selectionDialog() const { return dialog_; }
    // The forms offered for a package and the ones chosen.
    const PackageFormLists& formLists() const { return forms_; }

private:
    // Steps of runExport; each false ends the command.
    bool chooseTarget(toolkit::String& target, int& format);
    void offerLibraryForms();

    host::PDPage page_;
    int mapframe_ = 0;
    SelectAnnotationsDlg* dialog_ = nullptr;
    wxWindow* window_ = nullptr;
    bool markups_ = true;
    bool second_ = true;
    bool allAnnotations_ = false;
    std::unique_ptr<orvanta::PinloreFiltering::PinloreFilter> filter_;
    PackageFormLists forms_;
};

} // namespace vantorel::markuptools
