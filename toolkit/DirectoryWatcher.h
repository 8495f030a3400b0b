#pragma once
// Watches one folder on a thread of its own and tells the observers, in
// batches, which file names were added, modified, removed or renamed.

#include "toolkit/Observer.h"
#include "toolkit/StringVec.h"
#include "toolkit/files/Path.h"

#include <atomic>
#include <cstdint>

namespace vantorel::toolkit {

class Thread;

// One batch of changes; names are relative to the watched folder, in UTF-8.
struct DirectoryChanges {
    // The action codes of the changes.
    enum Action : int32_t {
        // Changes were lost (the system could not keep up): the batch may
        // also hold the changes kept before the loss, and modified names
        // every file the folder holds.
        Overflow = 0,
        Added = 1,
        Removed = 2,
        Modified = 3,
        RenamedOldName = 4,
        RenamedNewName = 5,
    };

    StringVec added;
    StringVec modified;
    StringVec removed;
    // Entries whose name changed: oldNames[i] became newNames[i].
    StringVec oldNames;
    StringVec newNames;
    // The action of the batch's first change, in the order the system
    // recorded the changes. Changes that follow each other closely share a
    // batch, so the first action may belong to an earlier change than the
    // one an observer looks for: a write followed by a rename can give a
    // batch whose first action is Modified and that also holds the rename.
    // A rename that leads its batch gives RenamedOldName; a move out of the
    // folder that leads it gives Removed. Overflow in a batch that lost
    // changes, whatever came first.
    int32_t firstAction = Overflow;

    bool empty() const;
};

// The arguments of a watcher's notification: code 0 and the changes, which
// the arguments delete when they own them.
template <>
class TypedEventArgs<DirectoryChanges> : public EventArgs {
public:
    explicit TypedEventArgs(DirectoryChanges* changes, bool owns = true)
        : EventArgs(0), owns(owns), changes(changes) {}
    TypedEventArgs(const TypedEventArgs&) = delete;
    TypedEventArgs& operator=(const TypedEventArgs&) = delete;
    ~TypedEventArgs() override {
        if (owns)
            delete changes;
    }

    bool owns;
    DirectoryChanges* changes;
};

using DirectoryChangedEventArgs = TypedEventArgs<DirectoryChanges>;

// Observers receive update(watcher, DirectoryChangedEventArgs*) on the
// watcher's thread and must hand user-interface work to the user-interface
// thread themselves. Only files are reported; subfolders are not watched.
//
// Every change is reported once and batches come in the order of their
// changes, but how changes are grouped into batches depends on how quickly
// they follow each other and on when the worker reads them: a batch holds
// the changes that had arrived when it was read, so one batch may hold
// several operations and the records of one write may be split over two
// batches (a file can be named as modified in both). Only the two halves of
// a rename are kept together. Observers that wait for particular changes
// collect them across batches.
class DirectoryWatcher : public Subject {
public:
    // Does not start watching.
    explicit DirectoryWatcher(const Path& folder);
    // Stops the watcher when it still runs.
    ~DirectoryWatcher() override;

    // True at once when already running; otherwise starts the worker thread
    // and reports whether the thread started. Returns once the folder is
    // watched, so that no change made afterwards goes unreported. A folder
    // that cannot be watched ends the worker: running() turns false and
    // lastError() says why.
    bool start();
    // Nothing when not running; otherwise tells the worker to end and waits
    // for it. Called from the owner's thread.
    void stop();

    bool running() const { return running_.load(); }
    // The errno value that ended the watch; 0 after a requested stop.
    int lastError() const { return lastError_.load(); }
    const Path& folder() const { return folder_; }

private:
    struct StartSignal;

    static int threadMain(void* self);
    // Lets start() return; called by the worker once, when it watches the
    // folder or has failed to.
    void reportStarted();
    // Watches until stopped or failed; returns the errno value that ended it.
    int watch();
    void announce(DirectoryChanges* changes);

    std::atomic<int> lastError_{0};
    std::atomic<bool> running_{false};
    Path folder_;
    Thread* thread_ = nullptr;
    // Readable while a stop is requested.
    int stopEvent_ = -1;
    // Set by start() while it waits for the worker.
    StartSignal* startSignal_ = nullptr;
};

} // namespace vantorel::toolkit
