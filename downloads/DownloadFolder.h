#pragma once

#include "downloads/RunFolders.h"

#include <QCoreApplication>
#include <QSet>
#include <QString>
#include <QStringList>

// The folder downloads are saved in, and the one place that decides which
// names in it are free and what is written there.
//
// The engine never writes in the folder itself: it writes in a private
// folder inside it (mode 0700, on the same file system), which the program
// made and alone uses, and a finished file is moved out under a free name
// without replacing anything. So no file the program did not make is ever
// removed or changed, whatever the engine or a page names its files.
class DownloadFolder
{
    Q_DECLARE_TR_FUNCTIONS(DownloadFolder)

public:
    explicit DownloadFolder(const QString &path);
    // Removes the private folder and whatever is left in it.
    ~DownloadFolder();

    DownloadFolder(const DownloadFolder &) = delete;
    DownloadFolder &operator=(const DownloadFolder &) = delete;

    QString path() const { return m_path; }
    QString filePath(const QString &name) const;

    // A name is taken by anything in the folder (a dangling symbolic link
    // too) and by every name a running download holds.
    bool isTaken(const QString &name) const;

    // A free name for what a server or page suggests, held until release():
    // the one place a suggestion is made plain (SafeFileName::plain).
    // `fallback`, made plain too, is used when the suggestion reduces to
    // nothing.
    QString reserve(const QString &suggested, const QString &fallback);
    void release(const QString &name);

    // The private folder the engine writes in, made when first needed.
    // Empty when it cannot be made; `error` then says why, naming the folder.
    QString privateFolder(QString *error);
    // The engine adds this to a name while it writes under it.
    static QString engineSuffix() { return QStringLiteral(".download"); }
    // Removes the private folder with everything in it, once nothing is
    // written there any more: all of it is what the engine wrote for the
    // program's own downloads. The engine may make a folder it was given
    // again after a download was cancelled; every one this object made goes.
    // False while one is there.
    bool removePrivateFolder();
    // The same, but only a private folder the engine has emptied: while the
    // program runs, the engine removes what it wrote in its own time.
    bool removePrivateFolderIfEmpty();

    // Moves a finished file in under `name`, or the next free name if `name`
    // appeared meanwhile; never replaces anything. Returns the name it got,
    // or an empty string and the reason in `error`.
    QString moveIn(const QString &source, const QString &name, QString *error = nullptr) const;

    // The files the program saved here in this run, so that the same bytes
    // are not saved twice.
    void noteSaved(const QString &name);
    // The names of those still here as plain files (not links) of `size`
    // bytes: only they can hold the same bytes as a file of that size.
    QStringList savedOfSize(qint64 size) const;
    // The first of `names` in `folder` whose bytes are those of the file at
    // `path`; empty when none is. It only reads files, so any thread may
    // call it.
    static QString sameBytes(const QString &path, const QString &folder, const QStringList &names);

private:
    QString m_path;
    QString m_private;
    RunFolders::Held m_held;
    // Every private folder made, for the engine may make one again.
    QSet<QString> m_made;
    QSet<QString> m_reserved;
    QStringList m_saved;
};
