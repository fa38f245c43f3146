#include "tree/bookitem.h"

#include "edition/editorcontext.h"
#include "edition/formerrors.h"
#include "edition/iconcache.h"
#include "frontend.h"
#include "keyeditor.h"
#include "keys_v1_0.h"
#include "tree/letterinitdialog.h"
#include "tree/letteritem.h"
#include "tree/storewalk.h"
#include "tree/treeactions.h"
#include "tree/treeediting.h"

#include <QLineEdit>

#include <memory>

namespace {

const spec::KeyDecl *const bookDecl = &spec::v1_0::keyDecl_TextBook;

// Returns the refusal of letter `number`, typed as `typed`, that its book
// has already: it names the number and, when the text was not read as
// itself, how it was read.
QString takenNumberNotice(quint32 number, const QString &typed)
{
    QString notice = QStringLiteral("Letter already exists: number %1 is taken in this book").arg(number);
    if (!treeactions::isLetterNumber(typed)) {
        const QString shown = typed.size() > 20 ? typed.left(20) + QChar(0x2026) : typed;
        // One pass, so that a "%2" typed into the number stays as it is.
        notice += QStringLiteral(" (\"%1\" counts as %2: letter numbers run from 1 to 2147483647)")
                      .arg(shown, QString::number(number));
    }
    return notice;
}

// Adds letter `number` with `lines` to `book`, in the store, on disk and in
// the tree. Returns the refusal of a taken number, empty otherwise.
QString addLetter(BookItem *book, quint32 number, const QStringList &lines, const QString &typedNumber)
{
    EditorContext *context = book->context;
    const QByteArray letterKey = treeactions::letterKey(book->id, number);
    if (context->frontend->contains(letterKey))
        return takenNumberNotice(number, typedNumber);
    const quint64 letterId = treeactions::addLetter(*context->frontend, letterKey, lines);
    if (letterId != 0) {
        new LetterItem(context, book, letterKey, letterId);
        book->sortChildren(0, Qt::AscendingOrder);
    }
    return QString();
}

} // namespace

BookItem::BookItem(EditorContext *context, QTreeWidgetItem *parent, const QByteArray &key, quint64 id)
    : BaseItem(context, parent), ParentItem(context, parent), key(key), id(id)
{
    const quint32 number = quint32(KeyEditor(&spec::v1_0::metaSpec, key).typedGetUInt(bookDecl, spec::v1_0::bookNumberField));
    setText(0, QStringLiteral("Liber %1").arg(romanNumeral(qint32(number))));
    setData(0, Qt::UserRole, QVariant::fromValue<uint>(number));

    fillFromStore(this, spec::v1_0::bookLettersPrefix(id), ChildOrder::ByItems, QStringLiteral("Warning"),
                  QStringLiteral("Error loading Book Items: "),
                  [this](const QByteArray &letterKey, quint64 letterId) -> BaseItem * {
                      return new LetterItem(this->context, nullptr, letterKey, letterId);
                  });
    setIcon(0, IconCache::icon(QStringLiteral(":/images/book_icon.svg")));
}

bool BookItem::operator<(const QTreeWidgetItem &other) const
{
    return data(0, Qt::UserRole).toUInt() < other.data(0, Qt::UserRole).toUInt();
}

void BookItem::contextMenu(const QPoint &globalPos)
{
    if (treeediting::execMenu(globalPos, {QStringLiteral("Add Letter")}) == 0)
        createChild();
}

void BookItem::createChild()
{
    const std::unique_ptr<LetterInitDialog> dialog(new LetterInitDialog(nullptr));
    // A refused letter brings the dialog back as it was typed, with the
    // refusal, until a letter is added or the user cancels: a pasted
    // transcription is never lost to a taken number or a failed write.
    while (dialog->exec() == QDialog::Accepted) {
        const QString refusal = treeediting::attemptReporting(context, QStringLiteral("Error creating: "), [&] {
            return addLetter(this, quint32(dialog->number), dialog->lines, dialog->numberEdit->text());
        });
        if (refusal.isEmpty())
            return;
        dialog->showRefusal(refusal);
    }
}

QString BookItem::romanNumeral(qint32 number)
{
    static const char *const hundreds[] = {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
    static const char *const tens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
    static const char *const units[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    QString numeral;
    if (number <= 0)
        return numeral;
    for (; number > 999; number -= 1000)
        numeral += QLatin1Char('M');
    numeral += QLatin1String(hundreds[number / 100]);
    numeral += QLatin1String(tens[number / 10 % 10]);
    numeral += QLatin1String(units[number % 10]);
    return numeral;
}
