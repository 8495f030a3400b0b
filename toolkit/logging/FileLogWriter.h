#pragma once
// The diagnostic log file. Lines are appended to the file that the
// "Logging/file" key names (environment variables expanded); a new or nearly
// empty file starts with a banner, each later start of the writer with a
// short start box. Once the file passes maxSize bytes it rolls over: the
// numbered copies shift up by one (diag0.log the newest, diag5.log the
// oldest, dropped next time), the file becomes copy 0 and a fresh file
// begins.

#include "toolkit/logging/LogWriter.h"

#include <cstdint>
#include <cstdio>
#include <mutex>

namespace vantorel::toolkit {

class Config;

class FileLogWriter : public ILogWriter {
public:
    // Reads "Logging/file" (the path), "Logging/file/@level" (default
    // "error"), "Logging/file/@enabled" (default true) and
    // "Logging/file/@filter" (default "*"), and opens the file when enabled.
    explicit FileLogWriter(const Config& config);
    // Flushes and closes the file.
    ~FileLogWriter() override;

    bool isOpen() const override;
    // Appends the line and rolls over when the file has grown past maxSize.
    // A closed writer drops the line. Always true.
    bool write(const String& line) override;

    // Opens the file for appending (making missing folders) and writes the
    // banner or the start box; nothing when it is open already. When the file
    // cannot be opened the writer stays closed.
    void open();
    // Ends the file with a notice, shifts the numbered copies, makes the file
    // copy 0 and opens a fresh one.
    void rollOver();

    const String& path() const { return path_; }
    const String& folder() const { return folder_; }
    uint32_t maxSize() const { return maxSize_; }
    uint16_t copies() const { return copies_; }
    // The path of numbered copy i: folder, base name, i, then '.' and the
    // extension when the file name has one.
    String copyPath(unsigned index) const;

    // Replaces %NAME% and $NAME by the environment variable's value; a
    // variable that is not set stays as written.
    static String expandEnvironment(const String& text);

private:
    void openLocked();
    void rollOverLocked();
    void writeBanner(long size);

    mutable std::mutex mutex_;
    String path_;
    String folder_;
    FILE* file_ = nullptr;
    uint32_t maxSize_ = 1024000;
    uint16_t copies_ = 6;
};

} // namespace vantorel::toolkit
