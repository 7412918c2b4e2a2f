// Hierarchical names: canonical "CN=Jane Doe/OU=Sales/O=Acme/C=US" and
// abbreviated "Jane Doe/Sales/Acme/US". A flat name (no "/") is the same in
// both forms.
#pragma once

#include <string>

namespace store {

// Drops the CN=, OU=, O= and C= labels; other parts stay as they are.
std::string AbbreviateHierarchical(const std::string& name);
// Labels an abbreviated name: first part CN, last part O (or C when it is a
// two-letter code following an O, i.e. with three parts or more), the parts
// between OU. A name that holds "=" is taken as canonical already.
std::string CanonicalizeHierarchical(const std::string& name);
// Whether a name is in canonical form: what CanonicalizeHierarchical makes
// of its abbreviated form, which holds no "=" (a flat name is canonical),
// with no blank at either end.
bool IsCanonicalHierarchical(const std::string& name);

}  // namespace store
