// EditorContext: the record every tree item, form, editor and search window
// of an open data directory shares. The central widget owns one, fills it
// once while it opens the directory and owns everything it points to; every
// holder of its address lives shorter than it.
//
// Only forward declarations here: the shell and the tree include this
// header, never each other's through it.
#pragma once

class BibliographyRootItem;
class EditionHost;
class HistRootItem;
class IntroRootItem;
class LocationRootItem;
class PersonRootItem;
class PhilRootItem;
class QCollator;
class QComboBox;
class QCompleter;
class QTabWidget;
class QTreeWidget;
class SaveStateIndicator;
class SyncFrontend;
class TextRootItem;

struct EditorContext
{
    SyncFrontend *frontend = nullptr;
    QTabWidget *tabWidget = nullptr;                // parent of every form
    QComboBox *languageCombo = nullptr;             // index = language forms open in
    EditionHost *host = nullptr;                    // status bar and open forms
    QTreeWidget *treeWidget = nullptr;
    PersonRootItem *personRoot = nullptr;
    LocationRootItem *locationRoot = nullptr;
    BibliographyRootItem *bibliographyRoot = nullptr;
    TextRootItem *textRoot = nullptr;
    PhilRootItem *philRoot = nullptr;
    HistRootItem *histRoot = nullptr;
    IntroRootItem *introRoot = nullptr;
    SaveStateIndicator *saveStateIndicator = nullptr;
    QCompleter *completer = nullptr;                // over a CompleterModel of object names
    QCollator *collator = nullptr;                  // orders tree items by label
};
