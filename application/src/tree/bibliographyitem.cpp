/*
 * Sets up an ObjectItem with the bibliography key declarations and icon, and keeps the label of
 * its type to return as the word for the object.
 */
#include "tree/bibliographyitem.h"

#include "spec_v1_0.h"

BibliographyItem::BibliographyItem(EditorContext *context, QTreeWidgetItem *parent, const QByteArray &key, quint64 id,
      const QString &typeLabel, bool bulk)
    : ObjectItem(context, parent, key, id, &spec::v1_0::keyDecl_BibliographyObject, &spec::v1_0::keyDecl_BibliographyClass,
                 QStringLiteral(":/images/bibliography_icon.svg"), bulk),
      typeLabel(typeLabel)
{
}

QString BibliographyItem::objectWord() const
{
    return typeLabel;
}
