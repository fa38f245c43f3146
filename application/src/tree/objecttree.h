// Building the whole object tree of an open directory: the seven category
// roots in their fixed order, each filling itself, its groups and its items
// from the store, and then the names of all objects put into the name
// completer in one sorted append.
#pragma once

struct EditorContext;

// Creates the seven roots, each built apart and then added as the last
// top-level item of the context's tree, and stores them in the context; the completer's rows of the new items go in
// afterwards, in sorted order (CompleterModel::beginBuild, endBuild).
// REQUIRES: the context's store, tree, completer (over a CompleterModel) and
// collator are set.
void buildObjectTree(EditorContext *context);
