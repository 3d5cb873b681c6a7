#pragma once

#include <QHash>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

// Converted documents, and the copies of PDF documents the view shows, reach
// the page through a scheme of the program's own, never through file
// addresses, which the page policy refuses. The scheme is
// local: no web page can load it, link to it or read it; only the program
// navigates there, to ids nobody can guess.
class PreviewScheme : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    static QByteArray name() { return QByteArrayLiteral("quillora-preview"); }
    static bool isPreview(const QUrl &url);

    // Must run before the application object is created.
    static void registerScheme();

    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    // The address that serves `pdfPath`; the last part of it is the name
    // the viewer shows. `source` is the web address it was fetched from, if
    // it was.
    QUrl publish(const QString &pdfPath, const QString &documentName, const QUrl &source = {});
    // The document an address of ours shows, or empty.
    QString documentName(const QUrl &url) const;
    // The file an address of ours serves, or empty.
    QString pdfPath(const QUrl &url) const;
    QUrl source(const QUrl &url) const;

    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    struct Entry {
        QString pdfPath;
        QString documentName;
        QUrl source;
    };
    QHash<QString, Entry> m_entries; // by id
};
