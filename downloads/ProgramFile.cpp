#include "downloads/ProgramFile.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QSet>

namespace ProgramFile {
namespace {

// Lower case, without the dot.
const QSet<QString> &launchingExtensions()
{
    static const QSet<QString> extensions = {
        // Linux and other Unix systems
        QStringLiteral("desktop"), QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("zsh"),
        QStringLiteral("csh"), QStringLiteral("ksh"), QStringLiteral("fish"), QStringLiteral("run"),
        QStringLiteral("appimage"), QStringLiteral("flatpak"), QStringLiteral("flatpakref"),
        QStringLiteral("snap"), QStringLiteral("deb"), QStringLiteral("rpm"), QStringLiteral("so"),
        // Interpreters
        QStringLiteral("jar"), QStringLiteral("jnlp"), QStringLiteral("class"), QStringLiteral("py"),
        QStringLiteral("pyc"), QStringLiteral("pyo"), QStringLiteral("pyw"), QStringLiteral("pyz"),
        QStringLiteral("pl"), QStringLiteral("pm"), QStringLiteral("rb"), QStringLiteral("php"),
        QStringLiteral("tcl"), QStringLiteral("lua"), QStringLiteral("js"), QStringLiteral("mjs"),
        // Windows (Wine opens them on Linux)
        QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("scr"), QStringLiteral("pif"), QStringLiteral("msi"), QStringLiteral("msp"),
        QStringLiteral("mst"), QStringLiteral("msc"), QStringLiteral("cpl"), QStringLiteral("dll"),
        QStringLiteral("ps1"), QStringLiteral("psm1"), QStringLiteral("vb"), QStringLiteral("vbs"),
        QStringLiteral("vbe"), QStringLiteral("jse"), QStringLiteral("wsf"), QStringLiteral("wsh"),
        QStringLiteral("hta"), QStringLiteral("reg"), QStringLiteral("lnk"), QStringLiteral("url"),
        QStringLiteral("inf"), QStringLiteral("scf"), QStringLiteral("appref-ms"), QStringLiteral("application"),
        QStringLiteral("gadget"), QStringLiteral("settingcontent-ms"),
        QStringLiteral("appx"), QStringLiteral("appxbundle"), QStringLiteral("msix"), QStringLiteral("msixbundle"),
        QStringLiteral("xbap"),
        // macOS
        QStringLiteral("app"), QStringLiteral("command"), QStringLiteral("tool"), QStringLiteral("dmg"),
        QStringLiteral("pkg"), QStringLiteral("mpkg"), QStringLiteral("scpt"), QStringLiteral("workflow"),
        // Extensions that a program installs when it opens them: LibreOffice's,
        // browsers', and Python's wheels
        QStringLiteral("oxt"), QStringLiteral("crx"), QStringLiteral("xpi"), QStringLiteral("whl"),
        QStringLiteral("egg"),
        // Web pages: the desktop's browser runs their scripts as local pages
        QStringLiteral("html"), QStringLiteral("htm"), QStringLiteral("xhtml"), QStringLiteral("shtml"),
        QStringLiteral("mht"), QStringLiteral("mhtml"), QStringLiteral("xht"),
    };
    return extensions;
}

// What the desktop takes a file for, by its name and, where the name says
// nothing, its first bytes: "#!/bin/sh" without an extension is a script.
const char *const launchingTypes[] = {
    "application/x-executable",
    "application/x-pie-executable",
    "application/x-sharedlib",
    "application/x-shellscript",
    "application/x-desktop",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-msi",
    "application/x-ms-shortcut",
    "application/java-archive",
    "application/x-java-archive",
    "application/x-java-jnlp-file",
    "application/x-appimage",
    "application/vnd.appimage",
    "application/x-executable-script",
    "text/x-python",
    "text/x-python3",
    "application/x-perl",
    "application/x-ruby",
    "application/x-php",
    "application/javascript",
    "application/x-deb",
    "application/vnd.debian.binary-package",
    "application/x-rpm",
    "application/vnd.openofficeorg.extension",
    "application/x-xpinstall",
    "application/x-chrome-extension",
    "text/html",
    "application/xhtml+xml",
    "multipart/related",
    "application/x-mimearchive",
};

// inherits() accepts the listed type itself and those derived from it, so a more specific script
// or program type needs no entry of its own. It does not work the other way: plain text is not
// matched because a script type derives from it.
bool isLaunchingType(const QMimeType &type)
{
    for (const char *name : launchingTypes) {
        if (type.inherits(QLatin1String(name)))
            return true;
    }
    return false;
}

} // namespace

bool launches(const QString &path)
{
    const QFileInfo file(path);
    // Every dot counts: "notes.sh.txt" is text, "notes.txt.sh" a script, and
    // a name may end in a dot or a space the desktop ignores.
    const QString name = file.fileName().trimmed().toLower();
    // Without a dot section() returns the whole name, so the contains() test below keeps a file
    // called just "run" or "tool" from matching. ".sh" does have a dot and matches as "sh".
    const QString extension = name.section(QLatin1Char('.'), -1);
    if (name.contains(QLatin1Char('.')) && launchingExtensions().contains(extension))
        return true;
    // One bit is enough, whichever of owner, group or others holds it, even if the current user
    // could not run the file. On Unix a directory usually has these bits too and so counts.
    if (file.exists() && (file.permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther)))
        return true;
    // Comes last because it may have to open the file and read its start, which the tests above
    // avoid.
    return isLaunchingType(QMimeDatabase().mimeTypeForFile(file));
}

} // namespace ProgramFile
