#include "tree/letterinitdialog.h"

#include "editors/documenttext.h"
#include "tree/treeactions.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

LetterInitDialog::LetterInitDialog(QWidget *parent)
    : QDialog(parent)
    , contentEdit(new QTextEdit(this))
    , numberEdit(new QLineEdit(this))
    , refusalLabel(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Quodex - Create Letter"));
    auto *layout = new QVBoxLayout(this);
    refusalLabel->setWordWrap(true);
    refusalLabel->hide();
    layout->addWidget(refusalLabel);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Number:"), numberEdit);
    fields->addRow(QStringLiteral("Content:"), contentEdit);
    layout->addLayout(fields);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Tab must never lead from the number straight to OK, which would create
    // a letter without text: the content takes no Tab character, and the
    // order is set explicitly as the content field is created first.
    contentEdit->setTabChangesFocus(true);
    // Pasted formatting (bold, bullets, paragraph gaps) would show what the
    // lines taken from the field do not hold.
    contentEdit->setAcceptRichText(false);
    setTabOrder(numberEdit, contentEdit);
    setTabOrder(contentEdit, ok);
    setTabOrder(ok, cancel);
    connect(ok, SIGNAL(clicked()), this, SLOT(onAccept()));
    connect(cancel, SIGNAL(clicked()), this, SLOT(reject()));
}

LetterInitDialog::~LetterInitDialog() = default;

void LetterInitDialog::showRefusal(const QString &refusal)
{
    refusalLabel->setText(refusal);
    refusalLabel->show();
}

void LetterInitDialog::onAccept()
{
    lines = documentLines(contentEdit->document());
    number = treeactions::letterNumberFromText(numberEdit->text());
    accept();
}
