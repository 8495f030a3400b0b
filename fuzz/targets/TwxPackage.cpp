// Markup packages from outside (.twz files sent by other people): the bytes
// are written to a file in a scratch folder and opened as a package; every
// resource is read (a damaged entry is a missing resource), and then the
// entries are extracted below a folder of the scratch folder, after which
// nothing may have appeared outside it, nor more folders below it than the
// names of one archive may make. A package past the zip reader's
// bounds is refused whole by both, and what a package holds in memory stays
// within the total bound.
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTarget.h"
#include "testsupport/TempFolder.h"
#include "toolkit/zip/ZipReader.h"
#include "twx/TwxArchive.h"
#include "twx/TwxFiles.h"
#include "twx/TwxResource.h"

#include <tinyxml.h>

#include <filesystem>
#include <istream>
#include <string>

using namespace vantorel::twx;
using vantorel::fuzz::require;
using vantorel::toolkit::String;

namespace {

const char* const kPackageName = "input.twz";
const char* const kTargetName = "target";

void readResources(ZipTwxArchive& archive) {
    const vantorel::toolkit::TypedVec<String> names(archive.names());
    uint64_t held = 0;
    for (const String* name : names) {
        TwxResource* resource = archive.getResource(*name);
        require(resource != nullptr, "every held name gives its resource");
        // Entries are read when first used: a damaged one is then missing.
        if (!resource->isLoaded()) {
            require(resource->data() == nullptr && resource->size() == 0, "a damaged entry has no bytes");
            continue;
        }
        std::istream& stream = resource->stream();
        char chunk[512];
        size_t total = 0;
        while (stream.read(chunk, sizeof chunk) || stream.gcount() > 0)
            total += size_t(stream.gcount());
        require(total == resource->size(), "a resource's stream gives all of its bytes");
        held += total;
        require(held <= vantorel::toolkit::ZipBoundsOpts::kMaxTotalSize, "a package's resources stay within the bound");
        (void)resource->contentType().length();
        (void)resource->id().toText();
    }
    if (TiXmlDocument* document = archive.getDocument())
        (void)document->RootElement();
}

// Everything in the scratch folder is the package or lies below the target,
// where no more folders were made than the names of one archive may make.
void checkNothingOutside(const std::string& scratch) {
    namespace fs = std::filesystem;
    uint32_t folders = 0;
    for (const auto& entry : fs::recursive_directory_iterator(scratch)) {
        const std::string relative = fs::relative(entry.path(), scratch).string();
        const bool belowTarget = relative.rfind(std::string(kTargetName) + "/", 0) == 0;
        require(relative == kPackageName || relative == kTargetName || belowTarget,
                "extraction writes below its folder only");
        require(!fs::is_symlink(entry.symlink_status()), "extraction makes no links");
        if (belowTarget && entry.is_directory())
            ++folders;
    }
    require(folders <= vantorel::toolkit::ZipBoundsOpts::kMaxFolders,
            "extraction makes no more folders than the bound allows");
}

} // namespace

VANTOREL_FUZZ_TARGET(TwxPackage) {
    const vantorel::testing::TempFolder scratch("vantorel-fuzz");
    const std::string path = scratch.write(kPackageName, vantorel::fuzz::asText(data, size));
    vantorel::toolkit::ZipReader reader{String(path)};
    const bool pastBounds = bool(reader.boundsRefusal());
    {
        ZipTwxArchive archive{String(path)};
        require(!pastBounds || (!archive.isOpen() && archive.refusal()), "a package past the bounds is refused");
        if (archive.isOpen())
            readResources(archive);
    }
    const std::string target = scratch.pathOf(kTargetName) + "/";
    require(ensureFolder(String(target)), "the target folder can be made");
    const bool extracted = extractZipEntries(String(target), reader);
    require(!pastBounds || (!extracted && std::filesystem::is_empty(target)),
            "nothing of a package past the bounds is extracted");
    checkNothingOutside(scratch.path());
    return 0;
}
