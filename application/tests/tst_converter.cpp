// The converter window: its form and both directions of the conversion;
// and the tool windows' way out by Escape.
#include "modaldriver.h"
#include "shell/aboutwindow.h"
#include "shell/converter.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Drives the converter window and the about window as a user would and checks what their fields
// show. Each conversion test makes a fresh window, finds its parts by object name, fills a line
// edit, clicks a button and reads the fields back: "lineEdit" holds the plain name, "lineEdit_2"
// the encoded one, "pushButton" encodes and "pushButton_2" decodes. The functions ending in _data
// supply the rows, and Qt Test runs the function of the same name once for each row.
class TestConverter : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void convertsBothWays_data();
    void convertsBothWays();
    void malformedTextDecodesToNothing();
    void escapeCloses_data();
    void escapeCloses();
};

void TestConverter::form()
{
    // Declared before the converter so that it is destroyed after it; the other way round the
    // parent would delete a child that lives on the stack.
    QWidget parent;
    Converter converter(&parent);
    QCOMPARE(converter.objectName(), QStringLiteral("Form"));
    QCOMPARE(converter.windowTitle(), QStringLiteral("Quodex - Converter"));
    QVERIFY2(converter.isWindow(), "the converter is no window of its own");
    QCOMPARE(converter.findChild<QLabel *>("label")->text(), QStringLiteral("Decoded:"));
    QCOMPARE(converter.findChild<QLabel *>("label_2")->text(), QStringLiteral("Encoded:"));
    QCOMPARE(converter.findChild<QPushButton *>("pushButton")->text(), QString::fromUtf8("Encode \u2193"));
    QCOMPARE(converter.findChild<QPushButton *>("pushButton_2")->text(), QString::fromUtf8("Decode \u2191"));
}

void TestConverter::convertsBothWays_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("ascii") << "Unbekannter Bote" << "kvxgezllmfxg45dfoiqee33umu";
    // Worked by hand: U+00C4 is C3 84 in UTF-8, whose bits in groups of five are 11000 01110 00010
    // 0, giving y, o, c and, filled up with zeros, a. The code is lower case and has no padding
    // signs.
    QTest::newRow("umlaut") << QString::fromUtf8("\u00c4") << "yoca";
}

void TestConverter::convertsBothWays()
{
    QFETCH(QString, name);
    QFETCH(QString, encoded);
    Converter converter(nullptr);
    auto *decoded = converter.findChild<QLineEdit *>("lineEdit");
    auto *encodedField = converter.findChild<QLineEdit *>("lineEdit_2");
    decoded->setText(name);
    converter.findChild<QPushButton *>("pushButton")->click();
    QCOMPARE(encodedField->text(), encoded);
    QCOMPARE(decoded->text(), name);
    // Other text first, so that a decode which does nothing cannot pass. The encoded text goes
    // back in upper case, which must decode to the same name.
    decoded->setText(QStringLiteral("something else"));
    encodedField->setText(encoded.toUpper());
    converter.findChild<QPushButton *>("pushButton_2")->click();
    QCOMPARE(decoded->text(), name);
}

void TestConverter::malformedTextDecodesToNothing()
{
    Converter converter(nullptr);
    converter.findChild<QLineEdit *>("lineEdit")->setText(QStringLiteral("kept?"));
    converter.findChild<QLineEdit *>("lineEdit_2")->setText(QStringLiteral("a=b"));
    converter.findChild<QPushButton *>("pushButton_2")->click();
    QCOMPARE(converter.findChild<QLineEdit *>("lineEdit")->text(), QString());
}

void TestConverter::escapeCloses_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("converter") << "converter";
    QTest::newRow("about") << "about";
}

// Escape, pressed in whatever child has the focus, closes the window as it
// closes a dialog.
void TestConverter::escapeCloses()
{
    QFETCH(QString, window);
    QWidget parent;
    QWidget *shown = nullptr;
    if (window == QLatin1String("converter")) {
        shown = new Converter(&parent);
        shown->show();
    } else {
        shown = showAboutWindow(&parent);
    }
    QApplication::setActiveWindow(shown);
    QVERIFY(QTest::qWaitForWindowActive(shown));
    QWidget *focused = shown->findChildren<QWidget *>().constFirst();
    focused->setFocus();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : focused, Qt::Key_Escape);
    QVERIFY2(!shown->isVisible(), qPrintable(window + QStringLiteral(" stayed open on Escape")));
}

QUODEX_WIDGET_TEST_MAIN(TestConverter)
#include "tst_converter.moc"
