// The built-in resources: every image the windows, the tree and the forms
// address under ":/images/" is linked in, renders, and has its size.
#include "modaldriver.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMap>
#include <QSvgRenderer>
#include <QTest>

// Each _data slot fills the table for the slot of the same name, which Qt Test then calls once per
// row. The tests share no fields and read nothing but the linked-in resources, so they can run
// alone or in any order.
class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void svgIconsRenderSquare_data();
    void svgIconsRenderSquare();
    void bitmapsHaveTheirSizes_data();
    void bitmapsHaveTheirSizes();
    void savedAndUnsavedDiffer();
    void treeIconsDifferPairwise();
};

void TestResources::svgIconsRenderSquare_data()
{
    // The column name is the one QFETCH asks for in the test. Each row is named after its icon, so
    // a failure says which one broke.
    QTest::addColumn<QString>("path");
    for (const char *name : {"logo_icon", "unsaved_icon", "saved_icon", "magnifier_icon", "person_icon", "location_icon",
                             "bibliography_icon", "phil_icon", "hist_icon", "intro_icon", "letter_icon", "book_icon"})
        QTest::newRow(name) << QStringLiteral(":/images/%1.svg").arg(QLatin1String(name));
}

void TestResources::svgIconsRenderSquare()
{
    QFETCH(QString, path);
    QSvgRenderer renderer(path);
    QVERIFY2(renderer.isValid(), qPrintable(path + " is missing or no valid SVG"));
    QCOMPARE(renderer.defaultSize().width(), renderer.defaultSize().height());
    // QIcon goes through the icon engine plugin, which the renderer above does not use. A file can
    // thus pass as valid SVG and still give a null image here.
    const QImage pixels = QIcon(path).pixmap(32, 32).toImage();
    QVERIFY2(!pixels.isNull(), qPrintable(path + " gives no icon: is the SVG icon engine missing?"));
    bool drawn = false;
    // Both loops stop at the first pixel that is not fully transparent.
    for (int y = 0; y < pixels.height() && !drawn; ++y)
        for (int x = 0; x < pixels.width() && !drawn; ++x)
            drawn = qAlpha(pixels.pixel(x, y)) != 0;
    QVERIFY2(drawn, qPrintable(path + " draws nothing"));
}

void TestResources::bitmapsHaveTheirSizes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::newRow("logo") << ":/images/logo.png" << QSize(499, 129);
    QTest::newRow("indeterminate check box") << ":/images/checkbox_indeterminate.png" << QSize(14, 14);
}

void TestResources::bitmapsHaveTheirSizes()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path + " is missing"));
    QCOMPARE(image.size(), size);
}

void TestResources::savedAndUnsavedDiffer()
{
    const QImage saved = QIcon(QStringLiteral(":/images/saved_icon.svg")).pixmap(32, 32).toImage();
    const QImage unsaved = QIcon(QStringLiteral(":/images/unsaved_icon.svg")).pixmap(32, 32).toImage();
    int differing = 0;
    // Each comparison adds 0 or 1, so the sum is the number of differing pixels.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            differing += saved.pixel(x, y) != unsaved.pixel(x, y);
    // 32 * 32 / 4 is 256, so at least 257 of the 1024 pixels must differ. A small change of detail
    // is not enough to tell the two states apart.
    QVERIFY2(differing > 32 * 32 / 4, "the saved and the unsaved icon look alike");
}

// The tests that pin an item's icon by its rendering need icons that no two
// categories share.
void TestResources::treeIconsDifferPairwise()
{
    // Maps an icon's pixels to its name. Looking up each icon before inserting it compares it with
    // all earlier ones, which covers all pairs in one pass.
    QMap<QString, QString> byPixels;
    for (const char *name : {"person_icon", "location_icon", "bibliography_icon", "phil_icon", "hist_icon", "intro_icon",
                             "book_icon", "letter_icon"}) {
        const QImage image = QIcon(QStringLiteral(":/images/%1.svg").arg(QLatin1String(name))).pixmap(32, 32).toImage();
        // Base64 turns the raw pixel bytes into plain ASCII, so the Latin-1 conversion gives a
        // usable map key.
        const QString pixels = QString::fromLatin1(
            QByteArray(reinterpret_cast<const char *>(image.constBits()), int(image.sizeInBytes())).toBase64());
        QVERIFY2(!byPixels.contains(pixels), qPrintable(QString::fromLatin1(name) + " looks like " + byPixels.value(pixels)));
        byPixels.insert(pixels, QString::fromLatin1(name));
    }
}

QUODEX_WIDGET_TEST_MAIN(TestResources)
#include "tst_resources.moc"
