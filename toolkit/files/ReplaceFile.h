#pragma once
// Replacing files only once they are whole. New contents go to temporary
// files in the target's own folder (so that a rename can put them in place
// in one step); a reader of the target sees the old file or the new one,
// never a part. A temporary file is created exclusively under a unique
// name, flushed to disk before it is renamed, and the folder is flushed
// after the rename. A temporary file that is not put in place is removed.
//
// Permissions: a new file replaces an existing one even when that one is
// read-only; it keeps the old file's permission bits, made writable by the
// owner, and its owner and group where the system allows (otherwise they
// are the process's). A file that did not exist gets the usual permissions
// of a new file (0666 less the umask).
//
// Links: a target that is a symbolic link keeps being one; the file it
// finally names (links followed, relative ones from their own folder) is
// replaced, with the temporary file beside that one. A file with several
// hard links gets its new contents written into it once the temporary file
// is whole (then removed), so that every name of it sees them; one that
// cannot be opened for writing is replaced as above. Should the write fail
// part-way, a set gives it its old contents back, and a single file's
// message names the temporary file that keeps the new ones.
//
// Leftovers: temporary files are named "." + file name + ".new-" + process
// id + "-" and six random letters, locked (flock) by their writer while it
// holds them. Naming a target removes the ones a crashed writer left beside
// it: those of its exact name whose process is gone (or, made before the
// name carried one, that show none) and that nobody holds locked. Another
// process's file still being written is never touched.
//
// Failures of these steps throw FileReplaceError, whose text names the file
// and the system's reason.
//
// Threads: nothing is shared; the umask is read without being changed.

#include "toolkit/Exception.h"
#include "toolkit/String.h"

#include <cstddef>
#include <functional>
#include <memory>

namespace vantorel::toolkit {

class FileReplaceError : public common::AdHocException {
public:
    using common::AdHocException::AdHocException;
};

// Writes a file that replaces path only once it is whole: write gets the
// path of a new, empty temporary file in path's folder and fills it
// (opening it again with truncation is fine); once write returns, the file
// is put in place. When write throws, or a step of the helper fails, the
// temporary file is removed and an existing file at path is left as it
// was: write's exception goes on to the caller, the helper's own failures
// throw FileReplaceError. path's folder must exist.
void replaceFileWhenWhole(const String& path, const std::function<void(const String&)>& write);

// replaceFileWhenWhole with n bytes as the new contents; a failure to
// write them throws FileReplaceError naming path.
void replaceFileContents(const String& path, const void* bytes, size_t n);

// Several files that replace their targets together: each is written under
// a temporary name, and commit puts them all in place only when all are
// whole. When a rename fails part-way, the targets already replaced get
// their old files back, so the old set stays as it was. Not committed, the
// temporary files are removed when the object goes (or by discard).
class FileSetReplacement {
public:
    // The steps that the hook sees, each with the target's path: a
    // temporary file was made for it; the renames are about to start (the
    // path is empty); its temporary file took its name; its old file is
    // being put back; the temporary files are about to be removed (empty).
    enum class Step { kCreated, kCommitting, kRenamed, kRestoring, kDiscarding };
    // Called at each step on the thread that takes it. Tests use it to
    // change the folder between steps; a hook that throws ends the step as
    // a failure of it would.
    using StepHook = std::function<void(Step step, const String& target)>;

    FileSetReplacement();
    ~FileSetReplacement();
    FileSetReplacement(const FileSetReplacement&) = delete;
    FileSetReplacement& operator=(const FileSetReplacement&) = delete;

    void setStepHook(StepHook hook);

    // The temporary file for target, made (empty) the first time a target
    // is named; the same path after that. Throws FileReplaceError naming
    // target when it cannot be made.
    String temporaryFor(const String& target);
    // The temporary file made for target, or empty when there is none.
    String findTemporary(const String& target) const;
    // Removes target's temporary file and forgets the target.
    void drop(const String& target);
    // The targets in the order they were first named.
    size_t count() const;
    String targetAt(size_t index) const;

    // Puts every temporary file in place, in the order the targets were
    // named. Throws FileReplaceError naming the file whose step failed, after
    // removing the temporary files and giving the targets already replaced
    // their old files back. Should an old file not go back, its contents
    // are kept under the name the message gives. A set commits once.
    void commit();
    // Removes the temporary files (those already in place stay).
    void discard();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vantorel::toolkit
