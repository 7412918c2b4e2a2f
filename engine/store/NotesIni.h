// notes.ini in a data directory: "Key=Value" lines, read afresh on each call
// so that a change by tesseldb is seen at once. Keys are matched without
// regard to case; a line without "=" or starting with ";" or "[" is ignored,
// and so is a UTF-8 byte-order mark at the start of the file. The file is
// never read or written through a symbolic link.
//
// Keys the engine reads:
//   UserName=CN=Jane Doe/O=Acme      the canonical name of the run's user
//   ServerKeyFileName=server.id      its presence gives the runtime a server's
//                                    identity: console lines go to console.log
//   Server.N=CN=Srv/O=Org|DIR|BUILD  a registered server (N = 1, 2, ...):
//                                    its canonical name, its own data
//                                    directory (absolute) and its build number
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace store {

using IniLines = std::vector<std::pair<std::string, std::string>>;

// Every key and value in file order into *out (empty when the file is
// missing); false when the file exists but cannot be read.
bool LoadIni(const std::string& dataDir, IniLines* out);
// As LoadIni, empty for a file that cannot be read (the runtime's start has
// refused such a data directory).
IniLines ReadIni(const std::string& dataDir);
// The value of a key; false when absent.
bool FindIniValue(const IniLines& lines, const std::string& key, std::string* value);
// Whether a key and value make one line that reads back as them: a key of
// ASCII letters, digits and ". _ - $", a value without a line end or a
// zero byte (blanks at its ends are not kept).
bool IniLineFits(const std::string& key, const std::string& value);
// Sets (or with remove, deletes) a key, keeping the other lines; writes the
// file through a temporary and a rename so a reader never sees half of it.
// False, and the file unchanged, for a key or value that does not fit, a
// file that cannot be read, or a failed write.
bool WriteIniValue(const std::string& dataDir, const std::string& key, const std::string& value,
                   bool remove = false);

}  // namespace store
