#include "toolkit/files/ReplaceFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantorel::toolkit {

namespace {

std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

[[noreturn]] void throwFailure(const char* step, const std::string& path, int error) {
    const String message = String::format("Cannot %s %s: %s", step, path.c_str(), std::strerror(error));
    throw FileReplaceError(message.c_str());
}

// A unique empty file beside path, made exclusively; its name begins with a
// dot, the file name and tag so that one left by a crash shows what it was.
// A failure throws with the step's text.
std::string makeUniqueFile(const std::string& path, const char* tag, const char* step) {
    const std::string folder = folderOf(path);
    std::string pattern = folder + "." + path.substr(folder.size()) + tag + "XXXXXX";
    const int fd = mkostemp(&pattern[0], O_CLOEXEC);
    if (fd < 0)
        throwFailure(step, path, errno);
    close(fd);
    return pattern;
}

// The permission bits a newly created file gets under the process's umask,
// read without changing it: setting it to read it back would let another
// thread's new file through with no mask at all.
mode_t newFileMode() {
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = mode_t(value);
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

// The permissions the new file gets: those of the file it replaces, made
// writable by its owner, or the usual ones of a new file.
mode_t replacementMode(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return (st.st_mode & 07777) | S_IWUSR;
    return newFileMode();
}

// Writes n bytes to the file at path; errno tells a failure.
bool writeBytes(const std::string& path, const void* bytes, size_t n) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto* data = static_cast<const char*>(bytes);
    bool written = true;
    for (size_t done = 0; written && done < n;) {
        const ssize_t step = ::write(fd, data + done, n - done);
        if (step < 0 && errno == EINTR)
            continue;
        written = step > 0;
        done += written ? size_t(step) : 0;
    }
    const int error = errno;
    if (close(fd) != 0)
        return false;
    errno = error;
    return written;
}

// 0, or the errno of the failed open or sync.
int syncPath(const std::string& path, int flags) {
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = fsync(fd) == 0 ? 0 : errno;
    if (close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

} // namespace

struct FileSetReplacement::State {
    struct Entry {
        std::string target;
        std::string temporary;
        // The old file's second name while the set is put in place.
        std::string backup;
        bool renamed = false;
    };
    std::vector<Entry> entries;
    StepHook hook;
    bool committed = false;

    void step(Step s, const std::string& target) {
        if (hook)
            hook(s, String(target));
    }
    Entry* find(const std::string& target) {
        for (Entry& entry : entries) {
            if (entry.target == target)
                return &entry;
        }
        return nullptr;
    }
    void removeBackups() {
        for (Entry& entry : entries) {
            if (!entry.backup.empty())
                unlink(entry.backup.c_str());
            entry.backup.clear();
        }
    }
    // Gives the targets already replaced their old files back (or removes
    // the new file where there was none); the text of what could not go
    // back, empty when all did.
    std::string restore();
    void keepOldFiles();
};

void FileSetReplacement::State::keepOldFiles() {
    // A second name for each existing target, so that its old contents can
    // go back should a later rename fail. A hard link leaves the target in
    // place meanwhile.
    for (Entry& entry : entries) {
        struct stat st;
        if (lstat(entry.target.c_str(), &st) != 0)
            continue;
        std::string name = makeUniqueFile(entry.target, ".old", "keep the old file");
        unlink(name.c_str());
        if (link(entry.target.c_str(), name.c_str()) != 0)
            throwFailure("keep the old file", entry.target, errno);
        entry.backup = name;
    }
}

std::string FileSetReplacement::State::restore() {
    std::string lost;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        if (!it->renamed)
            continue;
        step(Step::kRestoring, it->target);
        const bool back = it->backup.empty() ? unlink(it->target.c_str()) == 0
                                             : rename(it->backup.c_str(), it->target.c_str()) == 0;
        if (!back && !it->backup.empty())
            lost += String::format("; the old %s is kept as %s", it->target.c_str(), it->backup.c_str()).c_str();
        // Put back, or kept under its second name: never removed.
        it->backup.clear();
        it->renamed = false;
    }
    return lost;
}

FileSetReplacement::FileSetReplacement() : state_(std::make_unique<State>()) {}

FileSetReplacement::~FileSetReplacement() {
    try {
        discard();
    } catch (...) {
        // A hook that throws while the object goes changes nothing here.
    }
}

void FileSetReplacement::setStepHook(StepHook hook) { state_->hook = std::move(hook); }

String FileSetReplacement::temporaryFor(const String& target) {
    const std::string path = target.toStdString();
    if (const State::Entry* entry = state_->find(path))
        return String(entry->temporary);
    state_->entries.push_back({path, makeUniqueFile(path, ".new", "create a temporary file for"), std::string(), false});
    state_->step(Step::kCreated, path);
    return String(state_->entries.back().temporary);
}

String FileSetReplacement::findTemporary(const String& target) const {
    const State::Entry* entry = state_->find(target.toStdString());
    return entry ? String(entry->temporary) : String();
}

void FileSetReplacement::drop(const String& target) {
    auto& entries = state_->entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->target == target.toStdString()) {
            unlink(it->temporary.c_str());
            entries.erase(it);
            return;
        }
    }
}

size_t FileSetReplacement::count() const { return state_->entries.size(); }

String FileSetReplacement::targetAt(size_t index) const { return String(state_->entries.at(index).target); }

void FileSetReplacement::commit() {
    State& s = *state_;
    if (s.committed)
        return;
    try {
        for (State::Entry& entry : s.entries) {
            if (chmod(entry.temporary.c_str(), replacementMode(entry.target)) != 0)
                throwFailure("finish the temporary file for", entry.target, errno);
            if (const int error = syncPath(entry.temporary, O_RDONLY))
                throwFailure("write", entry.target, error);
        }
        s.step(Step::kCommitting, std::string());
        // One file replaces its target in one step: nothing to put back.
        if (s.entries.size() > 1)
            s.keepOldFiles();
        for (State::Entry& entry : s.entries) {
            if (rename(entry.temporary.c_str(), entry.target.c_str()) != 0) {
                const int error = errno;
                const std::string lost = s.restore();
                const String message = String::format("Cannot replace %s: %s%s", entry.target.c_str(),
                                                      std::strerror(error), lost.c_str());
                throw FileReplaceError(message.c_str());
            }
            entry.renamed = true;
            s.step(Step::kRenamed, entry.target);
        }
    } catch (...) {
        // A hook that threw after a rename leaves files to put back.
        s.restore();
        s.removeBackups();
        discard();
        throw;
    }
    s.committed = true;
    s.removeBackups();
    // The renames last only once the folders are on disk too. A folder
    // that cannot be synced leaves the files in place all the same.
    std::vector<std::string> folders;
    for (const State::Entry& entry : s.entries) {
        const std::string folder = folderOf(entry.target);
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const std::string& folder : folders)
        syncPath(folder.empty() ? std::string(".") : folder, O_RDONLY | O_DIRECTORY);
}

void FileSetReplacement::discard() {
    State& s = *state_;
    if (s.committed)
        return;
    bool any = false;
    for (const State::Entry& entry : s.entries)
        any = any || !entry.renamed;
    if (!any)
        return;
    s.step(Step::kDiscarding, std::string());
    for (State::Entry& entry : s.entries) {
        if (!entry.renamed)
            unlink(entry.temporary.c_str());
    }
    s.entries.clear();
}

void replaceFileContents(const String& path, const void* bytes, size_t n) {
    replaceFileWhenWhole(path, [&](const String& temporary) {
        if (!writeBytes(temporary.toStdString(), bytes, n))
            throwFailure("write", path.toStdString(), errno);
    });
}

void replaceFileWhenWhole(const String& path, const std::function<void(const String&)>& write) {
    FileSetReplacement replacement;
    write(replacement.temporaryFor(path));
    replacement.commit();
}

} // namespace vantorel::toolkit
