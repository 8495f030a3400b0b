#include "toolkit/DirectoryWatcher.h"

#include "toolkit/Thread.h"
#include "toolkit/files/DirectoryListing.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace vantorel::toolkit {

namespace {

constexpr size_t BufferLength = 16384;

// Name changes, writes, attribute and size changes of the folder's entries,
// not of its subfolders' entries.
constexpr uint32_t WatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM |
                               IN_MOVED_TO | IN_ONLYDIR;

class FdCloser {
public:
    explicit FdCloser(int fd) : fd_(fd) {}
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
    ~FdCloser() { ::close(fd_); }

private:
    int fd_;
};

void drainEvent(int eventFd) {
    uint64_t count;
    while (::read(eventFd, &count, sizeof count) < 0 && errno == EINTR) {
    }
}

// Turns the records of one or more reads into one batch of changes. The two
// halves of a rename arrive as separate records joined by a cookie; a half
// whose partner never comes is a move into or out of the folder.
class BatchBuilder {
public:
    explicit BatchBuilder(String folderText) : folderText_(std::move(folderText)) {}

    void take(const inotify_event& event) {
        lastAwaitsPartner_ = false;
        if (event.mask & IN_Q_OVERFLOW) {
            overflow_ = true;
            noteFirst(DirectoryChanges::Overflow);
            return;
        }
        if (event.mask & IN_IGNORED) {
            folderGone_ = true;
            return;
        }
        // Only files are reported, as the watch is on file names.
        if ((event.mask & IN_ISDIR) || event.len == 0)
            return;
        String name(event.name);
        if (event.mask & IN_MOVED_FROM) {
            movedFrom(event.cookie, name);
            lastAwaitsPartner_ = true;
        } else if (event.mask & IN_MOVED_TO)
            movedTo(event.cookie, name);
        else if (event.mask & IN_CREATE)
            record(changes_->added, DirectoryChanges::Added, name);
        else if (event.mask & IN_DELETE)
            removed(name);
        else if (event.mask & (IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE)) {
            noteFirst(DirectoryChanges::Modified);
            // One write gives both a modification and a close record.
            changes_->modified.addUnique(name);
        }
    }

    // The system queues a rename's new name right behind its old one, so
    // only a first half that ended the records read so far may still find
    // its partner; one followed by other records is a move out of the
    // folder. (Waiting on any unpaired half would spend the batch's reads
    // on a file that left the folder and split a later rename in two.)
    bool awaitsRenameTarget() const { return lastAwaitsPartner_; }
    bool folderGone() const { return folderGone_; }

    // The batch to announce, or null when nothing is to be told.
    std::unique_ptr<DirectoryChanges> finish() {
        // Removals are listed in the order of their records; a move out of
        // the folder counts as one once its partner has not come.
        for (const Removal& removal : removals_) {
            if (removal.first)
                changes_->firstAction = DirectoryChanges::Removed;
            changes_->removed.add(removal.name);
        }
        removals_.clear();
        if (overflow_) {
            // The overflow record comes last in the queue, after the records
            // that were kept; the batch is marked by it whatever came first,
            // so that observers can tell that changes were lost.
            changes_->firstAction = DirectoryChanges::Overflow;
            // The lost records may have announced any file: name them all.
            StringVec files, folders;
            listDirectory(files, folders, folderText_);
            for (uint32_t i = 0; i < files.count(); ++i)
                changes_->modified.addUnique(files[i]);
            return std::move(changes_);
        }
        if (changes_->empty())
            return nullptr;
        return std::move(changes_);
    }

private:
    // A deletion, or the first half of a rename that a later record may
    // still pair with its new name.
    struct Removal {
        String name;
        bool byMove;
        uint32_t cookie;
        bool first; // a move that was the first change of the batch
    };

    void noteFirst(int32_t action) {
        if (!sawFirst_) {
            sawFirst_ = true;
            changes_->firstAction = action;
        }
    }

    void record(StringVec& list, int32_t action, const String& name) {
        noteFirst(action);
        list.add(name);
    }

    void removed(const String& name) {
        noteFirst(DirectoryChanges::Removed);
        removals_.push_back({name, false, 0, false});
    }

    void movedFrom(uint32_t cookie, const String& name) {
        removals_.push_back({name, true, cookie, !sawFirst_});
        noteFirst(DirectoryChanges::RenamedOldName);
    }

    void movedTo(uint32_t cookie, const String& name) {
        for (auto it = removals_.begin(); it != removals_.end(); ++it) {
            if (it->byMove && it->cookie == cookie) {
                changes_->oldNames.add(it->name);
                changes_->newNames.add(name);
                removals_.erase(it);
                return;
            }
        }
        record(changes_->added, DirectoryChanges::Added, name);
    }

    String folderText_;
    std::unique_ptr<DirectoryChanges> changes_ = std::make_unique<DirectoryChanges>();
    std::vector<Removal> removals_;
    bool sawFirst_ = false;
    // The last record taken was the first half of a rename.
    bool lastAwaitsPartner_ = false;
    bool overflow_ = false;
    bool folderGone_ = false;
};

// Reads what the watch holds into the builder; an errno value on failure.
int readChanges(int watchFd, BatchBuilder& builder) {
    alignas(inotify_event) char buffer[BufferLength];
    ssize_t length;
    while ((length = ::read(watchFd, buffer, sizeof buffer)) < 0 && errno == EINTR) {
    }
    if (length < 0)
        return errno;
    for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        builder.take(*event);
        offset += sizeof(inotify_event) + event->len;
    }
    return 0;
}

// The system queues both halves of a rename in one call, but a read may
// fall between them; a short wait keeps the halves in one batch.
constexpr int RenameTargetWaitMs = 100;
constexpr int MaxReadsPerBatch = 4;

bool readableSoon(int fd) {
    pollfd pfd{fd, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&pfd, 1, RenameTargetWaitMs)) < 0 && errno == EINTR) {
    }
    return ready == 1 && (pfd.revents & POLLIN);
}

String folderWithSlash(const Path& folder) {
    String text = folder.text();
    if (!folder.endsWithSlash())
        text += "/";
    return text;
}

} // namespace

bool DirectoryChanges::empty() const {
    return added.count() == 0 && modified.count() == 0 && removed.count() == 0 && oldNames.count() == 0 &&
           newNames.count() == 0;
}

struct DirectoryWatcher::StartSignal {
    std::mutex mutex;
    std::condition_variable started;
    bool done = false;
};

DirectoryWatcher::DirectoryWatcher(const Path& folder)
    : folder_(folder), stopEvent_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

DirectoryWatcher::~DirectoryWatcher() {
    // A worker left running would call into a destroyed watcher.
    stop();
    deleteThread(thread_);
    if (stopEvent_ >= 0)
        ::close(stopEvent_);
}

bool DirectoryWatcher::start() {
    if (running_.load())
        return true;
    if (stopEvent_ < 0)
        return false;
    // A worker that ended by itself is still to be joined.
    deleteThread(thread_);
    thread_ = nullptr;
    drainEvent(stopEvent_);
    lastError_.store(0);
    running_.store(true);
    StartSignal signal;
    startSignal_ = &signal;
    thread_ = new Thread(threadMain, this);
    if (!thread_->joinable()) {
        startSignal_ = nullptr;
        deleteThread(thread_);
        thread_ = nullptr;
        running_.store(false);
        return false;
    }
    std::unique_lock<std::mutex> lock(signal.mutex);
    signal.started.wait(lock, [&] { return signal.done; });
    return true;
}

void DirectoryWatcher::stop() {
    if (!running_.exchange(false))
        return;
    uint64_t one = 1;
    while (::write(stopEvent_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_->state()->setStatus(Thread::State::StopRequested);
    deleteThread(thread_);
    thread_ = nullptr;
}

int DirectoryWatcher::threadMain(void* self) {
    auto* watcher = static_cast<DirectoryWatcher*>(self);
    int error = watcher->watch();
    watcher->lastError_.store(error);
    watcher->running_.store(false);
    watcher->reportStarted();
    return error;
}

void DirectoryWatcher::reportStarted() {
    StartSignal* signal = startSignal_;
    if (!signal)
        return;
    startSignal_ = nullptr;
    std::lock_guard<std::mutex> lock(signal->mutex);
    signal->done = true;
    signal->started.notify_all();
}

int DirectoryWatcher::watch() {
    int watchFd = ::inotify_init1(IN_CLOEXEC);
    if (watchFd < 0)
        return errno;
    FdCloser closer(watchFd);
    if (::inotify_add_watch(watchFd, folder_.c_str(), WatchMask) < 0)
        return errno;
    reportStarted();
    const String folderText = folderWithSlash(folder_);
    for (;;) {
        pollfd fds[2] = {{watchFd, POLLIN, 0}, {stopEvent_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (fds[1].revents) {
            drainEvent(stopEvent_);
            return 0;
        }
        if (!(fds[0].revents & POLLIN))
            return EIO;
        BatchBuilder builder(folderText);
        // The second half of a rename may follow in the next read; a few
        // reads at most, so that a steady stream of changes is still
        // announced.
        int reads = 0;
        do {
            if (int error = readChanges(watchFd, builder))
                return error;
        } while (++reads < MaxReadsPerBatch && builder.awaitsRenameTarget() && readableSoon(watchFd));
        announce(builder.finish().release());
        if (builder.folderGone())
            return ENOENT;
    }
}

void DirectoryWatcher::announce(DirectoryChanges* changes) {
    if (!changes)
        return;
    DirectoryChangedEventArgs args(changes);
    notifyAll(&args);
}

} // namespace vantorel::toolkit
