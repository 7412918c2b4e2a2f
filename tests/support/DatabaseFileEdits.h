// What the tests of handed-over database files share: a file's bytes, SQL
// run on a file as whoever handed it over would, and the differences a file
// of layout 1 shows against the present layout.
#pragma once

#include <string>
#include <vector>

// The bytes of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

// Replaces a file with the bytes given.
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Runs SQL on a file with a plain connection; false when it could not.
bool RunSqlOnFile(const std::string& file, const std::string& sql);

// The fixture files of the earlier layouts (tests/engine/fixtures/layouts/).
std::string LayoutFixturePath(const std::string& name);

// The lines of the schema check for a file of layout 1 that carries one object
// of its own, whose line is extra: what makes it foreign rather than earlier.
std::vector<std::string> Layout1DifferencesWith(const std::string& extra);
