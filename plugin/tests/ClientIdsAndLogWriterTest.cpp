// Client identifiers of the exported table, and the log writer that shows
// lines in message boxes.
#include "plugin/menus/AcroLogWriter.h"
#include "plugin/menus/ClientIds.h"
#include "platform/dialogs/RecordingAnswerer.h"
#include "toolkit/Config.h"
#include "toolkit/logging/LogEntry.h"
#include "toolkit/logging/LogManager.h"

#include <gtest/gtest.h>

#include <string>

using namespace vantorel;
using namespace vantorel::libacro;

namespace {

TEST(ClientIds, TwoCallsGiveDistinctNonZeroIds) {
    const std::int32_t first = PlotwiseNewClientId("a", "b");
    // Null arguments still yield an id. Both calls draw on the registry behind
    // IdRegistry::instance(), so the test asks that the ids differ and are held there, not for
    // particular values.
    const std::int32_t second = PlotwiseNewClientId(nullptr, nullptr);
    EXPECT_NE(first, 0);
    EXPECT_NE(second, 0);
    EXPECT_NE(first, second);
    EXPECT_TRUE(IdRegistry::instance().contains(first));
    EXPECT_TRUE(IdRegistry::instance().contains(second));
}

TEST(ClientIds, EveryIdInRangeOnceThenZeroWithoutDrawing) {
    // Draws like glibc's rand (31 bits), so that only the low 15 bits keep
    // ids in range; a drawn 0 must be skipped.
    long draws = 0;
    // The fixed seed repeats the same sequence in every run. The lambda holds state by reference,
    // so each draw goes on from the one before.
    std::uint32_t state = 12345;
    IdRegistry registry([&] {
        ++draws;
        state = state * 1103515245u + 12345u;
        return int(state & 0x7FFFFFFF);
    });
    std::vector<bool> seen(IdRegistry::kMaxId + 1, false);
    // As many issues as there are ids, each within 1 to kMaxId and none repeated, can only cover
    // the whole range. The range checks are ASSERTs because a bad id would index outside seen.
    for (int i = 0; i < IdRegistry::kMaxId; ++i) {
        const std::int32_t id = registry.issue();
        ASSERT_GE(id, 1);
        ASSERT_LE(id, IdRegistry::kMaxId);
        ASSERT_FALSE(seen[id]) << id;
        seen[id] = true;
    }
    // With no id left, no further draw could find a free one, so a full registry has to answer 0
    // before it draws.
    const long drawsWhenFull = draws;
    EXPECT_EQ(registry.issue(), 0);
    EXPECT_EQ(registry.issue(), 0);
    EXPECT_EQ(draws, drawsWhenFull);
}

toolkit::Config configWith(const std::string& xml) {
    return toolkit::Config("Log Writer Test Product", "", "LogWriterTestNoSuchFile", "", xml.c_str());
}

// Offers one line of each kind to a manager holding only the writer.
void logThroughManager(AcroLogWriter* writer) {
    // The manager lives only for this call and the tests never delete the writer, so callers
    // question the writer beforehand and look only at the recorded boxes afterwards.
    toolkit::LogManager manager;
    manager.addWriter(writer);
    // The literal is split after \xBC because a hex escape takes in every hex digit that follows,
    // here the b and e of the word.
    manager.write(new toolkit::LogEntry(toolkit::kLogError, "Projection \xC3\xBC" "bersprungen", "geo", "fn", 7));
    manager.write(new toolkit::LogEntry(toolkit::kLogInfo, "only information", "geo", "fn", 8));
}

TEST(AcroLogWriter, EnabledShowsTheBareMessageInAnOkBox) {
    platform::RecordingAnswerer script;
    platform::ScopedAnswerer scope(script);
    auto* writer = new AcroLogWriter(configWith("<r><Logging><Acrobat enabled='true'/></Logging></r>"));
    EXPECT_TRUE(writer->isEnabled());
    EXPECT_EQ(writer->level(), toolkit::kLogError);
    logThroughManager(writer);
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].text, "Projection \xC3\xBC" "bersprungen");
    EXPECT_EQ(script.boxes()[0].buttons, platform::BoxButtons::Ok);
    EXPECT_EQ(script.boxes()[0].icon, platform::BoxIcon::Information);
}

TEST(AcroLogWriter, SwitchedOffOrUnconfiguredShowsNothing) {
    // Off is accepted in differing letter case, and a configuration without a Logging element
    // leaves the writer off too.
    for (const char* xml : {"<r><Logging><Acrobat enabled='No'/></Logging></r>",
                            "<r><Logging><Acrobat enabled='FALSE'/></Logging></r>", "<r/>"}) {
        SCOPED_TRACE(xml);
        platform::RecordingAnswerer script;
        platform::ScopedAnswerer scope(script);
        auto* writer = new AcroLogWriter(configWith(xml));
        EXPECT_FALSE(writer->isEnabled());
        logThroughManager(writer);
        EXPECT_TRUE(script.boxes().empty());
    }
}

} // namespace
