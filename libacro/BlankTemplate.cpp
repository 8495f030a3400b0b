/*
 * Opens one blank PDF from the data folder on demand and shares it through a static slot until it
 * is closed. openBlankTemplate has to succeed before the two document getters answer anything but
 * an empty handle.
 */
#include "libacro/BlankTemplate.h"

#include "host/Error.h"
#include "host/FileSys.h"
#include "toolkit/files/Path.h"

#include <cstdlib>

namespace vantorel::libacro {

namespace {

struct TemplateSlot {
    host::PDDoc document;
    bool attempted = false;
};

// Goes up by one with each successful open and is not reset by closing: open, close and open again
// gives 2. A caller can compare values to notice that a handle it kept is from an earlier
// document.
unsigned generation = 0;

TemplateSlot& slot() {
    static TemplateSlot template_;
    return template_;
}

host::PDDoc openTemplateFile(const toolkit::Path& file) {
    host::IFileSys& fileSys = host::defaultFileSys();
    // A host error while opening ends here as an empty document; the inner catch releases the path
    // first and rethrows.
    return host::guardedCall<host::PDDoc>(
        [&] {
            const host::Path path = host::pathFromText(fileSys, file.c_str());
            try {
                const host::PDDoc document = host::pdDocOpen(path, &fileSys);
                fileSys.releasePath(path);
                return document;
            } catch (...) {
                fileSys.releasePath(path);
                throw;
            }
        },
        host::PDDoc{});
}

} // namespace

bool openBlankTemplate() {
    TemplateSlot& current = slot();
    if (current.document)
        return true;
    const char* folder = std::getenv("CARTELLE_DATA");
    // A missing folder variable leaves attempted unset, so a later call can still try. After a
    // failed open, further calls return false without touching the file.
    if (!folder || current.attempted)
        return false;
    current.attempted = true;
    current.document = openTemplateFile(toolkit::Path::join(folder, "blank.pdf"));
    if (current.document)
        ++generation;
    return static_cast<bool>(current.document);
}

unsigned blankTemplateGeneration() { return generation; }

host::PDDoc blankTemplateDoc() { return slot().document; }

host::CosDoc blankTemplateCosDoc() {
    const host::PDDoc document = slot().document;
    return document ? host::pdDocCosDoc(document) : host::CosDoc{};
}

void closeBlankTemplate() {
    TemplateSlot& current = slot();
    host::guardedRun([&] { host::pdDocClose(current.document); });
    // Also clears attempted, so the next openBlankTemplate tries the file again, even after an
    // earlier failure.
    current = TemplateSlot{};
}

} // namespace vantorel::libacro
