// LetterInitDialog: asks for a new letter's number and its text. The answer
// is taken as typed: the number need not be free (the caller checks), and
// every number that is not a positive decimal becomes 1. The content is
// plain text only, so that its lines are the lines the user sees. A caller
// that refuses the answer shows why and runs the dialog again: the fields
// keep what was typed.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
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
    // The refusal of showRefusal above the fields; hidden until then.
    QLabel *refusalLabel;

    // Shows `refusal` above the fields, where it stays while the dialog is
    // run again.
    void showRefusal(const QString &refusal);

public slots:
    // Takes the number and the content lines, then accepts the dialog.
    void onAccept();
};
