// Shares from outside (.twz packages or bare store documents) read for
// their announcement: the bytes are written to a file in a scratch folder
// and summarised. Whatever they hold, the summary is either readable (no
// failure) or unreadable with a failure that names the file, and reading it
// twice gives the same answer.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "testsupport/TempFolder.h"
#include "twx/PackageSummary.h"

#include <string>

using vantorel::fuzz::require;
using vantorel::toolkit::String;

VANTOREL_FUZZ_TARGET(TwxPackageSummary) {
    const vantorel::testing::TempFolder scratch("vantorel-fuzz");
    const std::string path = scratch.write("input.twz", vantorel::fuzz::asText(data, size));
    const vantorel::twx::PackageSummary summary = vantorel::twx::readPackageSummary(String(path));
    require(summary.readable == summary.failure.isEmpty(), "a summary is readable exactly when it names no failure");
    require(summary.readable || summary.comment.isEmpty(), "an unreadable share has no comment");
    require(summary.readable || summary.failure.find(String(path)) >= 0, "a failure names the file");
    const vantorel::twx::PackageSummary again = vantorel::twx::readPackageSummary(String(path));
    require(again.readable == summary.readable && again.comment == summary.comment, "a summary is repeatable");
    return 0;
}
