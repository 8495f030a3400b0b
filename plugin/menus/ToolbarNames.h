#pragma once
// Host atoms the plug-in's menus, items, toolbar and buttons are known by.
// They are never translated: other code (and other plug-ins of the maker)
// find the objects by them.

namespace vantorel::libacro::names {

// The product menu in the menubar and the maker's About submenu.
constexpr const char* kProductMenu = "PXRW:ZVQ";
constexpr const char* kMakerAboutMenu = "PXRW:ZVQAbout";
// The toolbar and the buttons other code looks up.
constexpr const char* kToolBar = "PXRW:GISBar";
constexpr const char* kGpsButton = "PXRW:PLOTWISE_GPS_Button";
constexpr const char* kGpsFlagItem = "PXRW:PLOTWISE_GPS_FLAG";
// The menu-bar item that shows or hides the toolbar (older hosts only).
constexpr const char* kShowToolbarItem = "PXRW:ZELKShow";

} // namespace vantorel::libacro::names
