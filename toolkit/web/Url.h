#pragma once
// A resource location split into its parts: an http URL, a file URL, a bare
// "www." address, a UNC path, a drive path or a plain relative path.

#include "toolkit/String.h"
#include "toolkit/TypedMap.h"

#include <cstdint>
#include <string>

namespace vantorel::webkit {

class Url {
public:
    explicit Url(const toolkit::String& text);
    Url(const Url&) = delete;
    Url& operator=(const Url&) = delete;
    ~Url();

    // Lower case: "file", "http" or what the text names.
    const toolkit::String& scheme() const { return scheme_; }
    // Lower case for network schemes; the server of a UNC path or file URL;
    // empty for local files.
    const toolkit::String& host() const { return host_; }
    // For network schemes the text after the host's '/' up to '?'; for files
    // the file path.
    const toolkit::String& path() const { return path_; }
    // The last step of the path.
    const toolkit::String& fileName() const { return fileName_; }
    // 80 unless the text names a port.
    int32_t port() const { return port_; }
    // The text as given.
    const toolkit::String& text() const { return text_; }
    // The query parameters; a name given twice keeps its first value.
    const toolkit::TypedMap<toolkit::String, toolkit::String>& query() const { return query_; }
    // Null, or why the text could not be understood.
    const char* error() const { return error_; }

    // The scheme is "file" in any letter case.
    bool isFile() const;
    // A file URL or path that names a server.
    bool isRemoteFile() const;
    // "\\" + host + "/" + path for a remote file, otherwise the path.
    toolkit::String toLocalPath() const;

private:
    void parse();
    void parseUncPath(const std::string& text);
    void parseLocalPath(const std::string& text);
    void parseFileUrl(const std::string& text, size_t hostStart);
    void parseNetworkUrl(const std::string& text, size_t hostStart);
    void parseQuery(const std::string& query);

    toolkit::String scheme_;
    toolkit::String host_;
    toolkit::String path_;
    toolkit::String fileName_;
    int32_t port_ = 80;
    toolkit::String text_;
    toolkit::TypedMap<toolkit::String, toolkit::String> query_{1.0, true};
    const char* error_ = nullptr;
};

} // namespace vantorel::webkit
