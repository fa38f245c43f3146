// TextEdit: the editor of a multi-line property. Bound to one property key,
// it writes its lines, each trimmed, into the store's value on every change
// of its document and announces it by `edited`, which its form answers by
// marking itself unsaved; the file is written only when the form commits.
// Loading it (loadText) is no edit. A carriage return inside or at the end
// of a line shows as its symbol and is stored back as a carriage return
// (carriagereturns.h). Built without a key it only offers
// completion and writes nothing: its owner connects its change signals.
//
// Ctrl+wheel zooms its font; Ctrl+Space completes object names.
#pragma once

#include <QByteArray>
#include <QPlainTextEdit>

struct EditorContext;

class TextEdit : public QPlainTextEdit
{
    Q_OBJECT

public:
    TextEdit(EditorContext *context, const QByteArray &key, QWidget *parent);
    TextEdit(EditorContext *context, QWidget *parent);

    // Returns the editor's lines as it shows them (documentLines of its
    // document), before trimming, carriage returns as their symbol.
    QStringList lines() const;
    // Shows `text`, a stored text, without writing it or emitting
    // textChanged; its carriage returns show as their symbol.
    void loadText(const QString &text);

public slots:
    // Edits the text in an EnlargeDialog; an accepted changed text is stored.
    void enlarge();

signals:
    // Emitted after every write into the store that changed the value.
    void edited();

protected:
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private slots:
    void insertCompletion(const QString &completion);
    void finished();

private:
    void setUp();
    // Shows `shown`, a text as lines() gives it, without emitting textChanged.
    void showText(const QString &shown);
    // Stores the trimmed lines under `key`; emits edited when they changed.
    void store();

    EditorContext *context;
    QByteArray key;
};
