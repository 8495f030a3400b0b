// The busy progress against the host's recorded progress monitor.
#include "markuptools/exchange/BusyProgress.h"

#include "host/AVTools.h"

#include <gtest/gtest.h>

using vantorel::markuptools::BusyProgress;

TEST(BusyProgress, StepsDriveTheBarAndFinishFillsIt) {
    const host::ProgressRecord before = host::avProgressRecord();
    {
        BusyProgress progress(4, "Deleting markups");
        const host::ProgressRecord& started = host::avProgressRecord();
        EXPECT_TRUE(started.running);
        EXPECT_EQ(started.begun, before.begun + 1);
        EXPECT_EQ(started.duration, 3);
        EXPECT_EQ(started.value, 0);
        EXPECT_EQ(started.text, "Deleting markups");
        progress.step();
        progress.step();
        EXPECT_EQ(host::avProgressRecord().value, 2);
        progress.finish();
        const host::ProgressRecord& done = host::avProgressRecord();
        EXPECT_FALSE(done.running);
        EXPECT_EQ(done.value, 3);
        EXPECT_EQ(done.ended, before.ended + 1);
        // Finishing again ends nothing more, nor does the destructor.
        progress.finish();
    }
    EXPECT_EQ(host::avProgressRecord().ended, before.ended + 1);
}

TEST(BusyProgress, OneStepHasDurationZeroAndAnEmptyTextAPlaceholder) {
    BusyProgress progress(1, "");
    EXPECT_EQ(host::avProgressRecord().duration, 0);
    EXPECT_EQ(host::avProgressRecord().text, "Processing Data...");
    progress.step();
    progress.finish();
    EXPECT_EQ(host::avProgressRecord().value, 0);
    EXPECT_FALSE(host::avProgressRecord().running);
}

TEST(BusyProgress, TheMonitorIsHeldByOneProgressAtATime) {
    const host::ProgressRecord before = host::avProgressRecord();
    BusyProgress outer(10, "outer");
    BusyProgress inner(5, "inner");
    // The inner progress drives the monitor the outer one holds.
    EXPECT_EQ(host::avProgressRecord().begun, before.begun + 2);
    EXPECT_EQ(host::avProgressRecord().duration, 4);
    inner.finish();
    EXPECT_EQ(host::avProgressRecord().value, 4);
    EXPECT_EQ(host::avProgressRecord().ended, before.ended + 1);
    // The monitor is let go: the outer progress no longer moves the bar and
    // its finish ends nothing more.
    outer.step();
    EXPECT_EQ(host::avProgressRecord().value, 4);
    outer.finish();
    EXPECT_EQ(host::avProgressRecord().ended, before.ended + 1);
    // A new progress takes the monitor again.
    BusyProgress next(2, "next");
    next.step();
    EXPECT_EQ(host::avProgressRecord().value, 1);
}

TEST(BusyProgress, LeftWithoutFinishTheBarStillEnds) {
    const host::ProgressRecord before = host::avProgressRecord();
    try {
        BusyProgress progress(3, "interrupted");
        progress.step();
        throw std::runtime_error("stopped in the loop");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(host::avProgressRecord().running);
    EXPECT_EQ(host::avProgressRecord().ended, before.ended + 1);
    EXPECT_EQ(host::avProgressRecord().value, 2);
}
