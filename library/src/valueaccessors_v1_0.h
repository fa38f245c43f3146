// The accessors of schema "1.0": one class per value class (`Value_...`)
// and per nested record (`Rec_1`, the annotation record, to `Rec_10`), each
// with exactly one static instance that the value types and value fields
// point to. The instances are constant-initialised, so the tables may use
// them during static initialisation.
#pragma once

#include "membertableaccessor.h"
#include "values_v1_0.h"

namespace spec {
namespace v1_0 {
namespace anon_value {

// The base takes the class itself as its argument, which lets shared code reach this class's own
// `members` at compile time.
class Value_TextLine final : public MemberTableAccessor<Value_TextLine>
{
public:
    // An entry's position is its member number, so the order must match the value type's member
    // table: generic code uses one number for both. Each entry names a member by pointer, so
    // removing or renaming that member stops the build.
    static constexpr MemberAccess members[] = {memberAccess<&value_TextLine::text>};
};

class Value_TextMultiline final : public MemberTableAccessor<Value_TextMultiline>
{
public:
    // The same shape as the table above, but a pointer to member belongs to one class, so each
    // text class needs its own.
    static constexpr MemberAccess members[] = {memberAccess<&value_TextMultiline::text>};
};

class Value_TextDummy final : public MemberTableAccessor<Value_TextDummy>
{
public:
    static constexpr MemberAccess members[] = {memberAccess<&value_TextDummy::text>};
};

class Value_TextAnnotated final : public MemberTableAccessor<Value_TextAnnotated>
{
public:
    // `comments` is number 0 and `text` number 1, so a walk reports the comments before the text
    // they stand with.
    static constexpr MemberAccess members[] = {
        memberAccess<&value_TextAnnotated::comments>,
        memberAccess<&value_TextAnnotated::text>,
    };
};

class Value_Dummy final : public MemberTableAccessor<Value_Dummy>
{
public:
    // Numbers run from `rec` at 0 to `row_b` at 3. Swapping two entries here alone could still
    // compile, yet generic code would then reach one member under the other's name and type.
    static constexpr MemberAccess members[] = {
        memberAccess<&value_Dummy::rec>,
        memberAccess<&value_Dummy::b>,
        memberAccess<&value_Dummy::row_a>,
        memberAccess<&value_Dummy::row_b>,
    };
};

class Value_Dummy2 final : public MemberTableAccessor<Value_Dummy2>
{
public:
    // `b` is number 2 here but 1 in the class above: a member number means something only together
    // with its accessor.
    static constexpr MemberAccess members[] = {
        memberAccess<&value_Dummy2::row>,
        memberAccess<&value_Dummy2::a>,
        memberAccess<&value_Dummy2::b>,
    };
};

class Value_ObjectRef final : public MemberTableAccessor<Value_ObjectRef>
{
public:
    static constexpr MemberAccess members[] = {memberAccess<&value_ObjectRef::id>};
};

class Value_PersonSex final : public MemberTableAccessor<Value_PersonSex>
{
public:
    static constexpr MemberAccess members[] = {memberAccess<&value_PersonSex::sex>};
};

// The annotation record.
class Rec_1 final : public MemberTableAccessor<Rec_1>
{
public:
    // Seven entries, `pbegin` at 0 to `id` at 6. Equality compares them in this order and stops at
    // the first difference.
    static constexpr MemberAccess members[] = {
        memberAccess<&Annotation::pbegin>,
        memberAccess<&Annotation::wbegin>,
        memberAccess<&Annotation::pend>,
        memberAccess<&Annotation::wend>,
        memberAccess<&Annotation::punc>,
        memberAccess<&Annotation::type>,
        memberAccess<&Annotation::id>,
    };
};

class Rec_2 final : public MemberTableAccessor<Rec_2>
{
public:
    static constexpr MemberAccess members[] = {memberAccess<&rec_2::a>};
};

class Rec_3 final : public MemberTableAccessor<Rec_3>
{
public:
    static constexpr MemberAccess members[] = {memberAccess<&rec_3::c>, memberAccess<&rec_3::d>};
};

class Rec_4 final : public MemberTableAccessor<Rec_4>
{
public:
    // `g` is number 3 here and 2 in `Rec_8`, so numbers cannot be carried over between records
    // that share member names.
    static constexpr MemberAccess members[] = {
        memberAccess<&rec_4::bla>,
        memberAccess<&rec_4::e>,
        memberAccess<&rec_4::f>,
        memberAccess<&rec_4::g>,
    };
};

class Rec_5 final : public MemberTableAccessor<Rec_5>
{
public:
    static constexpr MemberAccess members[] = {memberAccess<&rec_5::i>};
};

class Rec_6 final : public MemberTableAccessor<Rec_6>
{
public:
    // Gaps in the lettering do not count: `k` follows `a` directly as number 1.
    static constexpr MemberAccess members[] = {memberAccess<&rec_6::a>, memberAccess<&rec_6::k>};
};

class Rec_7 final : public MemberTableAccessor<Rec_7>
{
public:
    static constexpr MemberAccess members[] = {memberAccess<&rec_7::b>, memberAccess<&rec_7::h>};
};

class Rec_8 final : public MemberTableAccessor<Rec_8>
{
public:
    // A member added at the end leaves numbers 0 to 2 as they are; one added in front shifts them
    // all.
    static constexpr MemberAccess members[] = {
        memberAccess<&rec_8::c>,
        memberAccess<&rec_8::d>,
        memberAccess<&rec_8::g>,
    };
};

class Rec_9 final : public MemberTableAccessor<Rec_9>
{
public:
    static constexpr MemberAccess members[] = {memberAccess<&rec_9::e>, memberAccess<&rec_9::f>};
};

class Rec_10 final : public MemberTableAccessor<Rec_10>
{
public:
    static constexpr MemberAccess members[] = {memberAccess<&rec_10::i>, memberAccess<&rec_10::j>};
};

// `extern` matters: a namespace-scope constant would otherwise be private to each source file.
// With it every table points to the same instance, whose address is a constant that static
// initialisation can use.
extern const Value_TextLine accessor_TextLine;
extern const Value_TextMultiline accessor_TextMultiline;
extern const Value_TextDummy accessor_TextDummy;
extern const Value_TextAnnotated accessor_TextAnnotated;
extern const Value_Dummy accessor_Dummy;
extern const Value_Dummy2 accessor_Dummy2;
extern const Value_ObjectRef accessor_ObjectRef;
extern const Value_PersonSex accessor_PersonSex;
// A further record needs its class, a declaration here and a definition in the source file; a
// declaration that is used but not defined fails at link time.
extern const Rec_1 accessor_Rec_1;
extern const Rec_2 accessor_Rec_2;
extern const Rec_3 accessor_Rec_3;
extern const Rec_4 accessor_Rec_4;
extern const Rec_5 accessor_Rec_5;
extern const Rec_6 accessor_Rec_6;
extern const Rec_7 accessor_Rec_7;
extern const Rec_8 accessor_Rec_8;
extern const Rec_9 accessor_Rec_9;
extern const Rec_10 accessor_Rec_10;

} // namespace anon_value
} // namespace v1_0
} // namespace spec
