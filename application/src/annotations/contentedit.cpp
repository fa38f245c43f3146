#include "annotations/contentedit.h"

#include "annotations/anchornofocus.h"
#include "annotations/annotationpainter.h"
#include "annotations/contentlines.h"
#include "edition/editorcontext.h"
#include "edition/exceptionguard.h"
#include "editors/carriagereturns.h"
#include "frontend.h"
#include "values_v1_0.h"

#include <QDebug>
#include <QFocusEvent>

using spec::v1_0::anon_value::value_TextAnnotated;

ContentEdit::ContentEdit(EditorContext *context, const QByteArray &key, const value_TextAnnotated *content,
                         QWidget *editForm)
    : QTextBrowser(editForm),
      context(context),
      key(key),
      index(content->text.join(QLatin1Char('\n'))),
      anchorStyle(new AnchorNoFocus)
{
    setStyle(anchorStyle);
    plain.setForeground(QBrush(Qt::black, Qt::SolidPattern));
    plain.setFontWeight(QFont::Normal);
    plain.setFontItalic(false);
    setPlainText(showCarriageReturns(index.text()));
    installEventFilter(this);
    setOpenLinks(false);
    setReadOnly(true);
}

ContentEdit::~ContentEdit()
{
    // The style is not owned by the widget, which may still ask it during
    // its own destruction; it goes with the application style in place.
    setStyle(nullptr);
    delete anchorStyle;
}

void ContentEdit::reload()
{
    clearFormats(document(), plain);
    setPlainText(showCarriageReturns(index.text()));
}

bool ContentEdit::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // A context menu or another window takes the focus only for a while:
        // the selection is what the user is about to annotate.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            QTextCursor cursor = textCursor();
            cursor.clearSelection();
            setTextCursor(cursor);
        }
        finished();
    }
    return QTextBrowser::eventFilter(watched, event);
}

void ContentEdit::finished()
{
    runReportingExceptions(
        [this] {
            if (auto *content = context->frontend->typedValue<value_TextAnnotated>(key, true))
                content->text = contentLines(index.text());
        },
        [](const QString &message) { qInfo() << "exception:" << message; });
}
