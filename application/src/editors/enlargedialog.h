// EnlargeDialog: a larger window to edit one editor's text in, titled with
// the property it edits. It gives and returns the text as documentText
// reads it, no-break spaces included, and tells whether the user changed
// it; what the editor stores of it is the editor's business. It opens at
// least as wide as its parent, the editor, as far as the screen allows.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

class QPlainTextEdit;

namespace spec {
struct MetaSpec;
} // namespace spec

class EnlargeDialog : public QDialog
{
public:
    EnlargeDialog(const QString &title, const QString &text, QWidget *parent);

    QString text() const;
    // Returns true iff text() differs from the text the window opened with.
    bool isChanged() const;

    // Returns the title for the editor of `key`: the label of its
    // "property-id" field followed by ":", or "Input:" for a key without
    // that field or without a declaration. Throws KeyException for bytes
    // that read as no key.
    static QString titleFor(const spec::MetaSpec *metaSpec, const QByteArray &key);

private:
    QPlainTextEdit *textEdit;
    QString opened;   // text() as the window opened
};
