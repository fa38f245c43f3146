/*
 * Builds a new collator on each call and hands its ownership to the caller.
 */
#include "tree/itemcollator.h"

std::unique_ptr<QCollator> createItemCollator()
{
    const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
    auto collator = std::make_unique<QCollator>(locale);
    // Digits compare by value: "Part 2" comes before "Part 10".
    collator->setNumericMode(true);
    collator->setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}
