#pragma once

#include <cstdio>
#include <string>

// Where the tools write files, checked before any work is done, so that a run
// is not lost to a folder or file it cannot write at its end.

// Empty when `path` names a folder that files can be made in; otherwise why
// not ("No such file or directory", "not a folder", "Permission denied", ...).
std::string outputFolderProblem(const char* path);

// Empty when a file can be written at `path` later, found out without making
// or emptying it now: an existing file opens for writing (a named pipe with no
// reader is refused), or its folder takes new files. Otherwise why not.
std::string outputFileProblem(const char* path);

// Opens `path` for writing, made or emptied, without waiting: a named pipe
// that no one reads is refused (ENXIO) instead of blocking for ever. Null, with
// errno set, when it cannot be opened.
std::FILE* openForWriting(const char* path);

// Why openForWriting failed, from its errno, in words a person can act on.
std::string openFailureReason(int error);
