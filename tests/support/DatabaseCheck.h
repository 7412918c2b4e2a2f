// What a run must leave behind in its target database: a file that passes
// tesseldb verify, and a design whose every note matches the reference's
// note of its key (with requireAll, the whole reference design).
#pragma once

#include <string>
#include <vector>

#include "tests/support/DesignSnapshot.h"

// One line per problem; none when the database is sound. A missing file is
// a problem only with requireAll. reference nullptr: only the verification.
std::vector<std::string> CheckDatabase(const std::string& dataDir, const std::string& dbName,
                                       const DesignSnapshot* reference, bool requireAll);

// The same for a database of a server registered in dataDir: server is its
// name, serverDir its data directory. The file is verified as dataDir's user
// sees it (tesseldb verify --server), with the signers that user knows.
std::vector<std::string> CheckServerDatabase(const std::string& dataDir, const std::string& server,
                                             const std::string& serverDir, const std::string& dbName,
                                             const DesignSnapshot* reference, bool requireAll);
