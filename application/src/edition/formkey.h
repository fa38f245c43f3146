// FormKey: what an open form is found by: its object's dynamic id and its
// language (0 "en", 1 "de"). Ordered by id, then language; an object has at
// most one form per language.
#pragma once

#include <QtGlobal>

struct FormKey
{
    quint64 id = 0;
    int language = 0;

    bool operator<(const FormKey &other) const
    {
        return id != other.id ? id < other.id : language < other.language;
    }
    bool operator==(const FormKey &other) const { return id == other.id && language == other.language; }
};
