// SaveStateIndicator: the one button for all forms that shows the outcome
// of the latest edit or save in any form; a click saves the current tab's
// form (the central widget connects it).
#pragma once

#include <QIcon>
#include <QPushButton>

class SaveStateIndicator : public QPushButton
{
public:
    explicit SaveStateIndicator(QWidget *parent);

    void setUnsaved();
    void setSaved();
    bool isSaved() const { return saved; }

private:
    QIcon unsavedIcon;
    QIcon savedIcon;
    bool saved;
};
