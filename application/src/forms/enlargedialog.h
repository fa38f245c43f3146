// EnlargeDialog: a larger window to edit one editor's text in, titled with
// the property it edits. It returns the text; what the editor stores of it
// is the editor's business.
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

    // Returns the title for the editor of `key`: the label of its
    // "property-id" field followed by ":", or "Input:" for a key without
    // that field or without a declaration. Throws KeyException for bytes
    // that read as no key.
    static QString titleFor(const spec::MetaSpec *metaSpec, const QByteArray &key);

private:
    QPlainTextEdit *textEdit;
};
