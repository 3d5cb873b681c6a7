#include "browser/Browser.h"

#include "browser/BrowserArea.h"
#include "browser/PrivateProfile.h"
#include "browser/WebPage.h"
#include "browser/WebView.h"
#include "browser/UserInput.h"
#include "downloads/DownloadManager.h"
#include "downloads/view/DownloadStrip.h"

#include <QCoreApplication>

Browser::Browser(BrowserArea *area)
    : QObject(area)
    , m_area(area)
{
    m_profile = new PrivateProfile(this);
    m_userInput = new UserInput(area->view(), this);
    m_downloads = new DownloadManager(m_profile, this);
    // The strip shows the model from the first download on.
    connect(m_downloads, &DownloadManager::downloadStarted, this, [this] {
        if (m_strip)
            return;
        m_strip = new DownloadStrip(m_downloads);
        m_area->addBar(m_strip, BrowserArea::BarPlace::Downloads);
    });

    m_page = new WebPage(m_profile, this);
    area->view()->setPage(m_page);

    // The program never deletes its window; the engine must still see the
    // page go before the profile, and running downloads must not leave files.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Browser::release);
}

Browser::~Browser()
{
    release();
}

void Browser::release()
{
    if (!m_profile)
        return;
    m_downloads->cancelAll();
    delete m_strip;
    delete m_page;
    m_page = nullptr;
    delete m_downloads;
    m_downloads = nullptr;
    delete m_profile;
    m_profile = nullptr;
}
