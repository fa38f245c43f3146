// The value classes of schema "1.0": plain data whose members are in the
// order of their value type's members, and the nested records they hold.
// Code that knows the class uses the members directly; generic code goes
// through the accessors (valueaccessors_v1_0.h). Numbers are 0, lists empty
// and texts null after construction; a `QList` owns its elements.
#pragma once

#include "spec_v1_0.h"
#include "value.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace spec {
namespace v1_0 {
namespace anon_value {

// One annotation of a letter's text. The range is given by 1-based
// paragraph and word numbers of the first and the last annotated word.
struct Annotation
{
    quint32 pbegin = 0;
    quint32 wbegin = 0;
    quint32 pend = 0;
    quint32 wend = 0;
    quint8 punc = 0;    // the OptionPunc number itself: 0 unset, 1 include, 2 exclude
    quint8 type = 0;    // the AnnotatedType number + 1; 0 none
    quint32 id = 0;     // dynamic object id keying the annotation's comment texts
};

// The nested records of the placeholder types "dummy" and "dummy2".
struct rec_2
{
    quint32 a = 0;
};

struct rec_3
{
    quint32 c = 0;
    QList<quint32> d;
};

struct rec_5
{
    quint32 i = 0;
};

struct rec_4
{
    rec_5 bla;
    quint32 e = 0;
    quint32 f[2] = {};
    QList<quint32> g;
};

struct rec_9
{
    quint32 e = 0;
    quint32 f = 0;
};

struct rec_10
{
    quint32 i = 0;
    quint32 j = 0;
};

struct rec_8
{
    quint32 c[2] = {};
    rec_9 d;
    quint32 g = 0;
};

struct rec_7
{
    rec_8 b[3];
    rec_10 h;
};

struct rec_6
{
    rec_7 a[5];
    QList<quint32> k;
};

// One line of text.
class value_TextLine final : public TypedValue<value_TextLine, &valueType_TextLine>
{
public:
    QString text;
};

// Text of several lines, one entry per line.
class value_TextMultiline final : public TypedValue<value_TextMultiline, &valueType_TextMultiline>
{
public:
    QStringList text;
};

class value_TextDummy final : public TypedValue<value_TextDummy, &valueType_TextDummy>
{
public:
    QStringList text;
};

// A letter's text, one entry per line, with its annotations.
class value_TextAnnotated final : public TypedValue<value_TextAnnotated, &valueType_TextAnnotated>
{
public:
    QList<Annotation> comments;
    QStringList text;
};

class value_Dummy final : public TypedValue<value_Dummy, &valueType_Dummy>
{
public:
    rec_2 rec[2];
    QList<quint32> b;
    rec_3 row_a[2];
    QList<rec_4> row_b;
};

class value_Dummy2 final : public TypedValue<value_Dummy2, &valueType_Dummy2>
{
public:
    rec_6 row[2];
    quint32 a[2] = {};
    QString b;
};

// The dynamic id of the object a class, book or letter key names.
class value_ObjectRef final : public TypedValue<value_ObjectRef, &valueType_ObjectRef>
{
public:
    quint32 id = 0;
};

// A person's sex: 0 unset, 1 "m", 2 "f".
class value_PersonSex final : public TypedValue<value_PersonSex, &valueType_PersonSex>
{
public:
    quint8 sex = 0;
};

} // namespace anon_value
} // namespace v1_0
} // namespace spec
