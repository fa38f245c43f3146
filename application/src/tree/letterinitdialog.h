// LetterInitDialog: asks for a new letter's number and its text. The answer
// is taken as typed: the number need not be free (the caller checks), and
// every number that is not a positive decimal becomes 1.
#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QTextEdit;

class LetterInitDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LetterInitDialog(QWidget *parent);
    ~LetterInitDialog() override;

    QTextEdit *contentEdit;
    QLineEdit *numberEdit;
    // Set by onAccept.
    quint64 number = 0;
    QStringList lines;

public slots:
    // Takes the number and the content lines, then accepts the dialog.
    void onAccept();
};
