#pragma once
// One upload being written into the inbox folder. The bytes go to a file of
// a unique name in the inbox's hidden staging folder ".incoming/", which the
// inbox watcher does not look into; commit() moves that file into the inbox
// under a name no file has yet, so the inbox only ever shows complete files
// and a package received earlier (even a read-only one) is never replaced:
// a second "pkg.twz" is stored as "pkg (2).twz", a third as "pkg (3).twz",
// and uploads of one name at the same time each get their own.
//
// The inbox's file system is kept from filling up: keepsReserve() tells
// whether it would still have the reserve free after more bytes.
//
// Failure: every operation reports false (commit an empty name), keeps the
// cause's errno for lastError(), and leaves no staging file behind once the
// object is gone; nothing throws. One object
// per upload, used by one thread; several objects may work on the same
// inbox at once.

#include <cstdint>
#include <string>

namespace vantorel::webkit {

class InboxUpload {
public:
    // Bytes the inbox's file system keeps free by default: 128 MiB.
    static constexpr uint64_t kDefaultReserveBytes = uint64_t(128) << 20;
    // Names tried for one upload ("name.twz", "name (2).twz" ... up to this
    // number) before commit gives up.
    static constexpr int kMaxNameTries = 10000;

    // The inbox folder must exist; nothing is made yet.
    explicit InboxUpload(std::string inbox, uint64_t reserveBytes = kDefaultReserveBytes);
    // Removes the staging file unless it was committed.
    ~InboxUpload();
    InboxUpload(const InboxUpload&) = delete;
    InboxUpload& operator=(const InboxUpload&) = delete;

    // Makes the staging folder when missing and a new staging file in it.
    // False when the inbox is empty, missing or not a writable folder.
    bool open();
    // Appends the bytes; false after a failed write (disk full...).
    bool write(const char* bytes, size_t count);
    // Closes the staging file and moves it to inbox/baseName + extension,
    // or to the first of "baseName (2)" + extension, "baseName (3)" +
    // extension ... that does not exist, chosen atomically. Returns the
    // stored file's name; empty when that fails (the staging file is then
    // removed).
    std::string commit(const std::string& baseName, const std::string& extension);

    // True when the inbox's file system would keep at least the reserve
    // free after moreBytes more were written; also true when its free space
    // cannot be read (writing then fails on its own).
    bool keepsReserve(uint64_t moreBytes) const;
    // The inbox's free bytes, for messages; 0 when unknown.
    uint64_t freeBytes() const;
    uint64_t reserveBytes() const { return reserveBytes_; }

    // The errno of the last failed operation; 0 before any failed.
    int lastError() const { return lastError_; }
    // Whether a failure of that errno means the inbox's file system is out
    // of room: of blocks, of inodes (both ENOSPC), or of the user's quota
    // (EDQUOT).
    static bool outOfRoom(int error);

    // The staging file's path while open, for messages.
    const std::string& stagingPath() const { return stagingPath_; }

private:
    void discard();
    // Keeps errno as the last error; returns false.
    bool failed();
    // Moves the closed staging file to inbox/fileName unless that exists;
    // false (errno EEXIST) when it does.
    bool moveWithoutReplacing(const std::string& fileName);
    bool readFreeBytes(uint64_t& free) const;

    std::string inbox_;
    uint64_t reserveBytes_;
    std::string stagingPath_;
    int fd_ = -1;
    int lastError_ = 0;
};

} // namespace vantorel::webkit
