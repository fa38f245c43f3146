// The writers of the data files of schema 1.0, the counterparts of the
// readers beside them: each builds the whole bytes of one file from the
// values in a store, so that a file is checked completely before the disk is
// touched.
//
// Invariants: what a writer builds, its reader reads back into the same
// values: a one-line value is exactly one line (line breaks become blanks),
// every content line carries its prefix, and trailing blank lines of a
// translation section or a comment group, which the readers would carry into
// the next section, are left out.
#pragma once

#include "frontend.h"
#include "spec.h"
#include "values_v1_0.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace spec {
namespace v1_0 {

// The properties file of the object (or letter metadata) `id` whose property
// keys are of `objectDecl`. Throws FrontendException "invalid value type
// requested" for a value it cannot write (a sex unless `withSex`).
QByteArray propertiesFileBytes(const SyncFrontend &store, const KeyDecl *objectDecl, quint64 id, bool withSex);

// A letter's "translation": one section per language that has a value.
QByteArray translationFileBytes(const SyncFrontend &store, quint64 letterId);

// The annotation file of annotated type `type` (1 to 5, as records hold it)
// for the records of `annotations` of that type, in their order, each with
// its comment texts.
QByteArray annotationFileBytes(const SyncFrontend &store, quint64 letterId,
                               const QList<anon_value::Annotation> &annotations, int type);

// A letter's "content": one line per line of `lines`.
QByteArray contentFileBytes(const QStringList &lines);

} // namespace v1_0
} // namespace spec
