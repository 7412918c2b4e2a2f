// Database paths inside a data directory. A path is relative to the data
// directory; one that is absolute (a leading "/" or "\\", or a drive such as
// "C:"), has a ".." component, or reaches outside through a symbolic link is
// refused.
#pragma once

#include <string>

#include "platform/NotesTypes.h"

namespace store {

// The data directory of the process: NOTESDATA, else
// ~/.local/share/quorvane/notesdata; with create, made (with its parents)
// when missing. EngineErr::DirectoryFailed when it can be neither found nor
// made, EngineErr::NoDataDirectory when it is missing and not to be made.
NotesStatus ResolveDataDirectory(std::string* out, bool create = true);

// Makes a directory and its missing parents (each made 0700); false on failure.
bool MakeDirectories(const std::string& path);

// The absolute file of a relative database path under dataDir, checked as
// above. With createParents, missing directories on the way are made (inside
// dataDir only). EngineErr::PathRefused for a refused path.
NotesStatus ResolveDatabaseFile(const std::string& dataDir, const std::string& path, bool createParents,
                                std::string* out);

}  // namespace store
