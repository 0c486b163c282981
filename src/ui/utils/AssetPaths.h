#pragma once

#include <QString>

// Where the application's asset files are: the "assets" folder next to the executable
// (the build copies it there, the package installs it there).
class AssetPaths
{
public:
    // `relative` as the screens name it, e.g. "assets/icons/power.svg".
    static QString resolve(const QString &relative);
    // The product's icon (the windows' icon; the Windows program file carries it as well).
    static QString appIcon();
    // The round flag image of a lower-case two-letter code (whether it exists is not checked).
    static QString flagImage(const QString &code);
    // The folder holding "assets"; the executable's folder unless set (tests set it).
    static QString baseDir();
    static void setBaseDir(const QString &folder);
};
