/*
 * Tests the spec::v1_0 value classes through their type tables, accessors, walk, comparison and
 * text dump. Small factories build values as raw Value pointers, which a ValuePtr then owns and
 * frees through the value's own type. Accessors are addressed by data pointer, member number and
 * element index, and a record member leads on to the accessor of its record; the table check, the
 * walk tests and the dump tests follow that path down to nested fields. Recorder turns the
 * callbacks of a walk into lines of text, so a walk can be compared as a string list.
 */
#include "spec.h"
#include "spec_v1_0.h"
#include "value.h"
#include "valueaccessors_v1_0.h"
#include "values_v1_0.h"

#include <QHash>
#include <QStringList>
#include <QtTest>

#include <cstdio>
#include <memory>

using namespace spec;
using namespace spec::v1_0;
using namespace spec::v1_0::anon_value;

namespace {

using MakeValue = Value *(*)();
using IsDefault = bool (*)(const Value *);

// Frees a value through the destroy function of its own value type, so one deleter serves the
// different classes. unique_ptr skips the deleter when it holds null, so valueType() is not called
// on a null pointer.
struct ValueDeleter
{
    void operator()(Value *value) const { value->valueType()->destroy(value); }
};
using ValuePtr = std::unique_ptr<Value, ValueDeleter>;

// Creates a default value and keeps its concrete class, so tests can write to the fields directly.
// The cast is unchecked: V::create() has to return a V.
template <typename V>
std::unique_ptr<V, ValueDeleter> make()
{
    return std::unique_ptr<V, ValueDeleter>(static_cast<V *>(V::create()));
}

// Several neighbouring arguments have the same type, so a swap compiles silently. annotation(1, 2,
// 1, 3, 1, 2, 7) means pbegin 1, wbegin 2, pend 1, wend 3, punc 1, type 2 and id 7.
Annotation annotation(quint32 pbegin, quint32 wbegin, quint32 pend, quint32 wend, quint8 punc,
                      quint8 type, quint32 id)
{
    Annotation a;
    a.pbegin = pbegin;
    a.wbegin = wbegin;
    a.pend = pend;
    a.wend = wend;
    a.punc = punc;
    a.type = type;
    a.id = id;
    return a;
}

// Like the factories below, returns a new value that the caller owns and puts into a ValuePtr. The
// plain Value * result lets a lambda without captures wrap the call and convert to MakeValue.
Value *multiline(const QStringList &lines)
{
    auto *v = static_cast<value_TextMultiline *>(value_TextMultiline::create());
    v->text = lines;
    return v;
}

Value *textLine(const QString &text)
{
    auto *v = static_cast<value_TextLine *>(value_TextLine::create());
    v->text = text;
    return v;
}

Value *annotated(const QList<Annotation> &comments, const QStringList &lines)
{
    auto *v = static_cast<value_TextAnnotated *>(value_TextAnnotated::create());
    v->comments = comments;
    v->text = lines;
    return v;
}

Value *objectRef(quint32 id)
{
    auto *v = static_cast<value_ObjectRef *>(value_ObjectRef::create());
    v->id = id;
    return v;
}

Value *dummy2WithDeepField(quint32 f)
{
    auto *v = static_cast<value_Dummy2 *>(value_Dummy2::create());
    // row[1], a[4] and b[2] are the last elements of their arrays, so reaching f depends on the
    // sizes of the arrays above it.
    v->row[1].a[4].b[2].d.f = f;
    return v;
}

// Records walk events as text. Accessors and declared types print by name,
// other pointers by the label the test gave them, or "?".
class Recorder
{
public:
    Recorder()
    {
        // Names go by address: the walk hands out pointers to these very objects, so a copy of an
        // accessor or declared type would print as "?".
        const QList<QPair<const void *, const char *>> known = {
            {&accessor_TextLine, "Value_TextLine"},
            {&accessor_TextMultiline, "Value_TextMultiline"},
            {&accessor_TextAnnotated, "Value_TextAnnotated"},
            {&accessor_Rec_1, "Rec_1"},
            {&declType_FlexString, "flex-string"},
            {&declType_U32, "u32"},
            {&declType_OptionPunc, "option-punc"},
            {&declType_AnnotatedType, "annotated-type"},
            {&declType_ObjectId, "object-id"},
        };
        for (const auto &entry : known)
            label(entry.first, QString::fromLatin1(entry.second));
    }

    // A second label for the same address replaces the first.
    void label(const void *pointer, const QString &name) { _labels.insert(pointer, name); }

    QStringList walk(const Value &value)
    {
        QStringList events;
        // The callbacks hold events by reference, which works because the visitor lives no longer
        // than this call.
        Visitor visitor;
        visitor.beginMember = [&](Name name, unsigned count) {
            events << QStringLiteral("beginMember %1 %2").arg(nameText(name)).arg(count);
        };
        visitor.endMember = [&] { events << QStringLiteral("endMember"); };
        // Both names go into one arg() call, which fills %2 and %3 together, so a percent sign in
        // a label is not taken for a placeholder.
        visitor.beginElement = [&](unsigned index, const ValueAccessor *accessor, const void *data) {
            events << QStringLiteral("beginElement %1 %2 %3").arg(index).arg(nameOf(accessor), nameOf(data));
        };
        visitor.endElement = [&] { events << QStringLiteral("endElement"); };
        visitor.scalar = [&](unsigned index, const DeclType *type, const void *data) {
            events << QStringLiteral("scalar %1 %2 %3").arg(index).arg(nameOf(type), nameOf(data));
        };
        value.walk(visitor);
        return events;
    }

private:
    // A null pointer is looked up like any other and gives "?" unless it was labelled.
    QString nameOf(const void *pointer) const { return _labels.value(pointer, QStringLiteral("?")); }

    QHash<const void *, QString> _labels;
};

// Returns true iff every begin has its end, properly nested.
bool balanced(const QStringList &events)
{
    // Stack of the kinds still open. "beginMember text 1" pushes "Member", and "endMember" must
    // then pop "Member"; scalar events match neither prefix and are skipped. An end with nothing
    // open fails before takeLast() is reached, which needs a non-empty list.
    QStringList open;
    for (const QString &event : events) {
        if (event.startsWith(QLatin1String("begin")))
            open << event.section(QLatin1Char(' '), 0, 0).mid(5);
        else if (event.startsWith(QLatin1String("end")) && (open.isEmpty() || open.takeLast() != event.mid(3)))
            return false;
    }
    return open.isEmpty();
}

// Captures the dump, which goes to a C stream, by way of a temporary file. If no file can be had,
// the returned message matches no expected dump, so the test fails with a hint in its output.
QByteArray dumpText(const Value &value)
{
    FILE *file = std::tmpfile();
    if (!file)
        return QByteArrayLiteral("(no temporary file)");
    value.dumpTo(file);
    // Moves back to the start; C also demands a positioning call like this between writing and
    // reading on one stream.
    std::rewind(file);
    QByteArray text;
    char buffer[256];
    size_t n;
    // fread() may fill only part of the buffer, so just n bytes are appended; the buffer is not
    // null-terminated.
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, int(n));
    // Closing also deletes a file made by tmpfile().
    std::fclose(file);
    return text;
}

// Compares each accessor's members with the run of the table it serves,
// descending into element 0 of every record member.
void checkAccessorAgainstTable(const ValueType *type, MemberRun run, const ValueAccessor *accessor,
                               void *data, const QString &path, QStringList &problems)
{
    // Mismatches are collected instead of ending the check, so one run can list several, each with
    // its path, such as text-annotated/comments/id.
    if (accessor->memberCount() != run.count)
        problems << QStringLiteral("%1: %2 members, table has %3").arg(path).arg(accessor->memberCount()).arg(run.count);
    for (quint32 i = 0; i < run.count; ++i) {
        const ValueField &field = run[i];
        const QString where = path + QLatin1Char('/') + nameText(field.name);
        const unsigned n = accessor->elementCount(data, i);
        // A count of 0 marks a list, whose length is free; any other count is a fixed number of
        // elements.
        if (field.count != 0 && n != field.count)
            problems << QStringLiteral("%1: %2 elements, table says %3").arg(where).arg(n).arg(field.count);
        // A list is empty in a new value, so one element is inserted to give the steps below an
        // element 0. This changes the value under test, and nested lists are filled the same way
        // on the way down.
        if (field.count == 0 && !accessor->insertElements(data, i, 0, 1))
            problems << where + QStringLiteral(": list refuses to insert");
        // The list is not shared with another value here, so element() has no reason to move it
        // and both calls must give the same address.
        if (accessor->element(data, i, 0) != accessor->constElement(data, i, 0))
            problems << where + QStringLiteral(": element and constElement differ");
        // A record member is checked against its own run of the table, with element 0 as the data
        // for the nested accessor.
        if (field.record)
            checkAccessorAgainstTable(type, recordMembers(type, field), field.record,
                                      accessor->element(data, i, 0), where, problems);
    }
    // run.count is the first number without a member: both pointers must be null and the element
    // count 0.
    if (accessor->element(data, run.count, 0) || accessor->constElement(data, run.count, 0)
        || accessor->elementCount(data, run.count) != 0)
        problems << path + QStringLiteral(": member past the last answers");
}

} // namespace

// Test columns need these types registered as metatypes. The macros specialise a Qt template, so
// they stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(const spec::ValueType *)
Q_DECLARE_METATYPE(MakeValue)
Q_DECLARE_METATYPE(IsDefault)

class tst_Values : public QObject
{
    Q_OBJECT

private slots:
    void createAndDestroy_data();
    void createAndDestroy();
    void accessorsMatchTables_data();
    void accessorsMatchTables();

    void walkTextLine();
    void walkEmptyMultiline();
    void walkAnnotated();
    void walkReachesNestedRecords();

    void elementBounds();
    void insertRemove_data();
    void insertRemove();
    void insertedRecordsAreZero();
    void nonListsRefuseInsertRemove_data();
    void nonListsRefuseInsertRemove();
    void elementUnsharesCopy();

    void equality_data();
    void equality();

    void dumpObjectRef();
    void dumpAnnotated();
    void dumpNestedArrays();
};

void tst_Values::createAndDestroy_data()
{
    QTest::addColumn<const ValueType *>("type");
    QTest::addColumn<IsDefault>("isDefault");

    // A lambda without captures converts to the plain function pointer. dynamic_cast gives null
    // for another class, so a wrong class and wrong contents both come back as false.
    QTest::newRow("text-line") << &valueType_TextLine << IsDefault([](const Value *p) {
        auto v = dynamic_cast<const value_TextLine *>(p);
        return v && v->text.isNull();
    });
    QTest::newRow("text-multiline") << &valueType_TextMultiline << IsDefault([](const Value *p) {
        auto v = dynamic_cast<const value_TextMultiline *>(p);
        return v && v->text.isEmpty();
    });
    QTest::newRow("text-dummy") << &valueType_TextDummy << IsDefault([](const Value *p) {
        auto v = dynamic_cast<const value_TextDummy *>(p);
        return v && v->text.isEmpty();
    });
    QTest::newRow("text-annotated") << &valueType_TextAnnotated << IsDefault([](const Value *p) {
        auto v = dynamic_cast<const value_TextAnnotated *>(p);
        return v && v->comments.isEmpty() && v->text.isEmpty();
    });
    QTest::newRow("dummy") << &valueType_Dummy << IsDefault([](const Value *p) {
        auto v = dynamic_cast<const value_Dummy *>(p);
        return v && v->rec[0].a == 0 && v->rec[1].a == 0 && v->b.isEmpty() && v->row_a[1].c == 0
            && v->row_a[0].d.isEmpty() && v->row_a[1].d.isEmpty() && v->row_b.isEmpty();
    });
    // Samples the last elements of the nested arrays, row[1], a[4] and b[2], instead of looping
    // over all of them.
    QTest::newRow("dummy2") << &valueType_Dummy2 << IsDefault([](const Value *p) {
        auto v = dynamic_cast<const value_Dummy2 *>(p);
        return v && v->row[1].a[4].b[2].c[1] == 0 && v->row[1].a[4].b[2].d.f == 0
            && v->row[1].a[4].h.j == 0 && v->row[0].k.isEmpty() && v->row[1].k.isEmpty()
            && v->a[0] == 0 && v->a[1] == 0 && v->b.isNull();
    });
    QTest::newRow("object-ref") << &valueType_ObjectRef << IsDefault([](const Value *p) {
        auto v = dynamic_cast<const value_ObjectRef *>(p);
        return v && v->id == 0;
    });
    QTest::newRow("person-sex") << &valueType_PersonSex << IsDefault([](const Value *p) {
        auto v = dynamic_cast<const value_PersonSex *>(p);
        return v && v->sex == 0;
    });
}

void tst_Values::createAndDestroy()
{
    QFETCH(const ValueType *, type);
    QFETCH(IsDefault, isDefault);

    // Checked first because the lines below call through these pointers.
    QVERIFY2(type->create && type->destroy && type->accessor, "value type lacks create, destroy or accessor");
    Value *value = type->create();
    QVERIFY2(value, "create returned null");
    // The very same table object is required, since ValueDeleter finds destroy through this
    // pointer.
    QVERIFY2(value->valueType() == type, "value reports another value type");
    QVERIFY2(isDefault(value), "wrong class or contents other than the defaults");
    // Called directly instead of through ValuePtr because destroy itself is under test; unique_ptr
    // would also never pass it the null pointer tried next.
    type->destroy(value);
    type->destroy(nullptr);
}

void tst_Values::accessorsMatchTables_data()
{
    QTest::addColumn<const ValueType *>("type");
    // Rows come from the spec's own table, so a value type added there is checked without a change
    // here, unlike the handwritten rows of createAndDestroy_data().
    for (quint32 i = 0; i < metaSpec.nValueTypes; ++i)
        QTest::newRow(qPrintable(nameText(metaSpec.valueTypes[i]->name))) << metaSpec.valueTypes[i];
}

void tst_Values::accessorsMatchTables()
{
    QFETCH(const ValueType *, type);
    ValuePtr value(type->create());
    QStringList problems;
    checkAccessorAgainstTable(type, valueMembers(type), type->accessor, value.get(),
                              nameText(type->name), problems);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
}

void tst_Values::walkTextLine()
{
    auto value = make<value_TextLine>();
    value->text = QStringLiteral("abc");
    Recorder recorder;
    // The walk hands the value out as a Value, so the label goes on that base pointer; the address
    // of the derived object need not be the same.
    recorder.label(static_cast<const Value *>(value.get()), QStringLiteral("value"));
    recorder.label(&value->text, QStringLiteral("text"));

    // The value itself appears as a member with one element, named after its value type; its
    // fields follow inside.
    const QStringList expected = {
        "beginMember text-line 1",
        "beginElement 0 Value_TextLine value",
        "beginMember text 1",
        "scalar 0 flex-string text",
        "endMember",
        "endElement",
        "endMember",
    };
    QCOMPARE(recorder.walk(*value), expected);
}

void tst_Values::walkEmptyMultiline()
{
    auto value = make<value_TextMultiline>();
    Recorder recorder;
    recorder.label(static_cast<const Value *>(value.get()), QStringLiteral("value"));

    // An empty list still gets its pair of member events, with count 0 and nothing between them.
    const QStringList expected = {
        "beginMember text-multiline 1",
        "beginElement 0 Value_TextMultiline value",
        "beginMember text 0",
        "endMember",
        "endElement",
        "endMember",
    };
    QCOMPARE(recorder.walk(*value), expected);
}

void tst_Values::walkAnnotated()
{
    auto value = make<value_TextAnnotated>();
    value->comments << annotation(1, 2, 1, 3, 1, 2, 7);
    value->text << QStringLiteral("first") << QStringLiteral("second");
    // Addresses are taken after the last write, since appending may move the elements and leave a
    // label on old storage.
    const value_TextAnnotated &v = *value;
    const Annotation &a = v.comments.at(0);

    Recorder recorder;
    recorder.label(static_cast<const Value *>(value.get()), QStringLiteral("value"));
    // pbegin opens the record, so both share one address and one label.
    recorder.label(&a, QStringLiteral("record"));
    recorder.label(&a.wbegin, QStringLiteral("wbegin"));
    recorder.label(&a.pend, QStringLiteral("pend"));
    recorder.label(&a.wend, QStringLiteral("wend"));
    recorder.label(&a.punc, QStringLiteral("punc"));
    recorder.label(&a.type, QStringLiteral("type"));
    recorder.label(&a.id, QStringLiteral("id"));
    recorder.label(&v.text.at(0), QStringLiteral("line0"));
    recorder.label(&v.text.at(1), QStringLiteral("line1"));

    // A record in a list opens with beginElement and the accessor of the record, while a plain
    // field gives one scalar event with its declared type. The lines of text are scalars as well,
    // numbered within one member.
    const QStringList expected = {
        "beginMember text-annotated 1",
        "beginElement 0 Value_TextAnnotated value",
        "beginMember comments 1",
        "beginElement 0 Rec_1 record",
        "beginMember pbegin 1", "scalar 0 u32 record", "endMember",
        "beginMember wbegin 1", "scalar 0 u32 wbegin", "endMember",
        "beginMember pend 1", "scalar 0 u32 pend", "endMember",
        "beginMember wend 1", "scalar 0 u32 wend", "endMember",
        "beginMember punc 1", "scalar 0 option-punc punc", "endMember",
        "beginMember type 1", "scalar 0 annotated-type type", "endMember",
        "beginMember id 1", "scalar 0 object-id id", "endMember",
        "endElement",
        "endMember",
        "beginMember text 2",
        "scalar 0 flex-string line0",
        "scalar 1 flex-string line1",
        "endMember",
        "endElement",
        "endMember",
    };
    QCOMPARE(recorder.walk(*value), expected);
}

// The placeholder types nest records three and four levels deep; the walk
// must hand out the pointer of the very member at the bottom.
void tst_Values::walkReachesNestedRecords()
{
    auto dummy = make<value_Dummy>();
    dummy->row_b.append(rec_4());
    // Lists are filled before the labels below are set, because a later append could move the
    // labelled elements.
    dummy->row_b[0].g << 5u;
    auto dummy2 = make<value_Dummy2>();
    dummy2->row[1].k << 9u;

    Recorder recorder;
    recorder.label(&qAsConst(dummy->row_b).at(0).bla.i, QStringLiteral("bla.i"));
    recorder.label(&qAsConst(dummy->row_b).at(0).g.at(0), QStringLiteral("g0"));
    recorder.label(&dummy2->row[1].a[4].b[2].d.f, QStringLiteral("d.f"));
    recorder.label(&dummy2->row[1].a[4].h.j, QStringLiteral("h.j"));
    recorder.label(&qAsConst(dummy2->row[1].k).at(0), QStringLiteral("k0"));

    // Pointers without a label print as "?", so the test looks for single events instead of
    // comparing the whole list, and balanced() covers the structure.
    const QStringList dummyEvents = recorder.walk(*dummy);
    QVERIFY2(balanced(dummyEvents), "dummy walk is not properly nested");
    QVERIFY2(dummyEvents.contains(QStringLiteral("scalar 0 u32 bla.i")), "dummy row-b/bla/i not reached");
    QVERIFY2(dummyEvents.contains(QStringLiteral("scalar 0 u32 g0")), "dummy row-b/g not reached");

    const QStringList dummy2Events = recorder.walk(*dummy2);
    QVERIFY2(balanced(dummy2Events), "dummy2 walk is not properly nested");
    QVERIFY2(dummy2Events.contains(QStringLiteral("scalar 0 u32 d.f")), "dummy2 row/a/b/d/f not reached");
    QVERIFY2(dummy2Events.contains(QStringLiteral("scalar 0 u32 h.j")), "dummy2 row/a/h/j not reached");
    QVERIFY2(dummy2Events.contains(QStringLiteral("scalar 0 u32 k0")), "dummy2 row/k not reached");
}

void tst_Values::elementBounds()
{
    auto value = make<value_TextAnnotated>();
    value->text << QStringLiteral("a") << QStringLiteral("b");
    Value *data = value.get();
    const ValueAccessor &accessor = accessor_TextAnnotated;

    // Member 0 is comments, left empty here, and member 1 is text with two lines.
    QCOMPARE(accessor.memberCount(), 2u);
    QCOMPARE(accessor.elementCount(data, 1), 2u);
    QVERIFY2(accessor.element(data, 1, 1) == &value->text[1], "element 1 is not the second line");
    // 2 equals the size and is the first index past the end; -1 and 100 lie further out on either
    // side.
    for (int index : {-1, 2, 100}) {
        QVERIFY2(!accessor.element(data, 1, index), qPrintable(QStringLiteral("list index %1 answered").arg(index)));
        QVERIFY2(!accessor.constElement(data, 1, index), qPrintable(QStringLiteral("list index %1 answered").arg(index)));
    }
    QVERIFY2(!accessor.element(data, 0, 0), "element of an empty list answered");

    auto dummy = make<value_Dummy>();
    // rec is an array of fixed size, so its count is 2 although nothing was added.
    QCOMPARE(accessor_Dummy.elementCount(dummy.get(), 0), 2u);
    QVERIFY2(accessor_Dummy.element(dummy.get(), 0, 1) == &dummy->rec[1], "array element 1 is elsewhere");
    QVERIFY2(!accessor_Dummy.element(dummy.get(), 0, 2), "array index past the end answered");
    QVERIFY2(!accessor_Dummy.constElement(dummy.get(), 0, -1), "negative array index answered");

    // A single member has one element, whatever the index.
    auto line = make<value_TextLine>();
    QCOMPARE(accessor_TextLine.elementCount(line.get(), 0), 1u);
    QVERIFY2(accessor_TextLine.element(line.get(), 0, 5) == &line->text, "single member not found");

    // The record accessor works on a bare Annotation with no value around it. Only addresses are
    // compared, so the fields need no contents.
    Annotation record;
    // Members count from 0 in field order: pbegin is 0, punc 4 and id 6.
    QCOMPARE(accessor_Rec_1.memberCount(), 7u);
    QVERIFY2(accessor_Rec_1.element(&record, 6, 0) == &record.id, "Rec_1 member 6 is not the id");
    QVERIFY2(accessor_Rec_1.constElement(&record, 4, 0) == &record.punc, "Rec_1 member 4 is not punc");
}

void tst_Values::insertRemove_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("insert");
    QTest::addColumn<int>("index");
    QTest::addColumn<uint>("count");
    QTest::addColumn<QStringList>("expected");

    const QStringList ab = {"a", "b"};
    const QStringList abc = {"a", "b", "c"};
    // For an insert the index is clamped to the range from 0 to the size: on two lines, 10 acts
    // like 2 and -5 like 0.
    QTest::newRow("insert past the end appends") << ab << true << 10 << 1u << QStringList{"a", "b", ""};
    QTest::newRow("insert at the end appends") << ab << true << 2 << 1u << QStringList{"a", "b", ""};
    QTest::newRow("insert at 0 goes in front") << ab << true << 0 << 2u << QStringList{"", "", "a", "b"};
    QTest::newRow("insert at a negative index goes in front") << ab << true << -5 << 1u << QStringList{"", "a", "b"};
    QTest::newRow("insert in the middle") << ab << true << 1 << 1u << QStringList{"a", "", "b"};
    QTest::newRow("insert into an empty list") << QStringList() << true << 3 << 1u << QStringList{""};
    // For a removal the count is cut at the end of the list: from index 1 of three lines, 5 takes
    // b and c.
    QTest::newRow("remove stops at the end") << abc << false << 1 << 5u << QStringList{"a"};
    QTest::newRow("remove the first") << abc << false << 0 << 1u << QStringList{"b", "c"};
    // Unlike an insert, a removal does not clamp a negative index but takes nothing out. The call
    // must still answer true, because the member is a list.
    QTest::newRow("remove at a negative index") << abc << false << -1 << 2u << abc;
    QTest::newRow("remove at the end") << abc << false << 3 << 1u << abc;
    QTest::newRow("remove none") << abc << false << 0 << 0u << abc;
}

void tst_Values::insertRemove()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, insert);
    QFETCH(int, index);
    QFETCH(uint, count);
    QFETCH(QStringList, expected);

    auto value = make<value_TextAnnotated>();
    value->text = lines;
    const bool done = insert ? accessor_TextAnnotated.insertElements(value.get(), 1, index, count)
                             : accessor_TextAnnotated.removeElements(value.get(), 1, index, count);
    QVERIFY2(done, "a list member refused");
    QCOMPARE(value->text, expected);
    // QString compares null and empty as equal, so the comparison above cannot tell an inserted
    // null line from an empty one. Counting nulls can: inserting two lines must give exactly 2,
    // and a removal 0.
    int nulls = 0;
    for (const QString &line : qAsConst(value->text))
        nulls += line.isNull() ? 1 : 0;
    QVERIFY2(nulls == (insert ? int(count) : 0), "inserted texts are not null or old ones became null");
}

void tst_Values::insertedRecordsAreZero()
{
    auto value = make<value_TextAnnotated>();
    // The existing record has 1 in each field, so a new record copied from it instead of zeroed
    // would be noticed.
    value->comments << annotation(1, 1, 1, 1, 1, 1, 1);
    // Both new records go in front, which moves the old one with id 1 to index 2.
    QVERIFY(accessor_TextAnnotated.insertElements(value.get(), 0, 0, 2));
    QCOMPARE(value->comments.size(), 3);
    for (int i = 0; i < 2; ++i) {
        const Annotation &a = value->comments.at(i);
        QVERIFY2(a.pbegin == 0 && a.wbegin == 0 && a.pend == 0 && a.wend == 0 && a.punc == 0 && a.type == 0
                     && a.id == 0,
                 "a new annotation record is not all zeros");
    }
    QCOMPARE(value->comments.at(2).id, 1u);
    QVERIFY(accessor_TextAnnotated.removeElements(value.get(), 0, 2, 1));
    QCOMPARE(value->comments.size(), 2);
}

void tst_Values::nonListsRefuseInsertRemove_data()
{
    QTest::addColumn<MakeValue>("make");
    QTest::addColumn<uint>("member");

    // The rows cover three reasons to refuse: a single member, an array of fixed size, and a
    // member number past the last.
    QTest::newRow("text-line text") << MakeValue([] { return textLine(QStringLiteral("x")); }) << 0u;
    QTest::newRow("object-ref id") << MakeValue([] { return objectRef(3); }) << 0u;
    QTest::newRow("person-sex sex") << MakeValue([] { return value_PersonSex::create(); }) << 0u;
    QTest::newRow("dummy rec, fixed array") << MakeValue([] { return value_Dummy::create(); }) << 0u;
    QTest::newRow("dummy2 a, fixed array") << MakeValue([] { return value_Dummy2::create(); }) << 1u;
    // The members are numbered 0 and 1, so 2 is the first number without one.
    QTest::newRow("text-annotated member 2, none")
        << MakeValue([] { return annotated({annotation(1, 1, 1, 1, 0, 1, 4)}, {"a"}); }) << 2u;
    QTest::newRow("dummy member 4, none") << MakeValue([] { return value_Dummy::create(); }) << 4u;
}

void tst_Values::nonListsRefuseInsertRemove()
{
    // Hides the template make() inside this function; make() below calls the factory of the row.
    QFETCH(MakeValue, make);
    QFETCH(uint, member);

    ValuePtr value(make());
    // A second value from the same factory stands for the state before the calls, as both start
    // out equal.
    const ValuePtr original(make());
    const ValueAccessor *accessor = value->valueType()->accessor;
    QVERIFY2(!accessor->insertElements(value.get(), member, 0, 1), "insert into a non-list answered true");
    QVERIFY2(!accessor->removeElements(value.get(), member, 0, 1), "remove from a non-list answered true");
    QVERIFY2(*value == *original, "a refused insert or remove changed the value");
}

// A copy shares its lists with the original until one of them writes.
void tst_Values::elementUnsharesCopy()
{
    auto original = make<value_TextAnnotated>();
    original->comments << annotation(1, 2, 1, 3, 0, 1, 7);
    original->text << QStringLiteral("a") << QStringLiteral("b");
    // Lives on the stack and is freed at the end of the scope, so it needs no ValuePtr.
    value_TextAnnotated copy(*original);
    Value *data = &copy;

    // Has to come before the calls to element() below, which give the copy lists of its own. Equal
    // addresses show that both values still use one list.
    QVERIFY2(accessor_TextAnnotated.constElement(data, 1, 1)
                 == accessor_TextAnnotated.constElement(static_cast<Value *>(original.get()), 1, 1),
             "constElement unshared the list");

    *static_cast<QString *>(accessor_TextAnnotated.element(data, 1, 1)) = QStringLiteral("changed");
    // The pointer leads into the copy's own list by now, so writing member 6, the id, through
    // accessor_Rec_1 must not show in the original.
    void *record = accessor_TextAnnotated.element(data, 0, 0);
    *static_cast<quint32 *>(accessor_Rec_1.element(record, 6, 0)) = 99;

    QCOMPARE(copy.text, (QStringList{"a", "changed"}));
    QCOMPARE(copy.comments.at(0).id, 99u);
    QCOMPARE(original->text, (QStringList{"a", "b"}));
    QCOMPARE(original->comments.at(0).id, 7u);
}

void tst_Values::equality_data()
{
    // Columns hold factories instead of values, so the values are created inside the test and
    // owned there.
    QTest::addColumn<MakeValue>("a");
    QTest::addColumn<MakeValue>("b");
    QTest::addColumn<bool>("equal");

    QTest::newRow("same lines") << MakeValue([] { return multiline({"a", "b"}); })
                                << MakeValue([] { return multiline({"a", "b"}); }) << true;
    // The extra line is empty, so the number of lines has to count and not just their characters.
    QTest::newRow("one line more") << MakeValue([] { return multiline({"a"}); })
                                   << MakeValue([] { return multiline({"a", ""}); }) << false;
    QTest::newRow("one line differs") << MakeValue([] { return multiline({"a", "b"}); })
                                      << MakeValue([] { return multiline({"a", "c"}); }) << false;
    // Equality ignores the difference between null and empty text, although createAndDestroy() and
    // insertRemove() do tell them apart.
    QTest::newRow("null and empty text") << MakeValue([] { return textLine(QString()); })
                                         << MakeValue([] { return textLine(QStringLiteral("")); }) << true;
    QTest::newRow("different value types") << MakeValue([] { return textLine(QStringLiteral("a")); })
                                           << MakeValue([] { return multiline({"a"}); }) << false;
    // Both hold an empty text list, so only the value type can make them differ.
    QTest::newRow("text-dummy is not text-multiline")
        << MakeValue([] { return value_TextDummy::create(); }) << MakeValue([] { return multiline({}); }) << false;
    QTest::newRow("same ids") << MakeValue([] { return objectRef(7); }) << MakeValue([] { return objectRef(7); }) << true;
    QTest::newRow("different ids") << MakeValue([] { return objectRef(7); }) << MakeValue([] { return objectRef(8); }) << false;
    QTest::newRow("same annotations")
        << MakeValue([] { return annotated({annotation(1, 2, 3, 4, 1, 2, 9)}, {"x"}); })
        << MakeValue([] { return annotated({annotation(1, 2, 3, 4, 1, 2, 9)}, {"x"}); }) << true;
    // The other fields are equal, so this row fails if the comparison leaves out punc; the next
    // row does the same for id.
    QTest::newRow("annotations differ in punc")
        << MakeValue([] { return annotated({annotation(1, 2, 3, 4, 1, 2, 9)}, {"x"}); })
        << MakeValue([] { return annotated({annotation(1, 2, 3, 4, 2, 2, 9)}, {"x"}); }) << false;
    QTest::newRow("annotations differ in id")
        << MakeValue([] { return annotated({annotation(1, 2, 3, 4, 1, 2, 9)}, {"x"}); })
        << MakeValue([] { return annotated({annotation(1, 2, 3, 4, 1, 2, 10)}, {"x"}); }) << false;
    QTest::newRow("default dummy2") << MakeValue([] { return value_Dummy2::create(); })
                                    << MakeValue([] { return value_Dummy2::create(); }) << true;
    // The two values differ only in row[1].a[4].b[2].d.f, 0 against 1, so the comparison has to go
    // down through the nested arrays to find it.
    QTest::newRow("dummy2 differs deep inside") << MakeValue([] { return dummy2WithDeepField(0); })
                                                << MakeValue([] { return dummy2WithDeepField(1); }) << false;
}

void tst_Values::equality()
{
    QFETCH(MakeValue, a);
    QFETCH(MakeValue, b);
    QFETCH(bool, equal);

    const ValuePtr first(a());
    const ValuePtr second(b());
    // The message names what was observed, which is the opposite of what the row expects.
    QVERIFY2((*first == *second) == equal, equal ? "values compare unequal" : "values compare equal");
    QVERIFY2((*second == *first) == equal, "equality is not symmetric");
    QVERIFY2((*first != *second) == !equal, "!= is not the negation of ==");
}

void tst_Values::dumpObjectRef()
{
    const ValuePtr value(objectRef(7));
    // Members of the value are indented by four blanks, and a single number prints as name = value
    // without an index.
    QCOMPARE(dumpText(*value), QByteArray("value dump [object-ref]:\n"
                                          "    id = 7\n"));
}

void tst_Values::dumpAnnotated()
{
    // With two records the comments lines carry [0] and [1], while the list text holds one line
    // and prints without an index.
    const ValuePtr value(annotated({annotation(1, 2, 1, 3, 1, 2, 7), annotation(2, 1, 4, 5, 0, 5, 8)},
                                   {QStringLiteral("Gr\u00fc\u00dfe aus Rom")}));
    // Text comes out as UTF-8, with c3 bc for ü and c3 9f for ß. The literal is split after \x9f
    // because the following e would otherwise be read as another hex digit of the escape.
    QCOMPARE(dumpText(*value), QByteArray("value dump [text-annotated]:\n"
                                          "    comments [0]\n"
                                          "      pbegin = 1\n"
                                          "      wbegin = 2\n"
                                          "      pend = 1\n"
                                          "      wend = 3\n"
                                          "      punc = 1\n"
                                          "      type = 2\n"
                                          "      id = 7\n"
                                          "    comments [1]\n"
                                          "      pbegin = 2\n"
                                          "      wbegin = 1\n"
                                          "      pend = 4\n"
                                          "      wend = 5\n"
                                          "      punc = 0\n"
                                          "      type = 5\n"
                                          "      id = 8\n"
                                          "    text = 'Gr\xc3\xbc\xc3\x9f" "e aus Rom'\n"));
}

// Each nested record prints through its own accessor, one level deeper;
// the empty list "k" prints nothing.
void tst_Values::dumpNestedArrays()
{
    const ValuePtr value(dummy2WithDeepField(9));
    // The dump ends with a line feed, so split() leaves an empty last entry, which tail lists as
    // well.
    const QList<QByteArray> lines = dumpText(*value).split('\n');
    QVERIFY2(lines.contains("    row [1]") && lines.contains("      a [4]"), "outer records missing");
    // Only f was set to 9, so this line can be searched for as a whole. Its twelve blanks also
    // check the depth: row is indented by 4, a by 6, b by 8 and d by 10.
    const int at = lines.indexOf("            f = 9");
    // Guards the mid() below: indexOf() gives -1 when nothing is found, and tail starts five lines
    // before f.
    QVERIFY2(at >= 5, "the deep field f is missing or misplaced");
    const QList<QByteArray> tail = {
        "        b [2]",
        "          c [0] = 0",
        "          c [1] = 0",
        "          d",
        "            e = 0",
        "            f = 9",
        "          g = 0",
        "        h",
        "          i = 0",
        "          j = 0",
        "    a [0] = 0",
        "    a [1] = 0",
        "    b = ''",
        "",
    };
    // Compares up to the end of the dump, so a surplus line after f fails the test too.
    QCOMPARE(lines.mid(at - 5), tail);
}

QTEST_APPLESS_MAIN(tst_Values)

#include "tst_values.moc"
