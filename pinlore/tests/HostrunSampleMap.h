#pragma once
// What the hostrun tests over geo and pinlore share: a copy of the sample
// map with annotations added to its first page, square annotation
// dictionaries side by side along the page's bottom, pinlore linked into the
// session's plug-ins folder, and a script run with the host's program.
// Host calls raise on failure (the test's child then fails).

#include "plugin/tests/gui/GeoModuleSession.h"

#include "host/Atom.h"
#include "host/Cos.h"
#include "host/FileSys.h"
#include "host/PDDoc.h"
#include "testsupport/Command.h"
#include "testsupport/PersonAtViewer.h"
#include "testsupport/ScreenPicture.h"
#include "testsupport/XWindows.h"

#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace pinlore_hostrun_test {

// The sample map (400 x 300 points) fills this much of the view at zoom 1;
// the coordinate displays lie below it.
constexpr int MapWidth = 400;
constexpr int MapHeight = 300;
// A part of the view painted alone may shade an anti-aliased edge a little
// unlike the whole view painted at once.
constexpr int AntiAliasing = 32;

// The map's part of a picture of the page view at zoom 1.
inline vantorel::testing::ScreenPicture mapPart(const vantorel::testing::ScreenPicture& view) {
    return view.part(0, 0, MapWidth, MapHeight);
}

// The map's part of the page view once it looks like (like) or unlike the
// picture, within a bounded wait; the last one taken.
inline vantorel::testing::ScreenPicture mapWhen(const vantorel::testing::PersonAtViewer& person,
                                                const vantorel::testing::ScreenPicture& other, bool like) {
    const auto meets = [&](const vantorel::testing::ScreenPicture& view) {
        const std::size_t differing = mapPart(view).differingPixels(other, AntiAliasing);
        return like ? differing == 0 : differing > 20;
    };
    return mapPart(person.viewPictureWhen(meets));
}

// A Quadrel drawn by the person with the markup toolbar at device 120 40
// (page view at zoom 1); false when it does not show on the blank map.
inline bool drawQuadrel(vantorel::testing::PersonAtViewer& person, child_scenario::Problems& problems,
                        const vantorel::testing::ScreenPicture& blank) {
    const bool drawn = person.pressButton("PDFS:AddRovUder-Add Rectangle") && person.clickAt(120, 40);
    problems.check("Quadrel drawn: " + person.problem(), drawn);
    const bool shown = drawn && mapWhen(person, blank, false).differingPixels(blank, AntiAliasing) > 20;
    problems.check("the Quadrel shows", shown);
    return shown;
}

// A new indirect annotation of that subtype, the index-th 40 point square
// from the left (60 points apart).
inline host::CosObj sideBySideAnnot(host::CosDoc cos, const char* subtype, int index) {
    const host::CosObj dict = host::cosNewDict(cos, true);
    host::cosDictPut(dict, "Type", host::cosNewName(cos, false, host::atomFromString("Annot")));
    host::cosDictPut(dict, "Subtype", host::cosNewName(cos, false, host::atomFromString(subtype)));
    const host::CosObj rect = host::cosNewArray(cos, false);
    for (double v : {50.0 + 60 * index, 50.0, 90.0 + 60 * index, 90.0})
        host::cosArrayAppend(rect, host::cosNewReal(cos, false, v));
    host::cosDictPut(dict, "Rect", rect);
    return dict;
}

// A Square markup annotation by author naming the markup id whose last
// digits are number.
inline host::CosObj markupAnnot(host::CosDoc cos, const char* author, int index, int number) {
    const host::CosObj dict = sideBySideAnnot(cos, "Square", index);
    host::cosDictPut(dict, "T", host::cosNewString(cos, false, author));
    const host::CosObj info = host::cosNewDict(cos, false);
    char id[64];
    std::snprintf(id, sizeof id, "TWXUUID-0F17E500-0000-4000-8000-%012d", number);
    host::cosDictPut(info, "TWX", host::cosNewString(cos, false, id));
    host::cosDictPut(dict, "PXRW:Info", info);
    return dict;
}

// The sample map saved at path with the annotations that make returns, in
// order, at the end of its first page's "Annots".
inline void writeSampleMapWith(const std::string& path,
                               const std::function<std::vector<host::CosObj>(host::CosDoc)>& make) {
    host::IFileSys& fileSys = host::defaultFileSys();
    host::Path source = host::pathFromText(fileSys, VANTOREL_SAMPLE_MAP);
    const host::PDDoc doc = host::pdDocOpen(source);
    fileSys.releasePath(source);
    const host::PDPage page = host::pdDocAcquirePage(doc, 0);
    for (const host::CosObj& dict : make(host::pdDocCosDoc(doc))) {
        host::cosDictPut(dict, "P", host::pdPageCosObj(page));
        host::pdPageAddAnnot(page, host::AnnotsEnd, host::pdAnnotFromCosObj(dict));
    }
    host::pdPageRelease(page);
    host::Path target = host::pathFromText(fileSys, path);
    host::pdDocSave(doc, target);
    fileSys.releasePath(target);
    host::pdDocClose(doc);
}

inline void linkPinlore(const geo_module_test::Session& session, child_scenario::Problems& problems) {
    session.folder.write("plug-ins/pinlore/.keep", "");
    problems.check("pinlore linked into the plug-in folder",
                   symlink(VANTOREL_TEST_PINLORE_MODULE,
                           session.folder.pathOf("plug-ins/pinlore/pinlore.api").c_str()) == 0);
}

// The pictures of pinlore's buttons and items, beside the linked module as
// in the installed layout (without them the buttons show their labels).
inline void linkPinloreIcons(const geo_module_test::Session& session, child_scenario::Problems& problems) {
    const std::string module = VANTOREL_TEST_PINLORE_MODULE;
    problems.check("pinlore's icons linked beside it",
                   symlink((module.substr(0, module.rfind('/')) + "/icons").c_str(),
                           session.folder.pathOf("plug-ins/pinlore/icons").c_str()) == 0);
}

// The sample map copied into the session's folder as map.pdf, so that a
// script may change and save it; the copy's path.
inline std::string copySampleMap(const geo_module_test::Session& session, child_scenario::Problems& problems) {
    const std::string map = session.folder.pathOf("map.pdf");
    problems.check("map copied", vantorel::testing::runCommand("cp " + vantorel::testing::shellQuoted(VANTOREL_SAMPLE_MAP) +
                                                               " " + vantorel::testing::shellQuoted(map))
                                     .ok());
    return map;
}

// openbox on the test's display once it has taken the screen, until the
// object goes; a problem when it did not come.
inline std::unique_ptr<vantorel::testing::RunningCommand> startOpenbox(child_scenario::Problems& problems) {
    auto openbox = vantorel::testing::startOpenbox();
    problems.check("openbox runs (openbox and xprop installed)", openbox != nullptr);
    return openbox;
}

using geo_module_test::runHostScript;

} // namespace pinlore_hostrun_test
