// A stand-in for an object's form in the tabs: it counts its commits and
// either saves on commit or, like a form whose file cannot be written,
// stays unsaved. The counters outlive the form.
#pragma once

#include "edition/committableform.h"

#include <QWidget>

#include <memory>

struct FakeFormLog
{
    int commits = 0;
    int writes = 0;   // commits that saved unsaved edits
    int deleted = 0;
};

class FakeForm : public QWidget, public CommittableForm
{
public:
    FakeForm(FormKey key, bool saves, std::shared_ptr<FakeFormLog> log)
        : key(key), saves(saves), log(std::move(log))
    {
    }
    ~FakeForm() override { ++log->deleted; }

    void commitChanges() override
    {
        ++log->commits;
        if (saves && unsaved) {
            ++log->writes;
            unsaved = false;
        }
    }
    bool isUnsaved() const override { return unsaved; }
    QString saveFailure() const override { return QString(); }
    FormKey formKey() const override { return key; }

private:
    FormKey key;
    bool saves;
    bool unsaved = true;
    std::shared_ptr<FakeFormLog> log;
};
