// A main window on a private copy of the sample edition, for the tests of
// the forms and their editors: finds tree items, opens their forms the way
// a double click does, reads the store and takes snapshots of the edition's
// files to tell exactly which files a save wrote.
#pragma once

#include "enums_v1_0.h"
#include "testenvironment.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <memory>

class CentralWidget;
class DataItem;
class EditForm;
class MainWindow;
class QTreeWidgetItem;
class SyncFrontend;
struct EditorContext;

class FormFixture
{
public:
    FormFixture();
    ~FormFixture();

    // Opens the main window on the edition (call after changing its files).
    // Returns false iff no directory opened.
    bool open();

    CentralWidget *central() const;
    EditorContext *context() const;
    SyncFrontend *store() const;
    MainWindow *window() const { return mainWindow.get(); }

    // Returns the data item labelled `label` (under the item labelled
    // `parent` when given), null when there is none.
    QTreeWidgetItem *item(const QString &label, const QString &parent = QString()) const;
    // Opens the form of `label` in `language` as a double click would and
    // returns the form of the current tab.
    EditForm *openForm(const QString &label, curspec::LanguageId language, const QString &parent = QString());

    // The key of property `position` (0-based) of `item` in `language`;
    // -1 for no language.
    static QByteArray propertyKey(const DataItem *item, quint32 position, int language);

    // Every file of the edition with its bytes, by path relative to its root.
    QMap<QString, QByteArray> snapshot() const;
    // The files whose bytes differ between two snapshots (or that only one holds).
    static QStringList changed(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after);

    std::unique_ptr<SettingsSandbox> settings;
    std::unique_ptr<SampleEdition> sample;

private:
    std::unique_ptr<MainWindow> mainWindow;
};
