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

#include <memory>

namespace {

const spec::KeyDecl *const bookDecl = &spec::v1_0::keyDecl_TextBook;

} // namespace

BookItem::BookItem(EditorContext *context, QTreeWidgetItem *parent, const QByteArray &key, quint64 id)
    : BaseItem(context, parent), ParentItem(context, parent), key(key), id(id)
{
    const quint32 number = quint32(KeyEditor(&spec::v1_0::metaSpec, key).typedGetUInt(bookDecl, spec::v1_0::bookNumberField));
    setText(0, QStringLiteral("Liber %1").arg(romanNumeral(qint32(number))));
    setData(0, Qt::UserRole, QVariant::fromValue<uint>(number));

    fillFromStore(this, spec::v1_0::bookLettersPrefix(id), ChildOrder::ByItems, QStringLiteral("Warning"),
                  QStringLiteral("Error loading Book Items: "),
                  [this](const QByteArray &letterKey, quint64 letterId) {
                      new LetterItem(this->context, this, letterKey, letterId);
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
    if (dialog->exec() != QDialog::Accepted)
        return;
    const quint64 number = dialog->number;
    const QStringList lines = dialog->lines;
    treeediting::runReporting(context, QStringLiteral("Error creating: "), [&] {
        const QByteArray letterKey = treeactions::letterKey(id, quint32(number));
        if (context->frontend->contains(letterKey)) {
            showReport(context, QStringLiteral("Letter already exists"));
            return;
        }
        const quint64 letterId = treeactions::addLetter(*context->frontend, letterKey, lines);
        if (letterId == 0)
            return;
        new LetterItem(context, this, letterKey, letterId);
        sortChildren(0, Qt::AscendingOrder);
    });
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
