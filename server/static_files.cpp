/*
 * Maps an HTTP request's method and target to a file in the page folder, or to a 404 or 405
 * status. PageFolder::open resolves the folder once into root. find then decodes the target's
 * escapes, refuses any ".." step and picks a Content-Type by extension from kTypes. It resolves
 * links with realpath and accepts only a regular file whose resolved path still begins with root.
 * An empty root answers 404 to every GET or HEAD.
 */
#include "server/static_files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

namespace {

struct FileType {
    std::string_view extension;
    const char* type;
};

// Only these extensions are served; a path ending in any other gets 404 from find.
constexpr FileType kTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".wasm", "application/wasm"},
    {".data", "application/octet-stream"},
    {".png", "image/png"},
    {".webmanifest", "application/manifest+json"},
    {".txt", "text/plain; charset=utf-8"},
};

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of a request target, its escapes decoded; false for a bad escape
// or a NUL byte, which name no file.
bool decodePath(std::string_view target, std::string& path) {
    // The query and fragment are cut from the raw target, so an escaped ? or # is decoded into the
    // path instead.
    const std::size_t end = target.find_first_of("?#");
    if (end != std::string_view::npos) target = target.substr(0, end);
    path.clear();
    for (std::size_t i = 0; i < target.size(); ++i) {
        char c = target[i];
        if (c == '%') {
            // An escape needs two digits after the %: a target ending in "%4" fails.
            if (i + 2 >= target.size()) return false;
            const int high = hexDigit(target[i + 1]);
            const int low = hexDigit(target[i + 2]);
            if (high < 0 || low < 0) return false;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (c == '\0') return false;
        path += c;
    }
    return true;
}

// True when no step of the path climbs out of its folder.
bool staysInside(const std::string& path) {
    std::size_t start = 0;
    // The <= also checks the empty step after a final slash. Only a step that is exactly ".."
    // fails, so "/a/../b" is refused while "/a..b" passes.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

const char* typeOf(const std::string& path) {
    for (const FileType& known : kTypes) {
        const std::size_t length = known.extension.size();
        if (path.size() > length && path.compare(path.size() - length, length, known.extension) == 0) {
            return known.type;
        }
    }
    return nullptr;
}

std::string resolved(const std::string& path) {
    char real[PATH_MAX];
    // A missing file or a dead link gives an empty string, which then fails find's prefix test.
    return realpath(path.c_str(), real) ? std::string(real) : std::string();
}

}  // namespace

bool PageFolder::open(const std::string& folder, std::string& problem) {
    // Cleared first, so a failed open leaves the folder serving nothing.
    root.clear();
    if (folder.empty()) return true;
    struct stat info;
    if (stat(folder.c_str(), &info) != 0) {
        problem = std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        problem = "not a folder";
        return false;
    }
    root = resolved(folder);
    if (root == "/") root.clear();  // the whole disk is no page
    if (root.empty()) problem = "cannot serve that folder";
    return !root.empty();
}

PageFile PageFolder::find(std::string_view method, std::string_view target) const {
    PageFile answer;
    if (method != "GET" && method != "HEAD") {
        answer.status = 405;
        return answer;
    }
    std::string path;
    if (root.empty() || target.empty() || target[0] != '/' || !decodePath(target, path) ||
        !staysInside(path)) {
        return answer;
    }
    // The decoded path starts with the target's unescaped slash, so it is never empty here.
    if (path.back() == '/') path += "index.html";
    const char* type = typeOf(path);
    if (!type) return answer;
    // Links are followed, but the file they lead to must lie in the folder.
    const std::string file = resolved(root + path);
    struct stat info;
    // Comparing with root plus a slash keeps a sibling such as /srv/page2 out when root is
    // /srv/page.
    if (file.compare(0, root.size() + 1, root + "/") != 0 || stat(file.c_str(), &info) != 0 ||
        !S_ISREG(info.st_mode)) {
        return answer;
    }
    answer.status = 200;
    answer.path = file;
    answer.type = type;
    return answer;
}
