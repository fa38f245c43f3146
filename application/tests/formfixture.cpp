/*
 * Puts a main window on a throwaway copy of the sample edition and gives tests direct access to
 * its tree, forms, store and files. The constructor stores the copy's path as the preset directory
 * in the redirected settings, so it must run before the window is built. The accessors go through
 * that window and need an open() that returned true. Snapshots read the files on disk and bypass
 * the store, so they show what was really written.
 */
#include "formfixture.h"

#include "datadirlayout_v1_0.h"

#include "forms/editform.h"
#include "frontend.h"
#include "keyeditor.h"
#include "shell/centralwidget.h"
#include "shell/mainwindow.h"
#include "spec_v1_0.h"
#include "tree/dataitem.h"

#include <QDirIterator>
#include <QFile>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

FormFixture::FormFixture()
    : settings(std::make_unique<SettingsSandbox>()), sample(std::make_unique<SampleEdition>())
{
    settings->set(QStringLiteral("presetDirectory"), sample->path());
}

FormFixture::~FormFixture()
{
    // Reset by hand so that the window goes while the edition's folder and the redirected settings
    // still exist.
    mainWindow.reset();
}

bool FormFixture::open()
{
    mainWindow = std::make_unique<MainWindow>();
    mainWindow->resize(1100, 750);
    return mainWindow->openCentralWidget() != nullptr;
}

CentralWidget *FormFixture::central() const
{
    return mainWindow->openCentralWidget();
}

EditorContext *FormFixture::context() const
{
    return central()->editorContext();
}

SyncFrontend *FormFixture::store() const
{
    return context()->frontend;
}

// The first match in tree order wins, and items that are no DataItem are passed over even when the
// label fits. A null `parent` means any parent.
QTreeWidgetItem *FormFixture::item(const QString &label, const QString &parent) const
{
    for (QTreeWidgetItemIterator it(context()->treeWidget); *it; ++it) {
        if ((*it)->text(0) == label && dynamic_cast<DataItem *>(*it)
            && (parent.isNull() || ((*it)->parent() && (*it)->parent()->text(0) == parent)))
            return *it;
    }
    return nullptr;
}

EditForm *FormFixture::openForm(const QString &label, curspec::LanguageId language, const QString &parent)
{
    QTreeWidgetItem *found = item(label, parent);
    if (!found)
        return nullptr;
    central()->openDataItem(found, language);
    return qobject_cast<EditForm *>(context()->tabWidget->currentWidget());
}

QByteArray FormFixture::propertyKey(const DataItem *item, quint32 position, int language)
{
    KeyEditor key(&spec::v1_0::metaSpec, QByteArray());
    key.setDecl(item->objectDecl, false);
    key.setUInt(1, item->id);
    // Fields 2 and 3 count from 1, which leaves 0 for no language: position 0 with language -1
    // gives 1 and 0.
    key.setUInt(2, position + 1);
    key.setUInt(3, quint64(language + 1));
    return key.bytes();
}

QMap<QString, QByteArray> FormFixture::snapshot() const
{
    QMap<QString, QByteArray> files;
    const QString root = sample->path() + QLatin1Char('/');
    QDirIterator it(sample->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The lock lives while the directory is open; it holds no data.
        if (it.fileName() == spec::v1_0::layout::lockFileName())
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.insert(path.mid(root.size()), file.readAll());
    }
    return files;
}

// Changed and vanished paths come first, then new ones, each group in key order. The second loop
// tests only for absence, so no path appears twice.
QStringList FormFixture::changed(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after)
{
    QStringList paths;
    for (auto it = before.begin(); it != before.end(); ++it) {
        if (!after.contains(it.key()) || after.value(it.key()) != it.value())
            paths << it.key();
    }
    for (auto it = after.begin(); it != after.end(); ++it) {
        if (!before.contains(it.key()))
            paths << it.key();
    }
    return paths;
}
