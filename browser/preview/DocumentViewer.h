#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

class PreviewScheme;
class QJsonArray;
class QWebEngineView;

// The program's side of the document viewer (viewer/), the page that shows
// every PDF document in place: it hears what the viewer says on its page's
// console and asks it to find, zoom and open a protected document. The
// viewer's lines are taken only while the view shows a document of ours, and
// only when they carry the scheme's mark.
class DocumentViewer : public QObject
{
    Q_OBJECT

public:
    DocumentViewer(QWebEngineView *view, PreviewScheme *scheme, QObject *parent = nullptr);

    // A line of the page's console, from the script at `source`: true when
    // it was the viewer's.
    bool hear(const QString &message, const QUrl &source);

    // The view shows a document of ours.
    bool isShowing() const;
    // The document the view shows has come up with its first page.
    bool isShown() const { return isShowing() && m_shown.contains(shownHost()); }

    // Each goes to the document shown; false when none is.
    bool find(const QString &text, bool backward);
    bool endFind();
    bool zoom(int step);
    bool hasMarks() const { return isShowing() && m_marked.contains(shownHost()); }

    // The document's password, or cancelled when empty; handed on, not kept.
    void answerPassword(const QString *password);
    void focusDocument();
    // A viewer loaded ahead, now shown, is handed the document published at
    // `url`: now, or as soon as it has started.
    void open(const QUrl &url);

signals:
    // The first page is on the screen; `words`, the search's, are marked.
    void shown(const QUrl &url, int pages, const QString &words);
    void found(int current, int total);
    void zoomed(int percent);
    void passwordNeeded(const QUrl &url, const QString &name, bool wrong);
    // In words, already shown in the viewer.
    void failed(const QUrl &url, const QString &reason);

private:
    void call(const QString &function, const QJsonArray &arguments);
    QString shownHost() const;

    QPointer<QWebEngineView> m_view;
    QPointer<PreviewScheme> m_scheme;
    // By host: the documents whose first page has come, and those with the
    // search's words marked. A page kept for Back or Forward keeps both.
    QSet<QString> m_shown;
    QSet<QString> m_marked;
    // A viewer loaded ahead handed its document before it had started.
    QUrl m_opening;
};
