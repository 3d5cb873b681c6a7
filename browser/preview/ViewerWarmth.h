#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>

class PreviewScheme;
class QTimer;
class QWebEnginePage;
class QWebEngineProfile;

// Keeps the engine's PDF viewer loaded while the user is where another
// document shown in place is likely: on a results page for office documents
// or PDFs, once a document has been shown in this run, and on the documents
// shown from there. A page of its own in the same profile, never shown,
// holds a blank one-page PDF, so that the viewer's extension process and its
// scripts are already there when the next document comes (the viewer
// otherwise starts them afresh for each one).
//
// Until the first document the viewer is not loaded at all: what it leaves
// in the program's memory after it has gone stays unspent for a user who
// only reads results. It costs a viewer's memory while it is kept, so it is
// let go as soon as the user goes anywhere else, and after the idle time
// without a reason to stay.
class ViewerWarmth : public QObject
{
    Q_OBJECT

public:
    ViewerWarmth(QWebEngineProfile *profile, PreviewScheme *scheme, std::chrono::milliseconds idleTime,
        QObject *parent = nullptr);
    ~ViewerWarmth() override;

    // The page the user sees has loaded `url`: a reason to keep the viewer
    // (which then waits the idle time again), or the sign that the user
    // has left. Only a results page loads the viewer, and only once a
    // document has been shown; a document shown keeps the one there is.
    void pageLoaded(const QUrl &url);
    // Lets the viewer go now; the next reason loads it again.
    void release();

    bool isWarm() const { return m_page != nullptr; }
    // The page holding the viewer; null while none is kept.
    QWebEnginePage *page() const { return m_page; }

    // Results pages that make a document shown in place likely.
    static bool leadsToDocuments(const QUrl &url);

private:
    void keep();

    QPointer<QWebEngineProfile> m_profile;
    QPointer<PreviewScheme> m_scheme;
    QPointer<QWebEnginePage> m_page;
    QUrl m_blank;
    QTimer *m_idle = nullptr;
    bool m_documentShown = false;
};
