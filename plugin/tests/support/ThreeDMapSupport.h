#pragma once
// Fixtures of the 3-D tests: the product's install folder with the stamped
// scripts and a marker model, named in the registry stand-in, and a map
// whose page carries a 3-D annotation naming its map frame.

#include "host/Cos.h"
#include "host/PDDoc.h"

#include <string>

namespace vantorel::testing {
class ScopedEnv;
class TempFolder;
} // namespace vantorel::testing

namespace plugin_test {

// Writes the install folder below `folder` ("install/": the stamped scripts
// of the build, a marker model) and names it as the product's InstallPath
// in a registry kept in `folder` (VANTOREL_REGISTRY_DIR set through `env`).
// The caller makes `product` the process's product name. Fails the calling
// test when the registry cannot be written.
void stageInstallFolder(const vantorel::testing::TempFolder& folder, vantorel::testing::ScopedEnv& env,
                        const std::string& product);

host::CosObj newStream(host::CosDoc cos, const std::string& bytes);
// The dictionary of the first annotation of the first page.
host::CosObj firstAnnot(host::PDDoc doc);

// Saves to `file` the map `mapPdf` with its first map frame's identifier
// written (a first caching does that) and a 3-D annotation on its first
// page naming that map frame; a non-empty `ownScript` becomes the 3-D
// stream's own "OnInstantiate". Fails the calling test when the map has no
// map frame.
void writeThreeDMap(const std::string& mapPdf, const std::string& file, const std::string& ownScript);

} // namespace plugin_test
