// The labels of the values of the schema's type enumerations, read from the
// schema tables: the singular label an object of a group carries, and the
// label of the group in the tree (the plural where the schema has one).
#pragma once

#include <QString>

namespace spec {
struct DeclType;
} // namespace spec

// Returns the label of value `position` of `type`. Throws SpecException
// "no such value for enum" unless 0 <= position < the number of values.
QString enumLabel(const spec::DeclType *type, int position);
// Returns the plural label of value `position`, its label when it has none;
// throws as enumLabel.
QString enumTreeLabel(const spec::DeclType *type, int position);
