#pragma once

#include <QSet>
#include <QString>

// The folder downloads are saved in, and the one place that decides which
// names in it are free. A name is taken by anything in the folder (a
// dangling symbolic link too) and by every name a running download holds,
// with the partial names it writes under.
class DownloadFolder
{
public:
    explicit DownloadFolder(const QString &path);

    QString path() const { return m_path; }
    QString filePath(const QString &name) const;

    static QString partialSuffix() { return QStringLiteral(".part"); }
    // The engine writes under a name of its own beside the partial one and
    // renames it to the partial name when it is done.
    static QString engineSuffix() { return QStringLiteral(".download"); }

    bool isTaken(const QString &name) const;

    // A free name for what a server or page suggests, held until release().
    // `fallback` is used when the suggestion reduces to nothing.
    QString reserve(const QString &suggested, const QString &fallback);
    void release(const QString &name);

    // Moves a finished file in under `name`, or the next free name if `name`
    // appeared meanwhile; never replaces anything. Returns the name it got,
    // or an empty string when it could not be moved.
    QString moveIn(const QString &source, const QString &name) const;

private:
    QString m_path;
    QSet<QString> m_reserved;
};
