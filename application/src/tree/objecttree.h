// Building the whole object tree of an open directory: the seven category
// roots in their fixed order, each filling itself, its groups and its items
// from the store, and then the name completer sorted once.
#pragma once

struct EditorContext;

// Creates the seven roots under the invisible root of the context's tree and
// stores them in the context; sorts the completer's model afterwards.
// REQUIRES: the context's store, tree, completer and collator are set.
void buildObjectTree(EditorContext *context);
