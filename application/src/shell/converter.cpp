/*
 * Converts between a name and its base32 form in two text fields. Each button reads one field and
 * overwrites the other.
 */
#include "shell/converter.h"

#include "base32.h"
#include "shell/closeonescape.h"

Converter::Converter(QWidget *parent)
    : QWidget(parent)
{
    ui.setupUi(this);
    // Without this flag a widget with a parent would be drawn inside it.
    setWindowFlags(windowFlags() | Qt::Window);
    setWindowIcon(QIcon(QStringLiteral(":/images/logo_icon.svg")));
    setWindowTitle(QStringLiteral("Quodex - Converter"));
    connect(ui.pushButton, SIGNAL(clicked()), this, SLOT(encode()));
    connect(ui.pushButton_2, SIGNAL(clicked()), this, SLOT(decode()));
    closeOnEscape(this);
}

void Converter::encode()
{
    ui.lineEdit_2->setText(toBase32(ui.lineEdit->text()));
}

void Converter::decode()
{
    ui.lineEdit->setText(fromBase32(ui.lineEdit_2->text()));
}
