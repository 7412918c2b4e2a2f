// The files the engine keeps beside the databases (notes.ini, console.log,
// user.id, signers.keys, locks): opened without following a symbolic link,
// and made private to their owner (files 0600, directories 0700) whatever
// the process's umask.
#pragma once

#include <string>

namespace store {

enum class FileRead { Read, Missing, Unreadable };

// The whole content of a regular file; Unreadable for a link, a directory,
// a FIFO or any failure to open or read.
FileRead ReadPrivateFile(const std::string& file, std::string* out);

// Replaces a file with content: written to a new file beside it, flushed to
// the disk and renamed over, so that a reader sees the old or the new file
// whole. False (and the file as it was) on any failure.
bool ReplacePrivateFile(const std::string& file, const std::string& content);

// Appends text to a file, making it when missing; false when it cannot be
// opened (a link, a directory) or written.
bool AppendPrivateFile(const std::string& file, const std::string& text);

// A descriptor of the file opened for reading and writing, made when
// missing; -1 on failure. The caller closes it.
int OpenPrivateFile(const std::string& file);

// Makes the directory entry of a file durable: a file made must not vanish
// with a crash. Best effort.
void SyncDirectoryOf(const std::string& file);

// Makes one directory (mode 0700); true when it is made or exists already.
bool MakePrivateDirectory(const std::string& dir);

}  // namespace store
