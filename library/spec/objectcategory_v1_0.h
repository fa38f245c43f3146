// The object categories of schema 1.0 as the data directory holds them: for
// each, the keys of its objects, the directory of its files and the words of
// its messages. The loader walks them, the store writes and removes by them.
//
// Invariants: there are exactly six categories, each a constant with its own
// class key, so that a class key names at most one category.
#pragma once

#include "keys_v1_0.h"

#include <array>

namespace spec {
namespace v1_0 {

// What the directory adds to the keys of each object category: where its
// files live and the words of their messages.
struct ObjectCategory
{
    const char *dirName;
    const ObjectKeys *keys;
    bool hasSex;
    const char *openError;
    const char *noun;               // names the category in messages
    const char *internalErrorTag;
};

extern const ObjectCategory persons;
extern const ObjectCategory locations;
extern const ObjectCategory bibliography;
extern const ObjectCategory philComments;
extern const ObjectCategory histComments;
extern const ObjectCategory intro;

// Returns the six categories.
const std::array<const ObjectCategory *, 6> &allCategories();

// Returns the category whose class key is declared by `classDecl`, or null.
const ObjectCategory *categoryOf(const KeyDecl *classDecl);

} // namespace v1_0
} // namespace spec
