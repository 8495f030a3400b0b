/*
 * Opens, reads and changes registry keys kept in hive files, with RegistryHive holding the parsed
 * contents in memory. Reads go through loadHive without a lock, because replaceFile swaps in a
 * complete file by rename. Changes go through changeHive, which makes the folder, takes the lock,
 * loads the hive, runs the caller's function on it and rewrites the file if that function reports
 * a modification. A RegistryKey keeps just a file name and a key path, so a method looks its key
 * up again in freshly loaded contents and may find it gone.
 */
#include "platform/Registry.h"

#include "platform/RegistryHive.h"
#include "platform/SpecialFolders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>

namespace platform {

namespace {

// Reads errno, so call it straight after the failing call, before close or unlink can overwrite
// errno.
std::string systemError(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Creates the folder and its missing parents.
bool makeFolders(const std::string& folder, std::string& error) {
    // Starts at 1 so that the leading '/' of an absolute path isn't passed to mkdir. "/a/b" stops
    // at index 2 and 4 and makes "/a", then "/a/b".
    for (size_t slash = 1; slash <= folder.size(); ++slash) {
        if (slash != folder.size() && folder[slash] != '/')
            continue;
        std::string part = folder.substr(0, slash);
        // EEXIST is the usual result for the upper folders, and it also covers another process
        // making the same folder at the same moment.
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            error = systemError("cannot create the folder", part);
            return false;
        }
    }
    return true;
}

// "/a/b.reg" gives "/a", "/b.reg" gives "/" and a bare "b.reg" gives ".".
std::string folderOf(const std::string& file) {
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
}

// Reads and parses a hive file; a missing file is an empty hive.
RegistryStatus loadHive(const std::string& file, RegistryHive& hive, std::string& error) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // The hive stays as the caller passed it, which is why callers hand in a newly built one.
        if (errno == ENOENT)
            return RegistryStatus::Ok;
        error = systemError("cannot open the registry file", file);
        return RegistryStatus::IoError;
    }
    std::string text;
    char buffer[65536];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // The message is built before close, which may change errno.
            error = systemError("cannot read the registry file", file);
            ::close(fd);
            return RegistryStatus::IoError;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    std::string why;
    if (!hive.parse(text, why)) {
        error = "the registry file " + file + " is damaged (" + why + "); it is left unchanged";
        return RegistryStatus::Corrupt;
    }
    return RegistryStatus::Ok;
}

// write may take less than it is given, so the loop goes on from there: with 4 of 10 bytes
// written, the next call passes 6 from offset 4. On false, errno is still that of the failed
// write, for the caller's message.
bool writeAll(int fd, const std::string& text) {
    for (size_t done = 0; done < text.size();) {
        ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

// Replaces the file by a temporary file beside it, flushed to disk first, so
// that readers see either the old or the new contents, whole.
RegistryStatus replaceFile(const std::string& file, const std::string& text, std::string& error) {
    static std::atomic<unsigned> counter{0};
    // The process id separates processes, and the counter separates threads and repeated calls
    // within one, as in "hkcu.reg.tmp.412.0". The name stays in the hive's folder because rename
    // can't move a file to another file system.
    std::string temporary = file + ".tmp." + std::to_string(getpid()) + "." + std::to_string(counter++);
    // O_EXCL makes the open fail on a name that is already present instead of writing into that
    // file.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = systemError("cannot create", temporary);
        return RegistryStatus::IoError;
    }
    // fsync has to succeed before the rename; otherwise a crash could leave the hive's name on
    // contents that had not reached the disk.
    bool written = writeAll(fd, text) && fsync(fd) == 0;
    if (!written)
        error = systemError("cannot write", temporary);
    // close can report a delayed write error. It runs in either case to release the descriptor,
    // but its error is recorded only when no earlier one is in the message.
    if (::close(fd) != 0 && written) {
        error = systemError("cannot write", temporary);
        written = false;
    }
    if (written && rename(temporary.c_str(), file.c_str()) != 0) {
        error = systemError("cannot replace", file);
        written = false;
    }
    // The old file is still in place after a failure, so removing the temporary one is the whole
    // cleanup.
    if (!written) {
        unlink(temporary.c_str());
        return RegistryStatus::IoError;
    }
    return RegistryStatus::Ok;
}

// An exclusive flock on "<file>.lock", held for the object's lifetime. flock
// locks belong to the open file, so threads of one process exclude each other
// too.
class HiveLock {
public:
    explicit HiveLock(const std::string& file) : path_(file + ".lock") {}
    // Closing the descriptor releases the lock. fd_ is still -1 if acquire was not called or could
    // not open the file.
    ~HiveLock() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // A copy would close the same descriptor and so drop the lock early.
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

    // Blocks until the current holder lets go. Call it once per object, as it overwrites fd_
    // without closing an earlier descriptor.
    bool acquire(std::string& error) {
        // The lock needs a file of its own because replaceFile puts a new file under the hive's
        // name: a lock on the hive would stay with the old file while a newcomer locked the new
        // one. O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor and
        // prolonging the lock.
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            error = systemError("cannot open the lock file", path_);
            return false;
        }
        int result;
        while ((result = flock(fd_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (result != 0)
            error = systemError("cannot lock", path_);
        return result == 0;
    }

private:
    std::string path_;
    int fd_ = -1;
};

// Applies a change to the hive file under its lock. The change reports
// whether it modified the hive; only then is the file rewritten.
using HiveChange = std::function<RegistryStatus(RegistryHive& hive, bool& modified, std::string& error)>;

// The order matters. The folder must exist before the lock file can be created in it, and the hive
// must be loaded after the lock is taken, or a change written in between would be lost. The lock
// ends when this function returns, after the rename.
RegistryStatus changeHive(const std::string& file, const HiveChange& change, std::string& error) {
    if (!makeFolders(folderOf(file), error))
        return RegistryStatus::IoError;
    HiveLock lock(file);
    if (!lock.acquire(error))
        return RegistryStatus::IoError;
    RegistryHive hive;
    RegistryStatus status = loadHive(file, hive, error);
    bool modified = false;
    if (status == RegistryStatus::Ok)
        status = change(hive, modified, error);
    // If the change fails, whatever it did to the hive in memory is dropped and the file stays as
    // it was.
    if (status == RegistryStatus::Ok && modified)
        status = replaceFile(file, hive.serialize(), error);
    return status;
}

std::string keyNotFound(const std::string& path) {
    return "the registry key \"" + path + "\" does not exist";
}

} // namespace

// Shifting fixes the byte order whatever the machine's own is: 258 is 0x0102 and becomes the bytes
// 02 01 00 00.
RegistryValue RegistryValue::int32(uint32_t number) {
    std::string data(4, '\0');
    for (int i = 0; i < 4; ++i)
        data[i] = static_cast<char>(number >> (8 * i));
    return {RegistryType::Int32, data};
}

bool RegistryValue::toInt32(uint32_t& number) const {
    if (type != RegistryType::Int32 || data.size() != 4)
        return false;
    // Begins with the most significant byte, at index 3: for 02 01 00 00 the number goes 0, 0, 1,
    // 258. The unsigned char cast stops bytes from 0x80 up from being sign-extended over the
    // higher bits.
    number = 0;
    for (int i = 3; i >= 0; --i)
        number = number << 8 | static_cast<unsigned char>(data[i]);
    return true;
}

std::string registryHiveFile(Hive hive) {
    const char* name = hive == Hive::CurrentUser ? "hkcu.reg" : "hklm.reg";
    std::string folder = environmentValue("VANTOREL_REGISTRY_DIR");
    if (folder.empty() && hive == Hive::LocalMachine) {
        folder = environmentValue("VANTOREL_HKLM_DIR");
        if (folder.empty())
            folder = pathBelow(installPrefix(), "share/vantorel");
    }
    if (folder.empty()) {
        folder = environmentValue("XDG_CONFIG_HOME");
        // A relative XDG_CONFIG_HOME is ignored like an unset one, as the XDG rules ask; it would
        // tie the hive's place to the current directory.
        if (folder.empty() || folder[0] != '/')
            folder = pathBelow(homeFolder(), ".config");
        folder = pathBelow(normalizeFolderPath(folder), "vantorel");
    }
    return pathBelow(normalizeFolderPath(folder), name);
}

// Hands back the status so that a caller can record the message and leave in one statement.
// Success doesn't clear the text, so lastError() is meaningful only after a status other than Ok.
RegistryStatus RegistryKey::fail(RegistryStatus status, std::string text) {
    lastError_ = std::move(text);
    return status;
}

// Stores the message itself, so callers just return InvalidArgument without another fail.
RegistryStatus RegistryKey::requireOpen() {
    return open_ ? RegistryStatus::Ok : fail(RegistryStatus::InvalidArgument, "the registry key is not open");
}

void RegistryKey::close() {
    open_ = false;
    file_.clear();
    path_.clear();
}

RegistryStatus RegistryKey::open(Hive hive, const std::string& path) {
    // Closing first means that a failed open leaves the handle closed, not on its former key.
    close();
    std::string error;
    if (!checkKeyPath(path, error))
        return fail(RegistryStatus::InvalidArgument, error);
    std::string file = registryHiveFile(hive);
    RegistryHive contents;
    RegistryStatus status = loadHive(file, contents, error);
    if (status != RegistryStatus::Ok)
        return fail(status, error);
    const RegistryHiveKey* key = contents.find(path);
    if (!key)
        return fail(RegistryStatus::NotFound, keyNotFound(path));
    open_ = true;
    file_ = file;
    // This is the stored spelling, which may differ in case from the path asked for. It is copied
    // because key points into the local contents.
    path_ = key->path;
    return RegistryStatus::Ok;
}

RegistryStatus RegistryKey::create(Hive hive, const std::string& path) {
    close();
    std::string error;
    if (!checkKeyPath(path, error))
        return fail(RegistryStatus::InvalidArgument, error);
    std::string file = registryHiveFile(hive);
    std::string spelling;
    // The hive reports a modification only when it had to add a key, so creating an existing key
    // doesn't rewrite the file. The spelling is copied out inside the function because the hive is
    // gone once changeHive returns.
    RegistryStatus status = changeHive(
        file,
        [&](RegistryHive& contents, bool& modified, std::string&) {
            spelling = contents.create(path, modified).path;
            return RegistryStatus::Ok;
        },
        error);
    if (status != RegistryStatus::Ok)
        return fail(status, error);
    open_ = true;
    file_ = file;
    path_ = spelling;
    return RegistryStatus::Ok;
}

// Reads the hive afresh and finds this handle's key in it.
RegistryStatus RegistryKey::loadOpenKey(RegistryHive& contents, const RegistryHiveKey*& key) {
    if (requireOpen() != RegistryStatus::Ok)
        return RegistryStatus::InvalidArgument;
    std::string error;
    RegistryStatus status = loadHive(file_, contents, error);
    if (status != RegistryStatus::Ok)
        return fail(status, error);
    // The result points into contents, so the caller must keep contents alive for as long as it
    // uses key.
    key = contents.find(path_);
    if (!key)
        return fail(RegistryStatus::NotFound, keyNotFound(path_));
    return RegistryStatus::Ok;
}

RegistryStatus RegistryKey::readValue(const std::string& name, RegistryValue& value) {
    RegistryHive contents;
    const RegistryHiveKey* key = nullptr;
    if (RegistryStatus status = loadOpenKey(contents, key); status != RegistryStatus::Ok)
        return status;
    // Values are filed under their folded names; the spelling is kept inside the entry.
    auto found = key->values.find(foldCase(name));
    if (found == key->values.end())
        return fail(RegistryStatus::NotFound, "the registry key \"" + path_ + "\" has no value \"" + name + "\"");
    value = found->second.value;
    return RegistryStatus::Ok;
}

RegistryStatus RegistryKey::writeValue(const std::string& name, const RegistryValue& value) {
    if (requireOpen() != RegistryStatus::Ok)
        return RegistryStatus::InvalidArgument;
    // An Int32 is saved as a decimal number, so a payload of another size could not be read back
    // as it was.
    if (value.type == RegistryType::Int32 && value.data.size() != 4)
        return fail(RegistryStatus::InvalidArgument, "an int32 registry value must hold 4 bytes");
    std::string error;
    RegistryStatus status = changeHive(
        file_,
        [&](RegistryHive& contents, bool& modified, std::string& why) {
            // A key deleted since this handle was opened is reported, not created again.
            RegistryHiveKey* key = contents.find(path_);
            if (!key) {
                why = keyNotFound(path_);
                return RegistryStatus::NotFound;
            }
            // try_emplace leaves an existing entry alone, name included: writing "THEME" where
            // "Theme" is stored finds "theme" and keeps the spelling "Theme".
            auto [stored, added] = key->values.try_emplace(foldCase(name), RegistryHiveValue{name, value});
            // Must come before the assignment, which makes both values equal. Writing the value
            // that is already stored leaves modified false and spares the rewrite.
            modified = added || stored->second.value != value;
            stored->second.value = value;
            return RegistryStatus::Ok;
        },
        error);
    return status == RegistryStatus::Ok ? status : fail(status, error);
}

RegistryStatus RegistryKey::deleteValue(const std::string& name) {
    if (requireOpen() != RegistryStatus::Ok)
        return RegistryStatus::InvalidArgument;
    std::string error;
    RegistryStatus status = changeHive(
        file_,
        [&](RegistryHive& contents, bool& modified, std::string& why) {
            RegistryHiveKey* key = contents.find(path_);
            if (!key) {
                why = keyNotFound(path_);
                return RegistryStatus::NotFound;
            }
            // erase returns the number of entries removed. On 0 the NotFound status makes
            // changeHive skip the write.
            if (key->values.erase(foldCase(name)) == 0) {
                why = "the registry key \"" + path_ + "\" has no value \"" + name + "\"";
                return RegistryStatus::NotFound;
            }
            modified = true;
            return RegistryStatus::Ok;
        },
        error);
    return status == RegistryStatus::Ok ? status : fail(status, error);
}

RegistryStatus RegistryKey::deleteTree(const std::string& subPath) {
    if (requireOpen() != RegistryStatus::Ok)
        return RegistryStatus::InvalidArgument;
    std::string error;
    if (!checkKeyPath(subPath, error))
        return fail(RegistryStatus::InvalidArgument, error);
    std::string path = joinKeyPath(path_, subPath);
    RegistryStatus status = changeHive(
        file_,
        [&](RegistryHive& contents, bool& modified, std::string& why) {
            // eraseTree doesn't report a missing key, so the lookup has to come first.
            if (!contents.find(path)) {
                why = keyNotFound(path);
                return RegistryStatus::NotFound;
            }
            contents.eraseTree(path, subPath.empty());
            modified = true;
            return RegistryStatus::Ok;
        },
        error);
    return status == RegistryStatus::Ok ? status : fail(status, error);
}

RegistryStatus RegistryKey::valueNames(std::vector<std::string>& names) {
    RegistryHive contents;
    const RegistryHiveKey* key = nullptr;
    if (RegistryStatus status = loadOpenKey(contents, key); status != RegistryStatus::Ok)
        return status;
    // Cleared after the load succeeded, so a failure leaves the caller's list alone. The unnamed
    // value appears as an empty string.
    names.clear();
    for (const auto& entry : key->values)
        names.push_back(entry.second.name);
    return RegistryStatus::Ok;
}

RegistryStatus RegistryKey::subKeyNames(std::vector<std::string>& names) {
    RegistryHive contents;
    const RegistryHiveKey* key = nullptr;
    if (RegistryStatus status = loadOpenKey(contents, key); status != RegistryStatus::Ok)
        return status;
    names = contents.subKeyNames(path_);
    return RegistryStatus::Ok;
}

} // namespace platform
