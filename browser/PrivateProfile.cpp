#include "browser/PrivateProfile.h"

#include <QWebEngineSettings>

// A profile without a storage name is off the record.
PrivateProfile::PrivateProfile(QObject *parent)
    : QWebEngineProfile(parent)
{
    QWebEngineSettings *settings = this->settings();
    // Documents are shown by the program's own viewer: a PDF the page goes
    // to arrives as a download, which the program keeps and shows.
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
}
