// Staging: nodes kept aside to be linked into a store tree all at once,
// which for the hundreds of thousands of entries of a load is far cheaper
// than linking each (storetree.h).
//
// Invariants: a staged node is chained through its own `left` and `right`
// links, one chain per first byte of its key, so staging costs no memory of
// its own; no tree links it until storeLinkStaged. A load's keys rise within
// each declaration, whose number leads the key, so a node most often belongs
// at its chain's end or a few places before it: it is put there as it is
// staged, while the nodes it passes are still in the cache, and a chain kept
// so is in key order with no key twice. A node that belongs further back
// goes to the end instead, and its chain is sorted when linked.
#pragma once

#include "storetree.h"

#include <cstddef>
#include <functional>

// The chains of the staged nodes, empty when made.
struct StoreStaging
{
    static constexpr size_t bucketCount = 257;  // the empty key, then one per first byte
    StoreNode *heads[bucketCount] = {};
    StoreNode *tails[bucketCount] = {};
    size_t counts[bucketCount] = {};
    // True iff the chain is in the order staged, to be sorted when linked.
    bool unsorted[bucketCount] = {};
};

// Stages `node`, made by storeNewNode and never linked since. Where a node
// staged before holds an equal key in a chain in key order, that node takes
// `node`'s value, its own value goes to `dropped`, and `node` is freed.
void storeStage(StoreStaging &staging, StoreNode *node, const std::function<void(spec::Value *)> &dropped);

// Links every staged node into the tree as storeLink would, one after the
// other in the order staged (into an empty tree: sorted, then built whole in
// linear time), and empties `staging`. A value that loses its place to a
// later one under an equal key goes to `dropped`.
void storeLinkStaged(StoreNode *&root, StoreStaging &staging, const std::function<void(spec::Value *)> &dropped);

// Frees every staged node, each value going to `dropped`, and empties `staging`.
void storeDiscardStaged(StoreStaging &staging, const std::function<void(spec::Value *)> &dropped);
