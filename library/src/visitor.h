// The callbacks `spec::Value::walk` reports a value's structure to. Each
// callback is optional; an empty one is skipped. Every beginMember is paired
// with an endMember and every beginElement with an endElement, properly
// nested, so a visitor can keep its own stack of open members.
#pragma once

#include "specname.h"

#include <functional>

namespace spec {

struct DeclType;
class ValueAccessor;

struct Visitor
{
    // A member with `count` elements begins (also when `count` is 0).
    std::function<void(Name name, unsigned count)> beginMember;
    std::function<void()> endMember;
    // Element `index` of the current member is a record read through `accessor`.
    std::function<void(unsigned index, const ValueAccessor *accessor, const void *data)> beginElement;
    std::function<void()> endElement;
    // Element `index` of the current member is a scalar of `type` at `data`.
    std::function<void(unsigned index, const DeclType *type, const void *data)> scalar;
};

} // namespace spec
