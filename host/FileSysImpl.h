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

} // namespace host
