#pragma once

#include <string>
#include <string_view>

// The page's files on the server's port: GET and HEAD of a file inside the
// page's folder, of a type the page is made of, and nothing else. Whatever
// the request's path says (escapes, NUL bytes, "..", links that lead out of
// the folder), no other file is named.
struct PageFile {
    int status = 404;          // 200, 404 or 405
    std::string path;          // the file, when 200
    const char* type = "";     // its Content-Type, when 200
};

class PageFolder {
public:
    // An empty folder serves nothing; `problem` says why one cannot be served.
    bool open(const std::string& folder, std::string& problem);
    PageFile find(std::string_view method, std::string_view target) const;

private:
    std::string root;  // resolved, without a final slash; empty: no page
};
