#pragma once
// Temporary folders for tests, and whole files read and written at once.

#include <string>

namespace vantorel::testing {

// The folder temporary folders go below: $TMPDIR when it names a folder,
// otherwise /tmp.
std::string temporaryBase();

// A fresh private folder below temporaryBase(), removed with everything in
// it when the object goes. The constructor throws std::runtime_error when
// no folder can be made (a test cannot do without it).
class TempFolder {
public:
    // `prefix` begins the folder's name, so that a folder left behind by a
    // crash shows which test made it.
    explicit TempFolder(const std::string& prefix = "vantorel-test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }

    // The path of a file or folder below this one (nothing is made).
    std::string pathOf(const std::string& relative) const;

    // Writes the bytes to a file below the folder (its parent folders made)
    // and returns its path; throws std::runtime_error when it cannot.
    std::string write(const std::string& relative, const std::string& bytes) const;

private:
    std::string path_;
};

// A private folder below temporaryBase() made at the first call and removed
// at exit: the one to point TMPDIR at. The system fixes its temporary folder
// (toolkit::tempDirectory) at its first use in a process, so a folder that
// a test or suite removes would leave every later test of the program with
// a temporary folder that is gone.
const std::string& processTemporaryFolder();

// The whole file; empty when it cannot be read.
std::string readFile(const std::string& path);

// Replaces the file's content with the bytes; false when it cannot.
bool writeFile(const std::string& path, const std::string& bytes);

} // namespace vantorel::testing
