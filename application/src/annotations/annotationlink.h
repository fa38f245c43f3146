// The links the annotation editor paints into a letter's text: the text of
// a link is "<category>;<index>" in decimal, the category number (1 to 5)
// and the annotation's position among its category's annotations.
#pragma once

#include <QString>

class QUrl;

QString annotationLink(int category, int index);

// Returns false iff `link`'s fully decoded path has fewer than two parts
// separated by ";". Otherwise writes the first two parts read as decimal
// numbers, a part that is no number reading as 0.
bool parseAnnotationLink(const QUrl &link, int *category, int *index);
