#include "browser/preview/ViewerWarmth.h"

#include "browser/preview/PreviewScheme.h"
#include "preview/DocumentKind.h"

#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

ViewerWarmth::ViewerWarmth(QWebEngineProfile *profile, PreviewScheme *scheme, std::chrono::milliseconds idleTime,
    QObject *parent)
    : QObject(parent)
    , m_profile(profile)
    , m_scheme(scheme)
{
    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    m_idle->setInterval(idleTime);
    connect(m_idle, &QTimer::timeout, this, &ViewerWarmth::release);
}

ViewerWarmth::~ViewerWarmth()
{
    release();
}

bool ViewerWarmth::leadsToDocuments(const QUrl &url)
{
    return DocumentKind::asksForPreviewedKind(url) || DocumentKind::asksForPdf(url);
}

void ViewerWarmth::pageLoaded(const QUrl &url)
{
    // A document shown holds a viewer of its own, which the kept one would
    // only slow down while it starts: it only keeps the one there is.
    if (PreviewScheme::isPreview(url)) {
        m_documentShown = true;
        if (m_page)
            m_idle->start();
        return;
    }
    if (m_documentShown && leadsToDocuments(url))
        keep();
    else
        release();
}

void ViewerWarmth::keep()
{
    m_idle->start();
    if (m_page || !m_profile || !m_scheme)
        return;
    m_page = new QWebEnginePage(m_profile, this);
    // Whatever the profile's pages are set to: the viewer is what this page is for.
    m_page->settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
    // Its renderer gone, it holds nothing warm any more; the page goes once
    // it has finished saying so.
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, [this] {
        m_idle->stop();
        if (QWebEnginePage *page = m_page.data()) {
            m_page = nullptr;
            page->deleteLater();
        }
    });
    // Published once: each time the viewer is kept again it loads the same.
    if (m_blank.isEmpty())
        m_blank = m_scheme->publish(QStringLiteral(":/browser/preview/blank.pdf"), QStringLiteral("blank.pdf"));
    m_page->load(m_blank);
}

void ViewerWarmth::release()
{
    m_idle->stop();
    delete m_page;
}
