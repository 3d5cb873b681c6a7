#pragma once

#include "preview/DocumentConverter.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <optional>

class Download;
class DownloadManager;
class PreviewScheme;

// Which saved documents are shown in place, and their conversions: an office
// document the user clicked is converted to PDF once it is saved, published
// through the scheme, and shown in the program's viewer. Downloads a page
// starts on its own are only saved. Nothing here is a widget: the bars that
// tell of it (PreviewBars) hear its signals.
class DocumentPreview : public QObject
{
    Q_OBJECT

public:
    // The saved file a preview is of.
    struct Original {
        QString path;
        QString name;
    };

    // The converter is the browser's, and outlives this.
    DocumentPreview(DownloadManager *downloads, PreviewScheme *scheme, DocumentConverter *converter,
                    QObject *parent = nullptr);
    ~DocumentPreview() override;

    DocumentConverter *converter() const { return m_converter; }
    bool isConverting() const { return m_ticket != 0; }
    // Ends a running conversion, and forgets the documents still coming;
    // false when no conversion ran.
    bool cancel();
    // The user's Cancel or Escape: told with the saved file.
    bool cancelByUser();
    // The saved file the preview shown at `url` is of.
    std::optional<Original> originalOf(const QUrl &url) const;

    // The user went elsewhere: a conversion started before would take them
    // back, and what is still coming is only saved.
    void userLeft();
    // The view shows `url`: results for office documents get LibreOffice
    // ready while the user reads them.
    void shown(const QUrl &url);

signals:
    void conversionStarted(const DocumentPreview::Original &original);
    // Done, failed or cancelled.
    void conversionEnded();
    // A converted document is ready to be shown at `url`.
    void showRequested(const QUrl &url);
    void previewFailed(const QString &message, const DocumentPreview::Original &original);
    void cancelledByUser(const DocumentPreview::Original &original);
    // Once a run: a document would have been previewed, but previews are
    // not to be had here.
    void unavailable(DocumentConverter::Availability availability, const QString &reason);

private:
    void considerDownload(Download *download);
    void downloadFinished(Download *download, const QString &extension);
    void converted(DocumentConverter::Ticket ticket, const QString &pdfPath);
    void failed(DocumentConverter::Ticket ticket, const QString &reason);
    void tellFailed(const QString &reason);

    QPointer<DownloadManager> m_downloads;
    QPointer<PreviewScheme> m_scheme;
    QPointer<DocumentConverter> m_converter;

    DocumentConverter::Ticket m_ticket = 0;
    // Counts what ended the documents coming: a download still coming is
    // previewed only if nothing did since it started.
    quint64 m_wanted = 0;
    Original m_converting;
    QHash<QString, Original> m_originals; // by preview host
    // The last page of the web the view showed.
    QUrl m_shownPage;
    bool m_told = false;
};
