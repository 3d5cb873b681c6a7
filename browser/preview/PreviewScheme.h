#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

// Converted documents, and the copies of PDF documents the view shows, reach
// the page through a scheme of the program's own, never through file
// addresses, which the page policy refuses. The scheme is
// local: no web page can load it, link to it or read it; only the program
// navigates there, to ids nobody can guess.
//
// Each document has a host of its own, so that one document's page can never
// read another's. Its address shows the program's viewer (viewer/), which
// reads the document's bytes from "/.document" and its own scripts from
// "/.viewer/" under that same host, and nothing from anywhere else.
class PreviewScheme : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    static QByteArray name() { return QByteArrayLiteral("quillora-preview"); }
    static bool isPreview(const QUrl &url);

    // Must run before the application object is created.
    static void registerScheme();

    explicit PreviewScheme(QObject *parent = nullptr);

    // The address that serves `pdfPath` in the viewer, under the name
    // `documentName`; at the reserved host, if there is one. `source` is the
    // web address it was fetched from, if it was.
    QUrl publish(const QString &pdfPath, const QString &documentName, const QUrl &source = {});
    // An address whose viewer waits for a document: the next one published
    // takes its host. A viewer loaded ahead is loaded there.
    QUrl reserve();
    // The reserved host goes unused, if it still is.
    void unreserve(const QUrl &url);
    // The words of the search the next documents were found by, marked in
    // them when they are shown.
    void setSearchWords(const QStringList &words) { m_words = words; }
    QStringList searchWords(const QUrl &url) const;
    // Every line the viewer says on its page's console starts with this.
    const QString &viewerMark() const { return m_mark; }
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
        QStringList words;
        bool waiting = false;
    };
    QByteArray viewerPage(const Entry &entry) const;

    QHash<QString, Entry> m_entries; // by id
    QStringList m_words;
    QString m_mark;
    QString m_reserved;
};
