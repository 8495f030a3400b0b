#pragma once
// Inside the host: what path and file handles refer to.

#include "host/FileSys.h"

#include <string>

namespace host {

struct PathImpl {
    IFileSys* fileSys;
    std::string text;  // absolute, UTF-8
};

struct FileImpl {
    IFileSys* fileSys;
    int fd;            // -1 for the record of a document's file
    std::string text;  // the path the file was opened from
};

FileImpl& fileImpl(File file);  // raises BadParameter for null

// The record of a file a document was read from or saved to: a closed file
// naming its file system and path, which close ignores. One record per file
// system and path, kept for the life of the process, so that a record stays
// valid after the document that handed it out closed.
File fileRecord(IFileSys& fileSys, const std::string& text);

} // namespace host
