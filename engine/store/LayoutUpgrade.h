// Converting a database file of an earlier layout (store::EarlierLayouts)
// into the present one in place, every record kept: in one transaction under
// the file's run lock, so that a failure, or a process killed at any moment,
// leaves the file of its earlier layout as it was, or, once the transaction
// has committed, wholly of the present layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/NotesTypes.h"

namespace store {

// Upgrades a file (an absolute path); *from receives the layout it was of,
// SchemaVersion when it was of the present layout already (then it is left
// as it is). A file of neither is refused as Database::Open refuses it, with
// the status of store::CheckSchema and its lines in *differences, and
// nothing of it run. EngineErr::FileMissing when there is no file,
// EngineErr::InUse when another process holds its run lock past
// Database::RunLockWaitMs, and for any other failure the store's status.
NotesStatus UpgradeLayout(const std::string& file, int64_t* from, std::vector<std::string>* differences);

}  // namespace store
