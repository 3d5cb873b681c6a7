#include "browser/PrivateProfile.h"

#include <QWebEngineSettings>

// A profile without a storage name is off the record.
PrivateProfile::PrivateProfile(QObject *parent)
    : QWebEngineProfile(parent)
{
    QWebEngineSettings *settings = this->settings();
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
}
