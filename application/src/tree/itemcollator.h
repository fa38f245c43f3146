// The one collator that orders the tree's items by label: numbers compared
// as numbers, case ignored, in the default locale. The "C" locale collates
// by code point and ignores numeric mode, so a process started in it
// collates as English.
#pragma once

#include <QCollator>

#include <memory>

std::unique_ptr<QCollator> createItemCollator();
