#pragma once
// Written stores made comparable with the text a test keeps: what a run
// makes up itself (ids and times an import generates, the scratch folder's
// name, the account that ran it) is replaced by marks, so that two runs of
// the same import and write give the same text.

#include <string>

namespace vantorel::testing {

// The written document with every id (UUID) that does not occur in `input`
// replaced by "<id N>", N counting distinct ids in order of first
// appearance (so that whether two places share one id is still compared);
// every time stamp not in `input` by "<time>"; `folder` by "<folder>"; the
// account named in "user" records by "<user>". The first run of
// coordinate-system elements, written in the order of their ids, is put in
// the order of their texts without ids.
std::string normalisedStoreText(std::string written, const std::string& input, const std::string& folder);

// Where the two texts first differ, with some text around it (a written
// store is mostly one long line).
std::string firstDifference(const std::string& expected, const std::string& actual);

} // namespace vantorel::testing
