// A small store and tree for tests of the tree items: an editing context
// with a tree widget, a completer over its model and the collator, on a
// directory store over an empty temporary folder whose entries the test
// puts in directly (nothing is written to the folder).
#pragma once

#include "dirfrontend_v1_0.h"
#include "edition/editorcontext.h"
#include "enums_v1_0.h"

#include <QCollator>
#include <QCompleter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <memory>

class TreeFixture
{
public:
    TreeFixture();
    ~TreeFixture();

    // Each puts an object reference with a fresh id under the class key and
    // returns the key.
    QByteArray addPerson(const QString &name);
    QByteArray addLocation(spec::v1_0::LocationType type, const QString &name);
    QByteArray addHistComment(spec::v1_0::HistCommentType type, const QString &name);
    // Adds a book with `number`; returns its id.
    quint64 addBook(quint32 number);
    QByteArray addLetter(quint64 bookId, quint32 number);
    // Puts a one-line text (no object reference) under `key`.
    void addText(const QByteArray &key);

    static QByteArray personKey(const QString &name);
    static QByteArray bookKey(quint32 number);
    static QByteArray letterKey(quint64 bookId, quint32 number);

    QStandardItemModel *completerModel() const;

    QTemporaryDir dir;
    QTreeWidget tree;
    std::unique_ptr<QCollator> collator;
    std::unique_ptr<spec::v1_0::DirFrontend> store;
    QCompleter *completer;
    EditorContext context;

private:
    quint64 putReference(const QByteArray &key);
};
