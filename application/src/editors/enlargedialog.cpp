/*
 * Wraps one plain-text editor in a window of its own and remembers the text it starts with. A
 * caller runs the dialog, asks isChanged once it is accepted, and only then takes text() back;
 * nothing is stored here.
 */
#include "editors/enlargedialog.h"

#include "edition/windowfit.h"
#include "editors/documenttext.h"
#include "editors/longwordwrap.h"
#include "keyeditor.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cstring>

EnlargeDialog::EnlargeDialog(const QString &title, const QString &text, QWidget *parent)
    : QDialog(parent, Qt::Window), textEdit(new QPlainTextEdit)
{
    // This must precede setWrappedText: it resets the editor to word wrapping, which would undo
    // the mode chosen there for a long run.
    wrapLongWords(textEdit);
    setWrappedText(textEdit, text);
    // Read back from the document instead of copied from the argument: loading turns "\r\n" into
    // one line break, which would otherwise count as a change.
    opened = this->text();
    setWindowTitle(title);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto *layout = new QVBoxLayout;
    layout->addWidget(textEdit);
    layout->addWidget(buttons);
    setLayout(layout);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // No narrower than the editor it enlarges, or its lines would wrap
    // sooner than there; the dialog centres itself inside the screen.
    const int editorWidth = parent ? parent->width() : 0;
    resize(boundedToScreen(this, sizeHint().expandedTo(QSize(editorWidth, 0))));
}

QString EnlargeDialog::text() const
{
    return documentText(textEdit->document());
}

bool EnlargeDialog::isChanged() const
{
    return text() != opened;
}

QString EnlargeDialog::titleFor(const spec::MetaSpec *metaSpec, const QByteArray &key)
{
    QString title = QStringLiteral("Input");
    if (metaSpec && !key.isEmpty()) {
        const KeyEditor editor(metaSpec, key);
        const spec::KeyDecl *decl = editor.decl();
        // Without a declaration the loop makes no pass and the title stays "Input:".
        for (unsigned field = 0; decl && field < decl->nFields; ++field) {
            if (std::strcmp(decl->fields[field].name, "property-id") == 0) {
                const QString label = editor.fieldText(field, true);
                // A null label keeps the fallback, while an empty one that is not null gives just
                // ":".
                if (!label.isNull())
                    title = label;
                break;
            }
        }
    }
    return title + QLatin1Char(':');
}
