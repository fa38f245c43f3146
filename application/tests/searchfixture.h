// What the search tests share: the sample edition with a handful of values
// holding the word "quokka" (which the sample itself never uses) in every
// category, both languages, upper and lower case and across the lines of
// multi-line values, plus an object whose name holds it but none of whose
// values does, and an introduction section that holds it (never searched).
#pragma once

#include "base32.h"
#include "edition/languages.h"
#include "keyeditor.h"
#include "search/editionsearch.h"
#include "shell/centralwidget.h"
#include "spec_v1_0.h"
#include "testenvironment.h"
#include "tree/dataitem.h"
#include "tree/letteritem.h"

#include <QFile>
#include <QStringList>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <initializer_list>
#include <memory>

namespace searchfixture {

// Replaces the first `from` in file `relative` by `to`; returns true iff found and written.
inline bool replaceIn(const SampleEdition &sample, const QString &relative, const QByteArray &from,
                      const QByteArray &to)
{
    QFile in(sample.file(relative));
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = in.readAll();
    const int at = bytes.indexOf(from);
    return at >= 0 && sample.write(relative, bytes.replace(at, from.size(), to));
}

inline bool writeObject(const SampleEdition &sample, const QString &folder, const QString &name,
                        const QByteArray &properties)
{
    return sample.write(folder + QLatin1Char('/') + toBase32(name), properties);
}

// Adds the values; returns true iff every file was written.
inline bool addQuokkas(const SampleEdition &sample)
{
    return writeObject(sample, "person", "Zeno Marker",
                       "name [en]:\n\tZeno Quokka\nname [de]:\n\tZeno quokka\nsex:\n\tm\n"
                       "biography [en]:\n\tfirst quokka line\n\tsecond line\n")
        && writeObject(sample, "person", "Anna Marker", "title [de]:\n\tQUOKKA\n")
        && writeObject(sample, "person", "Quokka Namesake", "title [en]:\n\tnothing here\n")
        && writeObject(sample, "location/region", "Marker Land", "description [de]:\n\tThe quokka\n\tlives here\n")
        && writeObject(sample, "bibliography/literature", "Marker Book", "link [en]:\n\thttps://example.org/quokka\n")
        && writeObject(sample, "phil-comment", "Marker Phil", "content [en]:\n\tquokka phil\n")
        && writeObject(sample, "hist-comment/misc", "Marker Misc", "content [de]:\n\tquokka hist\n")
        && writeObject(sample, "intro", "Marker Intro", "title [en]:\n\tquokka intro\n")
        && replaceIn(sample, "letter/1/1/metadata", "the inscription of Leukopyrgos", "the quokka of Leukopyrgos")
        && replaceIn(sample, "letter/2/1/metadata", "date [en]:\n\t10 January 1837 (Old Style)\n",
                     "date [en]:\n\tquokka date\n")
        && replaceIn(sample, "letter/1/1/person-ref", "\t\tUnbekannter Bote\n", "\t\tQuokka Bote\n");
}

// A central widget on its own copy of the sample edition with the values
// added; destroyed widget first, then the copy, then the settings.
struct QuokkaEdition
{
    // Returns false iff the copy or its values could not be written.
    bool open()
    {
        if (!sample.isValid() || !addQuokkas(sample))
            return false;
        widget = std::make_unique<CentralWidget>(sample.path(), nullptr);
        return true;
    }

    EditorContext *context() const { return widget->editorContext(); }

    SettingsSandbox settings;
    SampleEdition sample;
    std::unique_ptr<CentralWidget> widget;
};

// Returns the first data item of `tree` labelled `label`, or null.
inline QTreeWidgetItem *treeItemLabelled(QTreeWidget *tree, const QString &label)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->text(0) == label && dynamic_cast<DataItem *>(*it))
            return *it;
    }
    return nullptr;
}

// Returns the key of `decl` whose fields 1, 2, ... hold `fields`.
inline QByteArray keyOf(const spec::KeyDecl *decl, std::initializer_list<quint64> fields)
{
    KeyEditor key(&spec::v1_0::metaSpec, QByteArray());
    key.setDecl(decl, false);
    unsigned field = 1;
    for (quint64 value : fields)
        key.typedSetUInt(decl, field++, value);
    return key.bytes();
}

// Every row the fixture gives for "quokka" in any case, all categories and
// both languages, in found order, as `row` writes them.
inline QStringList allQuokkaRows()
{
    return {
        "Anna Marker|de|Title:|QUOKKA",
        "Zeno Marker|en|Name:|Zeno Quokka",
        "Zeno Marker|de|Name:|Zeno quokka",
        "Zeno Marker|en|Biography:|first quokka line\nsecond line",
        "Marker Land|de|Description:|The quokka\nlives here",
        "Marker Book|en|Link:|https://example.org/quokka",
        "Marker Phil|en|Content:|quokka phil",
        "Marker Misc|de|Content:|quokka hist",
        "Liber I, Epistula 1|en|Topic:|Seeds; the quokka of Leukopyrgos",
        "Liber II, Epistula 1|en|Date:|quokka date",
        "Liber I, Epistula 1|en|Person:|Quokka Bote",
    };
}

// Returns the rows of `all` that `keep` accepts, in order.
template <typename Keep>
QStringList rowsWhere(const QStringList &all, Keep keep)
{
    QStringList rows;
    for (const QString &row : all) {
        if (keep(row.split(QLatin1Char('|'))))
            rows << row;
    }
    return rows;
}

// "<item>|<language>|<property>|<value>" of a hit.
inline QString row(const SearchHit &hit)
{
    return QStringList{itemTitle(hit.item), languageIdentifier(hit.language), hit.property, hit.value}.join('|');
}

} // namespace searchfixture
