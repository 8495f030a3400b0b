#pragma once
// What a user does to the viewer, as calls: for tests and the host's runner.
// Each call goes the way the user's action would, through the views code,
// the page-view procedures and tools, and the PD operations, so that the
// same notifications are raised.
//
// Every call raises what the calls it makes raise: errors::BadParameter for
// the null view, errors::ViewClosed for a closed one, the file and document
// errors of opening and saving. Thread: the user-interface thread only.

#include "host/AVDoc.h"
#include "host/AVPageView.h"
#include "host/AVTools.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace host::driver {

// Key codes of the keys that are no characters; characters are their codes.
namespace keys {
constexpr std::uint16_t Backspace = 8;
constexpr std::uint16_t Tab = 9;
constexpr std::uint16_t Return = 13;
constexpr std::uint16_t Escape = 27;
constexpr std::uint16_t Left = 28;
constexpr std::uint16_t Right = 29;
constexpr std::uint16_t Up = 30;
constexpr std::uint16_t Down = 31;
constexpr std::uint16_t Delete = 127;
} // namespace keys

// Opens the file (UTF-8 path) in a new view: notify::DocWillGetView, the
// view, made active, notify::ViewOpened, then the view drawn. The view holds
// the only reference to the document. A file that cannot be read raises its
// error and leaves no view.
AVDoc open(const std::string& path);
void activate(AVDoc view);
void goToPage(AVDoc view, int pageNum);
void zoom(AVDoc view, ZoomType type, Fixed zoom);
// Scrolls so that device point (x, y) becomes the aperture's top-left.
void scroll(AVDoc view, int x, int y);
// Resizes the view's window and with it its page view.
void resize(AVDoc view, int width, int height);
// Moves the view's window to the screen point (the window hook hears of it).
void moveWindow(AVDoc view, int left, int top);

// The cursor moved to device point (x, y): the cursor procedures, then the
// active tool; when none handled it, the standard arrow is shown. Answers
// whether one handled it.
bool moveCursor(AVDoc view, int x, int y);
// The cursor left the view's page view (host/AVTools.h, avDispatchLeave).
void leave(AVDoc view);
// A click: the click procedures, then the active tool, with click count 1.
// A double click is that click followed by one with count 2. Flags are
// ModifierFlag bits. Each answers whether the (last) click was handled.
bool click(AVDoc view, int x, int y, std::uint32_t flags = 0);
bool doubleClick(AVDoc view, int x, int y, std::uint32_t flags = 0);
bool rightClick(AVDoc view, int x, int y, std::uint32_t flags = 0);
// A key pressed: the key-down procedures, then the active tool.
bool keyDown(AVDoc view, std::uint16_t key, std::uint32_t flags = 0);
// Types the characters of the text (bytes as key codes), one keyDown each.
void typeText(AVDoc view, const std::string& text);

// The person chose a tool (a tool button of the viewer, a script's `tool`):
// it becomes the active tool, persistent (avAppSetActiveTool), then
// notify::ToolChosen is broadcast, also when it was the active tool already:
// a plug-in's mode that takes the page view's events without a tool of its
// own hears that the person took up a tool and ends. Raises
// errors::BadParameter for the null tool or one that is not registered.
void chooseTool(AVTool tool);

// The whole view redrawn now (invalidate all, draw now).
void draw(AVDoc view);
// Idle time of that many ticks of 1/60 s.
void idle(std::int64_t ticks);

// Saves the document to its own file, or to another (which becomes its file).
void save(AVDoc view);
void saveAs(AVDoc view, const std::string& path);
// Closes the view: notify::ViewClosing, the document released,
// notify::ViewClosed.
void close(AVDoc view);

// Pages of the viewed document (first..last, 0-based): inserted from another
// file after page after (-1: in front), moved, deleted.
void insertPages(AVDoc view, int after, const std::string& sourcePath, int first, int last);
void movePages(AVDoc view, int after, int first, int last);
void deletePages(AVDoc view, int first, int last);
// Removes entry index of the /Annots of the page shown.
void removeAnnot(AVDoc view, int index);

// Queues what the person picks from the next popup menu that has none
// queued yet: the item of that title, or nothing (nullopt) (avMenuDoPopUp,
// host/AVMenu.h). Answers are taken oldest first; avAppInitialize forgets
// those not taken.
void queuePopupAnswer(std::optional<std::string> title);
// Asked by a popup menu that has no answer queued: whether a person at the
// screen answers it. When the check says so and the windows are on screen,
// the menu shows at the pointer and waits for the person's choice or
// dismissal; otherwise it answers none, as without a check (the start).
// One check; an empty one removes it. It must not run the loop.
void setPopupPersonCheck(std::function<bool()> personAnswers);

} // namespace host::driver
