// IconCache: one QIcon per resource path, built on first use and shared by
// every item that shows it (building an icon from an SVG path parses the
// SVG each time). The cache empties itself when the application object goes.
#pragma once

#include <QIcon>
#include <QString>

class IconCache
{
public:
    // Returns the shared icon of `resourcePath`.
    // REQUIRES: a QGuiApplication exists.
    static QIcon icon(const QString &resourcePath);
};
