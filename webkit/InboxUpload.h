#pragma once
// One upload being written into the inbox folder. The bytes go to a file of
// a unique name in the inbox's hidden staging folder ".incoming/", which the
// inbox watcher does not look into; commit() renames that file over the
// target, so the inbox only ever shows complete files, and uploads of the
// same name at the same time never mix their bytes (the last rename wins).
//
// Failure: every operation reports false and leaves no staging file behind
// once the object is gone; nothing throws. One object per upload, used by
// one thread; several objects may work on the same inbox at once.

#include <string>

namespace vantorel::webkit {

class InboxUpload {
public:
    // The inbox folder must exist; nothing is made yet.
    explicit InboxUpload(std::string inbox);
    // Removes the staging file unless it was committed.
    ~InboxUpload();
    InboxUpload(const InboxUpload&) = delete;
    InboxUpload& operator=(const InboxUpload&) = delete;

    // Makes the staging folder when missing and a new staging file in it.
    // False when the inbox is empty, missing or not a writable folder.
    bool open();
    // Appends the bytes; false after a failed write (disk full...).
    bool write(const char* bytes, size_t count);
    // Closes the staging file and renames it over inbox/fileName. False when
    // that fails; the staging file is then removed.
    bool commit(const std::string& fileName);

    // The staging file's path while open, for messages.
    const std::string& stagingPath() const { return stagingPath_; }

private:
    void discard();

    std::string inbox_;
    std::string stagingPath_;
    int fd_ = -1;
};

} // namespace vantorel::webkit
