// CommittableForm: what the tabs of the central widget need of a form page.
// Every page that edits an object implements it beside QWidget; the close
// paths commit through it and ask before they drop edits a commit could not
// save.
#pragma once

#include "edition/formkey.h"

#include <QString>

class CommittableForm
{
public:
    // Writes the form's object through the store when it holds unsaved
    // edits; reports its own failures and then stays unsaved.
    virtual void commitChanges() = 0;
    // Returns true iff the form holds edits no commit has saved yet.
    virtual bool isUnsaved() const = 0;
    // Returns why the last commit did not save (the store's message, which
    // names the file), empty when the form is saved or no reason is known.
    virtual QString saveFailure() const = 0;
    virtual FormKey formKey() const = 0;

protected:
    ~CommittableForm() = default;
};
