// The one guard between the plug-in and its callers: guarded procedures
// answer their failure values and log under their names, and every
// procedure the shell registers (menu items, tool buttons and their flyout
// items, the exported function table's entries) keeps what its body throws
// away from the host, whether a tool behind a service slot fails or the
// body itself does (the guard's probe seam throws inside every guarded
// body).
#include "libacro/HostCallGuard.h"

#include "host/AVApp.h"
#include "host/AVDoc.h"
#include "host/AVMenu.h"
#include "host/AVToolbar.h"
#include "host/AVTools.h"
#include "host/Driver.h"
#include "host/HFT.h"
#include "host/ViewerCommands.h"
#include "plugin/ShellServices.h"
#include "plugin/exported/ExportedTable.h"
#include "plugin/exported/Selectors.h"
#include "plugin/menus/ClientIds.h"
#include "plugin/menus/ProductMenus.h"
#include "plugin/tests/ResourceArchive.h"
#include "testsupport/PdfText.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "toolkit/logging/LogFormatter.h"
#include "toolkit/logging/LogManager.h"
#include "toolkit/logging/Logger.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

// Bodies of every shape, in a named namespace so that their log names are known.
namespace guard_test {

// The argument goes unread and no value is returned, so the false the test expects from this one
// can only come from the guard.
bool throwsForBool(int) { throw std::runtime_error("bool body failed"); }
std::int32_t throwsForIndex() { throw std::runtime_error("index body failed"); }
// Throws an int instead of a std::exception, so there is no what() to read. The test expects the
// guard to log "unknown exception" for it.
std::string throwsForText(std::string) { throw 42; }
void throwsWithoutAnswer(void*) { throw std::runtime_error("void body failed"); }
// The one body here that succeeds. Its two arguments and its built-up result show that the guard
// passes values through unchanged: "ab" and 3 give "ababab", while a count of zero or less gives
// an empty text.
std::string echoes(std::string text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

} // namespace guard_test

namespace {

namespace lib = vantorel::libacro;
namespace plugin = vantorel::plugin;
using vantorel::toolkit::String;

// "<logger name>: <message>".
class GuardLogFormat : public vantorel::toolkit::LogFormatter {
public:
    // Logger name and message land in one line, which lets a single search check both who logged
    // and what was said.
    String format(const vantorel::toolkit::LogEntry& entry) override {
        return String(entry.loggerName.toStdString() + ": " + entry.message.toStdString());
    }
};

// Keeps the lines the log manager writes while it lives.
class GuardLogCapture : public vantorel::toolkit::ILogWriter {
public:
    // Registers itself on construction, so capturing starts with the declaration. The writer takes
    // every level, which leaves any filtering to the levels set on the loggers.
    GuardLogCapture() : ILogWriter(String(), new GuardLogFormat, vantorel::toolkit::kLogEverything) {
        vantorel::toolkit::LogManager::instance()->addWriter(this);
    }
    // The manager was given a plain pointer to this object, so it has to be taken off the list
    // before the object goes away.
    ~GuardLogCapture() override { vantorel::toolkit::LogManager::instance()->removeWriter(this); }
    bool isOpen() const override { return true; }
    // Answers true because storing the line in the vector is all there is to writing it.
    bool write(const String& line) override {
        lines.push_back(line.toStdString());
        return true;
    }
    // Both texts must occur in the same line, in either order. A name logged in one line and its
    // message in another do not count as a match.
    bool has(const std::string& first, const std::string& second) const {
        for (const std::string& line : lines)
            if (line.find(first) != std::string::npos && line.find(second) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> lines;
};

TEST(HostCallGuard, GuardedProceduresAnswerFailureValuesAndLogUnderTheirNames) {
    // The level is set on the name in front of the "::" in the procedures' log names, before any
    // of them is called.
    vantorel::toolkit::Logger::get("guard_test")->setLevel(vantorel::toolkit::kLogError);
    const GuardLogCapture log;
    EXPECT_FALSE(lib::guarded<guard_test::throwsForBool>.get()(1));
    EXPECT_EQ(lib::guarded<guard_test::throwsForIndex>.get()(), 0);
    // The second template argument replaces the default failure value, which was 0 in the line
    // above. The extra parentheses keep the macro from splitting its arguments at the comma inside
    // the template list.
    EXPECT_EQ((lib::guarded<guard_test::throwsForIndex, -1>.get()()), -1);
    EXPECT_EQ(lib::guarded<guard_test::throwsForText>.get()("text"), "");
    lib::guarded<guard_test::throwsWithoutAnswer>.get()(nullptr);
    EXPECT_TRUE(log.has("guard_test::throwsForBool", "bool body failed"));
    EXPECT_TRUE(log.has("guard_test::throwsForIndex", "index body failed"));
    EXPECT_TRUE(log.has("guard_test::throwsForText", "unknown exception"));
    EXPECT_TRUE(log.has("guard_test::throwsWithoutAnswer", "void body failed"));
    // A body that succeeds gets its arguments and answers its own result.
    EXPECT_EQ(lib::guarded<guard_test::echoes>.get()("ab", 3), "ababab");
    // The probe runs inside the guard, under the same name.
    lib::setHostCallProbe([](const char* procedure) { throw std::runtime_error(std::string("probed ") + procedure); });
    // The same call answered "ababab" a moment ago. With the throwing probe in place it answers
    // the empty failure value, so the probe's exception is handled as the body's own would be.
    EXPECT_EQ(lib::guarded<guard_test::echoes>.get()("ab", 3), "");
    // The direct form takes the name and the failure value as arguments. The body would return 1,
    // so an answer of 7 proves that the probe's throw replaced it.
    EXPECT_EQ(lib::guardHostCall("guard_test::literal", 7, [] { return 1; }), 7);
    // The probe is shared by all guarded calls, so it is removed here. Left in place, it would
    // make later guarded calls in this process fail too.
    lib::setHostCallProbe(nullptr);
    EXPECT_TRUE(log.has("guard_test::echoes", "probed guard_test::echoes"));
}

// ---- The walk ----------------------------------------------------------------

// Every slot answers by throwing, as a tool that fails would.
template <class Result, class... Args>
void throwInOne(std::function<Result(Args...)>& slot) {
    // The return type has to be spelled out: a lambda that only throws is deduced to return void,
    // which a slot with a non-void result would not accept.
    slot = [](Args...) -> Result { throw std::runtime_error("the tool behind the slot failed"); };
}
// The fold calls throwInOne once for each slot, so each deduces its own result and argument types
// and one call can mix slots of different signatures.
template <class... Slots>
void throwIn(Slots&... slots) {
    (throwInOne(slots), ...);
}

// The check works by size: std::function objects take the same space whatever their signature, so
// the table's size divided by that of one gives the number of slots. Whoever adds a slot raises
// this number and adds the slot to the list below.
constexpr std::size_t kServiceSlots = 81;
// A slot added to the table without being listed below breaks the build here.
static_assert(sizeof(plugin::ShellServices) == kServiceSlots * sizeof(std::function<void()>),
              "every service slot is filled with a thrower below");

// Overwrites whatever the slots held. A test that needs some tools to answer normally has to set
// those slots again after this call.
void fillEverySlotWithAThrower(plugin::ShellServices& s) {
    throwIn(s.qmzClientRunning, s.favoriteForms, s.geoToolExecute, s.geoToolEnabled, s.geoToolMarked,
            s.openGeoLocator, s.geoLocatorMarked, s.identifyExecute, s.identifyEnabled, s.identifyMarked,
            s.openMapframeManager, s.mapframeManagerEnabled,
            s.measureLength, s.measureArea, s.measureMarked, s.measureLengthMarked, s.measureAreaMarked,
            s.closeGeoLocator, s.closeIdentify, s.closeMeasure, s.toolChosen,
            s.gpsTrackExecute, s.gpsEnabled, s.gpsMarked, s.toggleGpsFlag, s.preferencesDialog,
            s.propertiesDialog, s.drawPointList, s.attachGeoToolInfo, s.detachGeoToolInfo, s.attachTrackDock,
            s.detachTrackDock,
            s.freezeCoordinateDisplay, s.unfreezeCoordinateDisplay, s.closeGeoMeasureDialog,
            s.closeMarkupEditor, s.importAnnotations, s.exportAnnotations, s.saveAsCollaborationFile,
            s.showCurrentUserMarkups, s.makeMarkupFilterFactory, s.makeFormLockClient, s.stopGpsTracking,
            s.measureRunning, s.removeDocumentScriptMenuItems, s.hideMarkupEditor, s.markupEditorPreferencesChanged,
            s.invalidateEditorHighlight, s.registerMarkupEditorHooks, s.unregisterMarkupEditorHooks,
            s.pageInDeleteCommand, s.unlockForm, s.pointSelectLocation, s.drawRegistrationPointMarker,
            s.running3DMeasurement, s.geoMeasureRedrawIfActive, s.geoMeasureRemovePoints,
            s.geoToolClickAtLastPosition, s.runDeleteAnnotations, s.pageHasMarkupAnnots, s.openMarkupFilter,
            s.shareWithPeers, s.showReceivedPackages, s.closeReceivedPackageWindows, s.qmzInstallFolder, s.qmzLaunch, s.readerProtectedMode,
            s.startMailManager, s.stopMailManager, s.stopQmzClient, s.addSaveAsCollaborationItem, s.registerGeoTool,
            s.registerFeatureSelectionTool,
            s.registerFeatureAnnotHandler, s.registerGeoRegistrationTools, s.initMagneticModelPath, s.geoToolFollowView, s.geoLocatorReadout,
            s.geoLocatorUseReadout, s.makeBearingDisplay, s.updateBearingDisplay);
}

// What the guard's probe saw, and whether it throws.
struct GuardProbeRecord {
    // Names in the order the guarded procedures ran. The helpers clear the list before a call, so
    // what it holds afterwards belongs to that call.
    std::vector<std::string> procedures;
    // While false, the probe only records and the real bodies run. When true, it throws after
    // recording, so the bodies are not reached.
    bool throws = false;
};
// The probe is handed nothing but a procedure name, so it and the tests meet in this one
// function-local object. The fixture resets it for each test.
GuardProbeRecord& probeRecord() {
    static GuardProbeRecord record;
    return record;
}
void recordingProbe(const char* procedure) {
    // Recorded before the throw, so a procedure that fails through the probe still counts as
    // having run guarded.
    probeRecord().procedures.push_back(procedure);
    if (probeRecord().throws)
        throw std::runtime_error(std::string("probe threw in ") + procedure);
}

// A menu item or tool button as a user reaches it.
struct GuardedCommand {
    // Prefixed with "item " or "button " and used only in failure messages, to tell which command
    // broke.
    std::string name;
    std::function<bool()> isEnabled;
    std::function<bool()> isMarked;
    std::function<bool()> execute;
};

// Walks depth first: an item is added before the items of its submenu, and the recursion handles
// any nesting.
void collectItems(host::AVMenu menu, std::vector<GuardedCommand>& commands) {
    for (int i = 0, count = host::avMenuGetNumMenuItems(menu); i < count; ++i) {
        const host::AVMenuItem item = host::avMenuAcquireMenuItemByIndex(menu, i);
        // The item keeps its place in the menu: the reference is not needed.
        host::avMenuItemRelease(item);
        // The host's entries of its "Toolbars" menu and the viewer's own
        // items (File, page and zoom) run the host's own procedures.
        const std::string name = host::atomToString(host::avMenuItemGetName(item));
        // Searching from position 0 and comparing with 0 makes this a prefix test, so "Toolbars:"
        // further inside a name does not match. The continue also passes over the submenu of a
        // skipped item.
        if (name.rfind("Toolbars:", 0) == 0 || host::viewerCommand(name))
            continue;
        // The lambdas hold the item handle by value, so the commands can be used after this walk
        // has returned.
        commands.push_back({"item " + host::atomToString(host::avMenuItemGetName(item)),
                            [item] { return host::avMenuItemIsEnabled(item); },
                            [item] { return host::avMenuItemIsMarked(item); },
                            [item] { return host::avMenuItemExecute(item); }});
        // Unlike the item's reference, the submenu's is held until its items have been collected,
        // then given back. A null answer means that the item has no submenu.
        if (const host::AVMenu submenu = host::avMenuItemAcquireSubmenu(item)) {
            collectItems(submenu, commands);
            host::avMenuRelease(submenu);
        }
    }
}

// Every item of the menubar's menus and submenus, every button of every
// toolbar and every item of their flyout menus.
std::vector<GuardedCommand> everyCommand() {
    std::vector<GuardedCommand> commands;
    const host::AVMenubar bar = host::avAppGetMenubar();
    for (int i = 0, count = host::avMenubarGetNumMenus(bar); i < count; ++i) {
        const host::AVMenu menu = host::avMenubarAcquireMenuByIndex(bar, i);
        collectItems(menu, commands);
        host::avMenuRelease(menu);
    }
    for (const host::AVToolBar toolbar : host::avAppGetToolBars()) {
        for (int i = 0, count = host::avToolBarGetNumButtons(toolbar); i < count; ++i) {
            const host::AVToolButton button = host::avToolBarGetButtonByIndex(toolbar, i);
            commands.push_back({"button " + host::atomToString(host::avToolButtonGetName(button)),
                                [button] { return host::avToolButtonIsEnabled(button); },
                                [button] { return host::avToolButtonIsMarked(button); },
                                [button] { return host::avToolButtonExecute(button); }});
            // The flyout comes from a Get call and not an Acquire one, so no release is paired
            // with it here.
            if (const host::AVMenu flyout = host::avToolButtonGetMenu(button))
                collectItems(flyout, commands);
        }
    }
    return commands;
}

// One entry of the exported table: called as a client casts it, with
// value-initialised arguments, and compared with its failure value.
struct GuardedEntryCheck {
    // The bare name without namespaces, compared later with the part of the probe's name after its
    // last "::".
    const char* procedure;
    // Calls the entry and answers true when the result equals the failure value. An exception that
    // gets out is left for the caller to report.
    std::function<bool(host::HFTEntry)> answersFailure;
};

// Only declared, so a type that is not a plain function pointer fails to compile instead of being
// called wrongly.
template <class Proc>
struct GuardEntryCall;
template <class Result, class... Args>
struct GuardEntryCall<Result (*)(Args...)> {
    // A table entry carries no type, so the cast must name the procedure's exact signature. Args{}
    // yields null pointers, zeros and false. The table test has the probe throw ahead of the
    // bodies, so those do not get to use such arguments.
    static Result call(host::HFTEntry entry) { return reinterpret_cast<Result (*)(Args...)>(entry)(Args{}...); }
};

// Procedure supplies only the signature. The address called is the one found in the table, so the
// check covers what a client would reach and not the function named here.
template <auto Procedure, auto... Failure>
GuardedEntryCheck entryCheck(const char* procedure) {
    using Call = GuardEntryCall<decltype(Procedure)>;
    return {procedure, [](host::HFTEntry entry) {
                using Result = decltype(Call::call(entry));
                // A void procedure has no answer to compare, so coming back without an exception
                // is all that is asked.
                if constexpr (std::is_void_v<Result>) {
                    Call::call(entry);
                    return true;
                } else if constexpr (sizeof...(Failure) == 0) {
                    // With no failure value given, the value-initialised result is expected:
                    // false, 0 or a null pointer.
                    return Call::call(entry) == Result{};
                } else {
                    // The comma fold unpacks the pack to its last value, here the single -1. The
                    // cast turns it into the procedure's own result type before comparing.
                    return Call::call(entry) == static_cast<Result>((Failure, ...));
                }
            }};
}

class GuardWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The host must exist before the menus are installed into it, and the slots are emptied
        // first so that nothing carries over from an earlier test.
        host::avAppInitialize(host::AppConfig{});
        env.set("CARTELLE_DATA", folder.path());
        vantorel::plugintest::writeResourceArchive(folder.pathOf("resource.zip"));
        plugin::ShellServices::instance().clear();
        lib::HostMenuOptions options;
        // Hosts before version 10 also get the item that shows the toolbar.
        options.hostMajorVersion = 9;
        lib::installHostMenus(options);
        // The record is reset and the probe set only after the menus are installed, so guarded
        // calls made during installation are neither recorded nor made to throw.
        probeRecord() = GuardProbeRecord();
        lib::setHostCallProbe(&recordingProbe);
    }
    void TearDown() override {
        // Goes first, because a test may have left the probe throwing. Closing the document below
        // then runs without it.
        lib::setHostCallProbe(nullptr);
        plugin::ShellServices::instance().clear();
        // Stays null in tests that open no document.
        if (document)
            host::driver::close(document);
    }

    // Writes a one-page PDF whose objects are numbered in list order: 1 is the catalog named as
    // root, 2 the page tree, 3 the page. The page has no MediaBox of its own and inherits 200 by
    // 100 from the page tree.
    void openDocument() {
        document = host::driver::open(folder.write("page.pdf", vantorel::testing::pdfText(
                                                                   {"<< /Type /Catalog /Pages 2 0 R >>",
                                                                    "<< /Type /Pages /MediaBox [0 0 200 100] "
                                                                    "/Count 1 /Kids [3 0 R] >>",
                                                                    "<< /Type /Page /Parent 2 0 R >>"},
                                                                   "/Root 1 0 R")));
    }

    // Declared before env: members are destroyed in reverse order, so the environment object goes
    // before the folder its variable points to.
    vantorel::testing::TempFolder folder{"host-call-guard"};
    vantorel::testing::ScopedEnv env;
    host::AVDoc document{};
};

// Asks the command's states: nothing escapes, a guarded procedure that ran
// (and failed) answers "not enabled", and none answers "marked" (every
// marked procedure fails here or answers false of its own).
void expectFailedStates(const GuardedCommand& command) {
    probeRecord().procedures.clear();
    // Starts as the wrong answer, so a call that leaves it unset cannot pass for a disabled
    // command. The same holds for marked below.
    bool enabled = true;
    EXPECT_NO_THROW(enabled = command.isEnabled()) << command.name;
    // A command without a compute-enabled procedure records nothing, and then the answer is the
    // host's own default, which is not judged here.
    if (!probeRecord().procedures.empty()) {
        EXPECT_FALSE(enabled) << command.name;
    }
    bool marked = true;
    EXPECT_NO_THROW(marked = command.isMarked()) << command.name;
    EXPECT_FALSE(marked) << command.name;
}

// Chooses the command: nothing escapes, and what ran ran guarded. Answers
// whether a procedure ran.
bool expectGuardedRun(const GuardedCommand& command) {
    probeRecord().procedures.clear();
    bool executed = false;
    EXPECT_NO_THROW(executed = command.execute()) << command.name;
    // An answer of false means that the host did not run the command, for example because it is
    // disabled, so a record is asked for only after a run.
    if (executed) {
        EXPECT_FALSE(probeRecord().procedures.empty()) << command.name << " ran unguarded";
    }
    return executed;
}

TEST_F(GuardWalkTest, EveryMenuItemAndButtonKeepsAThrowingToolFromTheHost) {
    // Collected once and used for both passes below. The handles stay the same while the slots
    // behind them change.
    const std::vector<GuardedCommand> commands = everyCommand();
    // A floor, so that a walk which finds few or no commands fails instead of passing with nothing
    // checked.
    ASSERT_GT(commands.size(), 30u);
    plugin::ShellServices& services = plugin::ShellServices::instance();
    fillEverySlotWithAThrower(services);
    for (const GuardedCommand& command : commands) {
        expectFailedStates(command);
        // The answer is dropped on purpose: with the enabling tools failing, many commands may be
        // disabled, and only what does run has to run guarded.
        expectGuardedRun(command);
    }
    // Chosen with the tools enabled and a document open, every command runs
    // and its tool's failure stays in the plug-in.
    services.geoToolEnabled = [] { return true; };
    services.identifyEnabled = [] { return true; };
    services.gpsEnabled = [] { return true; };
    openDocument();
    int ran = 0;
    for (const GuardedCommand& command : commands)
        ran += expectGuardedRun(command) ? 1 : 0;
    EXPECT_GE(ran, 25);
    // No failing command may leave a modal dialog open behind it.
    EXPECT_EQ(host::avAppModalDepth(), 0);
}

TEST_F(GuardWalkTest, EveryMenuItemAndButtonAnswersItsFailureValueWhenItsBodyThrows) {
    openDocument();
    // Set after the document is open, so opening it is not disturbed. The service slots stay empty
    // in this test, as the probe throws before a body can reach them.
    probeRecord().throws = true;
    int ran = 0;
    for (const GuardedCommand& command : everyCommand()) {
        expectFailedStates(command);
        ran += expectGuardedRun(command) ? 1 : 0;
    }
    // The items without a compute-enabled procedure ran their throwing bodies.
    EXPECT_GE(ran, 5);
    EXPECT_EQ(host::avAppModalDepth(), 0);
}

TEST_F(GuardWalkTest, EveryTableEntryAnswersItsFailureValueWhenItsBodyThrows) {
    // The table has to be created before it can be acquired, and both happen while the probe still
    // only records.
    ASSERT_TRUE(plugin::createExportedTable());
    // Acquired by name and version, as another plug-in does.
    const host::HFT table =
        host::hftAcquire(host::atomFromString(plugin::kExportedTableName), plugin::kExportedTableVersion);
    ASSERT_TRUE(table);
    using namespace vantorel::plugin;
    // Keyed by selector, with -1 given where 0 is not the failure value. Selectors 2 and 22 have
    // no check because they are expected to be empty, which leaves 40 of the 42. A new table entry
    // needs a line here and a higher count at the end.
    const std::map<std::uint32_t, GuardedEntryCheck> checks = {
        {1, entryCheck<&vantorel::libacro::PlotwiseNewClientId>("PlotwiseNewClientId")},
        {3, entryCheck<&PlotwiseActivePageIsGeoRegistered>("PlotwiseActivePageIsGeoRegistered")},
        {4, entryCheck<&PlotwiseMapframeAtPoint, -1>("PlotwiseMapframeAtPoint")},
        {5, entryCheck<&PlotwisePagePointToGeo>("PlotwisePagePointToGeo")},
        {6, entryCheck<&PlotwisePagePointToGeoInMapframe>("PlotwisePagePointToGeoInMapframe")},
        {7, entryCheck<&PlotwiseMapframeAtPointOnPage, -1>("PlotwiseMapframeAtPointOnPage")},
        {8, entryCheck<&PlotwisePagePointToGeoOnPage>("PlotwisePagePointToGeoOnPage")},
        {9, entryCheck<&PlotwiseGeoToPagePoint>("PlotwiseGeoToPagePoint")},
        {10, entryCheck<&PlotwiseGetGeoToolPoint>("PlotwiseGetGeoToolPoint")},
        {11, entryCheck<&PlotwiseSetGeoToolPoint>("PlotwiseSetGeoToolPoint")},
        {12, entryCheck<&PlotwiseClearGeoToolPoint>("PlotwiseClearGeoToolPoint")},
        {13, entryCheck<&PlotwiseDefaultMapframeIndex, -1>("PlotwiseDefaultMapframeIndex")},
        {14, entryCheck<&PlotwiseAddScriptMenuItem>("PlotwiseAddScriptMenuItem")},
        {15, entryCheck<&PlotwiseDiscardText>("PlotwiseDiscardText")},
        {16, entryCheck<&PlotwiseImportCollaborationFile>("PlotwiseImportCollaborationFile")},
        {17, entryCheck<&PlotwiseExportPinlores>("PlotwiseExportPinlores")},
        {18, entryCheck<&PlotwiseDeletePinlores>("PlotwiseDeletePinlores")},
        {19, entryCheck<&PlotwiseActivePageHasPinlores>("PlotwiseActivePageHasPinlores")},
        {20, entryCheck<&PlotwiseReturnFalse>("PlotwiseReturnFalse")},
        {21, entryCheck<&PlotwiseGetDocumentManager>("PlotwiseGetDocumentManager")},
        {23, entryCheck<&PlotwiseMouseMove3D>("PlotwiseMouseMove3D")},
        {24, entryCheck<&PlotwiseMouseClick3D>("PlotwiseMouseClick3D")},
        {25, entryCheck<&PlotwiseMeasureRefresh>("PlotwiseMeasureRefresh")},
        {26, entryCheck<&PlotwiseMeasureUndoPoint>("PlotwiseMeasureUndoPoint")},
        {27, entryCheck<&PlotwiseMeasureClear>("PlotwiseMeasureClear")},
        {28, entryCheck<&PlotwiseGeoToolUpdate3D>("PlotwiseGeoToolUpdate3D")},
        {29, entryCheck<&PlotwiseSetToolHooks>("PlotwiseSetToolHooks")},
        {30, entryCheck<&PlotwiseResetToolHooks>("PlotwiseResetToolHooks")},
        {31, entryCheck<&PlotwiseFit3DMapframeNeatline>("PlotwiseFit3DMapframeNeatline")},
        {32, entryCheck<&PlotwiseTranslateToBuffer>("PlotwiseTranslateToBuffer")},
        {33, entryCheck<&PlotwiseTranslateToString>("PlotwiseTranslateToString")},
        {34, entryCheck<&PlotwiseTranslateToASText>("PlotwiseTranslateToASText")},
        {35, entryCheck<&PlotwiseMessageBox>("PlotwiseMessageBox")},
        {36, entryCheck<&PlotwiseGetCommonDir>("PlotwiseGetCommonDir")},
        {37, entryCheck<&PlotwiseOpenPinloreFilter>("PlotwiseOpenPinloreFilter")},
        {38, entryCheck<&PlotwiseSharePinlores>("PlotwiseSharePinlores")},
        {39, entryCheck<&PlotwiseLaunchCollaborationManager>("PlotwiseLaunchCollaborationManager")},
        {40, entryCheck<&PlotwiseReapplyPinloreFilter>("PlotwiseReapplyPinloreFilter")},
        {41, entryCheck<&PlotwiseInit3DMapframeView>("PlotwiseInit3DMapframeView")},
        {42, entryCheck<&PlotwiseCheckMarkupPrerequisites>("PlotwiseCheckMarkupPrerequisites")},
    };
    probeRecord().throws = true;
    std::size_t served = 0;
    // Selectors start at 1, so the count itself is the last valid one.
    for (std::uint32_t selector = 1; selector <= host::hftSelectorCount(table); ++selector) {
        const host::HFTEntry entry = host::hftGetEntry(table, selector);
        if (!entry)
            continue;
        ++served;
        const auto check = checks.find(selector);
        // Has to be an assertion that stops the test, since the iterator is dereferenced just
        // below.
        ASSERT_NE(check, checks.end()) << "entry " << selector << " has no check";
        probeRecord().procedures.clear();
        bool failed = false;
        EXPECT_NO_THROW(failed = check->second.answersFailure(entry)) << "entry " << selector;
        EXPECT_TRUE(failed) << "entry " << selector << " answered something else than its failure value";
        // Exactly one name is expected, because the probe throws before the body could call
        // another guarded procedure. Stopping here also protects the access to the first element.
        ASSERT_EQ(probeRecord().procedures.size(), 1u) << "entry " << selector << " ran unguarded";
        const std::string& logged = probeRecord().procedures[0];
        // Cuts off the namespaces: "a::b::Name" becomes "Name". This catches an entry that sits
        // under the wrong selector even if its failure value happens to match.
        EXPECT_EQ(logged.substr(logged.rfind("::") + 2), check->second.procedure) << "entry " << selector;
    }
    // Without the exact count, an entry that had gone missing from the table would simply be
    // skipped by the loop above.
    EXPECT_EQ(served, 40u);
}

} // namespace
