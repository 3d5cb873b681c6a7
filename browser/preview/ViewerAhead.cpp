/*
 * Keeps at most one viewer page loaded before its document is known, at a host reserved with the
 * scheme, so that the next document can be shown in it. pageShown and documentShownFrom judge by
 * the address whether keep makes one; the idle timer or an unrelated page releases it, and take
 * hands it to the caller.
 */
#include "browser/preview/ViewerAhead.h"

#include "browser/page/WebPage.h"
#include "browser/preview/PreviewScheme.h"
#include "preview/DocumentKind.h"

#include <QTimer>

ViewerAhead::ViewerAhead(PreviewScheme *scheme, MakePage makePage, std::chrono::milliseconds idleTime, QObject *parent)
    : QObject(parent)
    , m_scheme(scheme)
    , m_makePage(std::move(makePage))
{
    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    m_idle->setInterval(idleTime);
    connect(m_idle, &QTimer::timeout, this, &ViewerAhead::release);
}

ViewerAhead::~ViewerAhead()
{
    release();
}

bool ViewerAhead::leadsToDocuments(const QUrl &url)
{
    return DocumentKind::asksForPreviewedKind(url) || DocumentKind::asksForPdf(url);
}

void ViewerAhead::pageShown(const QUrl &url)
{
    if (PreviewScheme::isPreview(url)) {
        m_documentShown = true;
        // A page already kept gets its idle time afresh, but none is made here.
        if (m_page)
            m_idle->start();
        return;
    }
    if (m_documentShown && leadsToDocuments(url))
        keep();
    else
        release();
}

void ViewerAhead::documentShownFrom(const QUrl &from)
{
    m_documentShown = true;
    if (leadsToDocuments(from))
        keep();
}

void ViewerAhead::keep()
{
    m_idle->start();
    if (m_page || !m_scheme)
        return;
    WebPage *page = m_makePage();
    m_page = page;
    m_ready = false;
    // Reserved before the load, as the scheme refuses a host it has no entry for.
    m_url = m_scheme->reserve();
    // Ready once its viewer has said so, with PDF.js loaded and its worker
    // started; until it is shown only that line is heard from it.
    const QString ready = m_scheme->viewerMark() + QStringLiteral(" ready ");
    page->setViewerHearer([this, page, ready](const QString &message, const QString &) {
        if (page == m_page && message.startsWith(ready))
            m_ready = true;
        return message.startsWith(m_scheme ? m_scheme->viewerMark() : ready);
    });
    // Its page process gone, it holds nothing ready any more; the page goes
    // once it has finished saying so.
    connect(page, &QWebEnginePage::renderProcessTerminated, this, [this, page] {
        if (page != m_page)
            return;
        m_idle->stop();
        m_page = nullptr;
        if (m_scheme)
            m_scheme->unreserve(m_url);
        page->deleteLater();
    });
    page->load(m_url);
}

WebPage *ViewerAhead::take(const QUrl &url)
{
    if (!m_page || !PreviewScheme::isPreview(url) || url.host() != m_url.host()) {
        release();
        return nullptr;
    }
    m_idle->stop();
    WebPage *page = m_page;
    // Forgotten here, so release no longer deletes the page the caller now has. It is handed over
    // whether or not its viewer was ready.
    m_page = nullptr;
    m_ready = false;
    page->disconnect(this);
    return page;
}

void ViewerAhead::release()
{
    m_idle->stop();
    m_ready = false;
    if (WebPage *page = m_page.data()) {
        // Cleared before the delete, so a signal from the dying page no longer matches m_page.
        m_page = nullptr;
        if (m_scheme)
            m_scheme->unreserve(m_url);
        delete page;
    }
}
