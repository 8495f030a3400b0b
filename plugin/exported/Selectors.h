#pragma once
// The entries of the plug-in's exported function table
// ("PXRW:PLOTWISE:HFT", ExportedTable.h), one procedure per selector. Other
// plug-ins (the markup placement plug-in, a script bridge) call them with
// exactly these types; a first argument named clientId is never looked at.
//
// Points: a page point is two 16.16 fixed values; geographic coordinates
// are WGS 84 longitude, latitude and elevation in degrees and metres, a
// missing elevation being HUGE_VAL. Texts are UTF-8; a text passed by value
// is a std::string (both modules are built by one compiler with the same
// flags, so they share its layout).
//
// Failure: the conversion entries answer false (or -1 for the index
// entries) for a null page or view, a page without map frames, no map frame
// under the point, an index out of range, a page number past the end, or a
// coordinate system that cannot be related to WGS 84. An entry that takes a
// document view answers its failure value for a null view. Work that
// belongs to the tool libraries goes through the service slots
// (plugin/ShellServices.h); an empty slot does nothing. The table hands out
// each entry guarded (libacro/HostCallGuard.h): whatever an entry's
// work throws is logged and stays in this module, and the caller gets the
// entry's failure value (false, -1 for the index entries, 0, null, the empty
// text); an entry without a result just returns.
//
// Thread: the host's user-interface thread only; nothing is locked.

#include "host/AVTypes.h"
#include "host/Fixed.h"
#include "host/PDDoc.h"
#include "host/Text.h"
#include "plugin/notification/ToolHooks.h"
#include "toolkit/String.h"

#include <cstdint>
#include <string>

class wxString;

namespace vantorel::libacro {
class AVDocManager;
}

namespace vantorel::plugin {

// Where the "not installed" message of selector 39 sends the user.
inline constexpr const char* kCollaborationManagerDownloadUrl = "https://www.vantorel.com/downloads";

// 3: whether the front document's current page has a map frame.
bool PlotwiseActivePageIsGeoRegistered(std::int32_t clientId, host::PDPage page);
// 4: the position, in the page's order, of the first map frame whose
// outline contains the point; -1 for none.
std::int32_t PlotwiseMapframeAtPoint(std::int32_t clientId, host::PDPage page, host::FixedPoint point);
// 5: the point through the map frame under it into WGS 84, after showing
// "Converting point" in a box.
bool PlotwisePagePointToGeo(std::int32_t clientId, double* geo, host::PDPage page, host::FixedPoint point);
// 6: as 5 through the map frame at the index, without a box.
bool PlotwisePagePointToGeoInMapframe(std::int32_t clientId, double* geo, host::PDPage page, std::int32_t index,
                                      host::FixedPoint point);
// 7 and 8: 4 and 6 on a page of the view's document.
std::int32_t PlotwiseMapframeAtPointOnPage(std::int32_t clientId, host::AVDoc view, std::int32_t pageNum,
                                           host::FixedPoint point);
bool PlotwisePagePointToGeoOnPage(std::int32_t clientId, double* geo, host::AVDoc view, std::int32_t pageNum,
                                  std::int32_t index, host::FixedPoint point);
// 9: WGS 84 longitude and latitude to a page point of the map frame.
bool PlotwiseGeoToPagePoint(std::int32_t clientId, host::FixedPoint* point, host::AVDoc view, std::int32_t pageNum,
                            std::int32_t index, double longitude, double latitude);
// 10: the geo tool's locked point of the view's document: its view (in/out),
// page number, map frame under it and the point as two doubles.
bool PlotwiseGetGeoToolPoint(std::int32_t clientId, host::AVDoc* view, std::int32_t* pageNum, std::int32_t* index,
                             double* point);
// 11: locks the geo tool on the point of the page view; true.
bool PlotwiseSetGeoToolPoint(std::int32_t clientId, host::AVPageView pageView, host::Fixed x, host::Fixed y);
// 12: releases the geo tool's point of the front document.
bool PlotwiseClearGeoToolPoint(std::int32_t clientId);
// 13: -1 without map frames, 0 for one, else the largest neatline's position.
std::int32_t PlotwiseDefaultMapframeIndex(std::int32_t clientId, host::PDPage page);
// 14: appends a script entry of the popup menu; a null view makes it global.
bool PlotwiseAddScriptMenuItem(std::int32_t clientId, const char* menuText, const char* script, host::AVDoc view);
// 15: destroys the text; true.
bool PlotwiseDiscardText(std::int32_t clientId, std::uint32_t, std::uint32_t, std::uint32_t, std::string text);
// 16: the markup import of the collaboration store file (flag not 0) or of
// a file the user chooses; false.
bool PlotwiseImportCollaborationFile(const std::uint8_t* flag);
// 17 and 18: the markup export of the front page, the markup delete
// command; false.
bool PlotwiseExportPinlores(std::int32_t clientId);
bool PlotwiseDeletePinlores(std::int32_t clientId);
// 19: whether the front page is georegistered and carries markups.
bool PlotwiseActivePageHasPinlores(std::int32_t clientId);
// 20: false.
bool PlotwiseReturnFalse();
// 21: the plug-in's document manager; true.
bool PlotwiseGetDocumentManager(libacro::AVDocManager** manager);
// 23 and 24: the 3-D plug-in's cursor moves and clicks
// (plugin/notification/Mouse3D.h); 24 answers true.
bool PlotwiseMouseMove3D(host::AVDoc view, std::int32_t pageNum, std::string mapframeId, double deviceX,
                         double deviceY, double deviceZ, double modelX, double modelY, double modelZ, double secondX,
                         double secondY, double secondZ);
bool PlotwiseMouseClick3D(host::AVDoc view, std::int32_t pageNum, std::string mapframeId, double deviceX,
                          double deviceY, double deviceZ, double modelX, double modelY, double modelZ,
                          std::uint32_t flags);
// 25 to 27: the running 3-D measurement of the named 3-D annotation:
// redraw, take back its last point, clear its points.
bool PlotwiseMeasureRefresh(std::string annotName);
bool PlotwiseMeasureUndoPoint(std::string annotName);
bool PlotwiseMeasureClear(std::string annotName);
// 28: the geo tool's click at its last located position.
bool PlotwiseGeoToolUpdate3D(host::AVDoc view, std::string mapframeId);
// 29 and 30: the tool hooks.
void PlotwiseSetToolHooks(plotwise::notification::ToolHooks::CancelProc cancel,
                          plotwise::notification::ToolHooks::MouseMoveProc mouseMove,
                          plotwise::notification::ToolHooks::ClickProc click,
                          plotwise::notification::ToolHooks::ClickProc rightClick,
                          plotwise::notification::ToolHooks::KeyDownProc keyDown, const void* tag);
void PlotwiseResetToolHooks();
// 31: the neatline of the view's 3-D map frame from the 3-D plug-in's two
// model points; true whatever happened, unless its work threw.
bool PlotwiseFit3DMapframeNeatline(host::AVDoc view, std::string mapframeId);
bool fit3DMapframeNeatline(host::AVDoc view, const std::string& mapframeId);
// 32: the translation, cut at the last whole character that fits with its
// terminator; its length in bytes. A size of 0 or less writes nothing and
// answers 0.
std::int32_t PlotwiseTranslateToBuffer(const char* messageId, char* buffer, std::int32_t size);
// 33 and 34: the translation as UTF-8, and as a new host text (the caller
// owns it).
std::string PlotwiseTranslateToString(const char* messageId);
host::TextObj PlotwiseTranslateToASText(const char* messageId);
// 35: an information box captioned with the translated product name.
void PlotwiseMessageBox(const char* text);
// 36: the common data folder: $VANTOREL_COMMON_DIR, else
// <install prefix>/share/vantorel/common; worked out at the first call,
// the same object afterwards.
toolkit::String* PlotwiseGetCommonDir(std::int32_t clientId);
// 37, 38 and 40: the front document's markup filter window, the share
// command, the filter again with the current user shown.
void PlotwiseOpenPinloreFilter(std::int32_t clientId);
bool PlotwiseSharePinlores(std::int32_t clientId);
void PlotwiseReapplyPinloreFilter(std::int32_t clientId);
// 39: starts the collaboration-manager program, telling the user in a box
// why it did not.
void PlotwiseLaunchCollaborationManager();
// 41: turns the 3-D view of the view's 3-D map frame to the frame's model
// rotation; true whatever happened, unless its work threw.
bool PlotwiseInit3DMapframeView(host::AVDoc view, std::string mapframeId);
// 42: whether markups can be placed in the front document; otherwise the
// translated refusal in text.
bool PlotwiseCheckMarkupPrerequisites(wxString* text);

} // namespace vantorel::plugin
