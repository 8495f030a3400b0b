/*
 * Exercises the process-wide ShellServices slots through the free functions that read them: a
 * cleared slot answers false and leaves the caller's list empty, and a filled one hands back its
 * callable's answer.
 */
#include "plugin/ShellServices.h"

#include <gtest/gtest.h>

using namespace vantorel;

TEST(ShellServices, EmptySlotsAnswerFalseAndFakesAreCalled) {
    plugin::ShellServices::instance().clear();
    toolkit::StringVec forms;
    EXPECT_FALSE(plugin::qmzClientRunning());
    EXPECT_FALSE(plugin::favoriteForms(forms));
    EXPECT_EQ(forms.count(), 0u);

    int polls = 0;
    plugin::ShellServices::instance().qmzClientRunning = [&] { return ++polls > 0; };
    plugin::ShellServices::instance().favoriteForms = [](toolkit::StringVec& out) { return out.add("Spot Report"); };
    EXPECT_TRUE(plugin::qmzClientRunning());
    EXPECT_EQ(polls, 1);
    ASSERT_TRUE(plugin::favoriteForms(forms));
    ASSERT_EQ(forms.count(), 1u);
    EXPECT_EQ(forms[0], "Spot Report");
    // The stored lambda refers to the local polls, so it must go before this scope ends.
    plugin::ShellServices::instance().clear();
    EXPECT_FALSE(plugin::qmzClientRunning());
}
