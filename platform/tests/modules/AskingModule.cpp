// A module loaded the way plug-ins are (its own copies of our static
// libraries, hidden symbols, RTLD_LOCAL) that asks a question through the
// dialog seam and opens a target through the shell-open seam, so that a
// test can see which answerer and which opener receive them.
#include "platform/ShellOpen.h"
#include "platform/dialogs/Dialogs.h"

extern "C" __attribute__((visibility("default"))) int askFromModule(const char* text) {
    platform::MessageBoxRequest request;
    request.caption = "Module";
    request.text = text;
    request.buttons = platform::BoxButtons::YesNo;
    return static_cast<int>(platform::showMessageBox(request));
}

extern "C" __attribute__((visibility("default"))) bool openFromModule(const char* target) {
    return platform::shellOpen(target);
}
