// The target-database step of the initialisation.
#include "runtime/ExecEnvironment.h"

// Where the target database is opened or created; until then every run goes on.
int ExecEnvironment::OpenTargetDatabase() { return 1; }
