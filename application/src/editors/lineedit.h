// LineEdit: the editor of a one-line property. Bound to one property key,
// it writes every change the user makes straight into the store's value
// (simplified: no blanks at the ends, one blank for every inner run of white
// space, line breaks included) and announces it by `edited`, which its form
// answers by marking itself unsaved; the file is written only when the form
// commits. Built without a key it only offers completion and writes
// nothing: its owner connects its change signals.
//
// Setting the text from code (setText, loadText) writes nothing: only
// textEdited, the user's own changes, reaches the store. It takes text of
// any length. A carriage return shows as its symbol and is stored back as a
// carriage return (carriagereturns.h).
#pragma once

#include <QByteArray>
#include <QLineEdit>

struct EditorContext;

class LineEdit : public QLineEdit
{
    Q_OBJECT

public:
    LineEdit(EditorContext *context, const QByteArray &key, QWidget *parent);
    LineEdit(EditorContext *context, QWidget *parent);

    // Shows `text`, a stored text, without writing it; its carriage returns
    // show as their symbol, which the editor stores back as carriage returns.
    void loadText(const QString &text);

signals:
    // Emitted after every write into the store.
    void edited();

public slots:
    // Edits the text in an EnlargeDialog; an accepted changed text is stored
    // as one line.
    void enlarge();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private slots:
    void insertCompletion(const QString &completion);
    void userEdited();

private:
    void setUp();
    // Stores the simplified text under `key` and emits edited.
    void store();

    EditorContext *context;
    QByteArray key;
};
