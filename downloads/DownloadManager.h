#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class Download;
class QWebEngineDownloadRequest;
class QWebEngineProfile;

// Accepts every download of a profile and saves it in the user's download
// folder under a plain, unused name: never outside that folder, never over
// an existing file, and never under a name another running download holds.
class DownloadManager : public QObject
{
    Q_OBJECT

public:
    explicit DownloadManager(QWebEngineProfile *profile, QObject *parent = nullptr);
    ~DownloadManager() override;

    QList<Download *> downloads() const;

    // Cancels every running download and removes its partial file.
    void cancelAll();

    static QString downloadFolder();

signals:
    void downloadStarted(Download *download);

private:
    void accept(QWebEngineDownloadRequest *request);
    bool nameTaken(const QString &folder, const QString &name) const;

    QList<QPointer<Download>> m_downloads;
    QSet<QString> m_reserved;
};
