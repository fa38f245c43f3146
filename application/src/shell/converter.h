// Converter: a tool window that turns an object name into the base32 form
// its file is named by, and a file name back into the name. The two fields
// are free text; neither direction writes anything else.
#pragma once

#include "ui_converter.h"

#include <QWidget>

class Converter : public QWidget
{
    Q_OBJECT

public:
    explicit Converter(QWidget *parent);

public slots:
    void encode();
    // Text that is no base32 form of a name empties the name field.
    void decode();

private:
    Ui_Converter ui;
};
