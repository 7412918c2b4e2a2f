// A directory of the process's own under the temporary folder, for targets
// that work on files: made at the first call, removed when the process ends.
// Aborts when it cannot be made.
#pragma once

#include <string>

const std::string& FuzzDirectory();
