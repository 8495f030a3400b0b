// A message box asked while the host runs a modal operation: the host is
// modal exactly while the answerer is asked, and no longer afterwards, also
// when the answerer throws.
#include "host/AVTools.h"
#include "libacro/WindowHelpers.h"
#include "platform/dialogs/Dialogs.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vantorel {
namespace {

// Notes the host's modal state at the moment the box is asked.
class ModalStateAnswerer : public platform::DialogAnswerer {
public:
    bool throws = false;
    int depthWhenAsked = -1;
    void* windowWhenAsked = &depthWhenAsked;
    platform::MessageBoxRequest asked;

    platform::BoxAnswer messageBox(const platform::MessageBoxRequest& request) override {
        depthWhenAsked = host::avAppModalDepth();
        windowWhenAsked = host::avAppModalWindow();
        asked = request;
        if (throws)
            throw std::runtime_error("answerer failed");
        return platform::BoxAnswer::Cancel;
    }
    platform::FileDialogAnswer fileDialog(const platform::FileDialogRequest&) override { return {}; }
};

TEST(ModalMessageBoxTest, TheHostIsModalWhileTheBoxIsAskedAndNotAfterwards) {
    ModalStateAnswerer answerer;
    const platform::ScopedAnswerer scoped(answerer);
    const int depthBefore = host::avAppModalDepth();
    platform::MessageBoxRequest request;
    request.caption = "Caption";
    request.text = "Text";
    request.buttons = platform::BoxButtons::OkCancel;

    EXPECT_EQ(libacro::runModalMessageBox(request), platform::BoxAnswer::Cancel);
    EXPECT_EQ(answerer.depthWhenAsked, depthBefore + 1);
    EXPECT_EQ(answerer.windowWhenAsked, nullptr);
    EXPECT_EQ(answerer.asked.caption, "Caption");
    EXPECT_EQ(answerer.asked.text, "Text");
    EXPECT_EQ(host::avAppModalDepth(), depthBefore);

    answerer.throws = true;
    EXPECT_THROW(libacro::runModalMessageBox(request), std::runtime_error);
    EXPECT_EQ(answerer.depthWhenAsked, depthBefore + 1);
    EXPECT_EQ(host::avAppModalDepth(), depthBefore);
}

} // namespace
} // namespace vantorel
