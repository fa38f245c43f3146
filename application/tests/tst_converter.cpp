// The converter window: its form and both directions of the conversion.
#include "modaldriver.h"
#include "shell/converter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class TestConverter : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void convertsBothWays_data();
    void convertsBothWays();
    void malformedTextDecodesToNothing();
};

void TestConverter::form()
{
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

QUODEX_WIDGET_TEST_MAIN(TestConverter)
#include "tst_converter.moc"
