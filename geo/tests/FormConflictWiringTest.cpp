// The module's wiring puts the user's question behind the markup store's
// form-conflict callback, so every copy of markups with forms asks it.
#include "geo/Wiring.h"
#include "plugin/ShellServices.h"

#include "platform/dialogs/RecordingAnswerer.h"
#include "twx/TwxDataContainer.h"
#include "twx/TwxSchema.h"

#include <gtest/gtest.h>

namespace {

TEST(FormConflictWiring, TheWiringInstallsTheConflictQuestion) {
    vantorel::plugin::ShellServices::instance().clear();
    vantorel::twx::setFormNameConflictResolver(nullptr);
    platform::RecordingAnswerer answerer;
    platform::ScopedAnswerer scoped(answerer);
    vantorel::plugin::wireShellServices();

    answerer.queueBoxAnswer(platform::BoxAnswer::Ok);
    EXPECT_TRUE(vantorel::twx::resolveFormNameConflict(vantorel::twx::TwxSchema("#F")));
    ASSERT_EQ(1u, answerer.boxes().size());
    EXPECT_EQ("Form Name Conflict", answerer.boxes()[0].caption);

    vantorel::twx::setFormNameConflictResolver(nullptr);
    vantorel::plugin::ShellServices::instance().clear();
}

} // namespace
