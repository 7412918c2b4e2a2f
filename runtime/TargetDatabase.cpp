// The target-database step of the initialisation: the target is created,
// or opened in an update run.
#include "runtime/DatabaseServices.h"
#include "runtime/ExecEnvironment.h"
#include "runtime/Logging.h"

int ExecEnvironment::OpenTargetDatabase() {
  RepositoryDatabase = Settings->CreateDatabase
                           ? CreateNewDatabase(this, Settings->TargetServer, Settings->TargetDbName)
                           : OpenDatabase(this, Settings->TargetServer, Settings->TargetDbName);
  if (RepositoryDatabase == 0) {
    LogMessageF(this, 0, "KVR0003S: Unable to open the repository database.");
    return 0;
  }
  return 1;
}
