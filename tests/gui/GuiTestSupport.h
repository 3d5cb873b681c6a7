#pragma once

#include "TApplication.h"
#include "TWebBrowser.h"
#include "Unit1.h"

#include <QList>
#include <QPointer>
#include <QTest>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

// Records every request the browser makes, so tests see the address that
// really left the engine.
class RequestRecorder : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
            mainFrameRequests.append(info.requestUrl());
        allRequests.append(info.requestUrl());
    }

    QList<QUrl> mainFrameRequests;
    QList<QUrl> allRequests;
};

inline void attachRecorder(TWebBrowser *browser, RequestRecorder *recorder)
{
    browser->page()->profile()->setUrlRequestInterceptor(recorder);
}

// The program's own start-up, less the event loop: a test drives that.
#define QUILLORA_GUI_TEST_MAIN(TestObject)                                      \
    int main(int argc, char **argv)                                             \
    {                                                                           \
        TWebBrowser::prepareEngine();                                           \
        TApplication app(argc, argv);                                           \
        app.Initialize();                                                       \
        app.setTitle(QStringLiteral("Quillora"));                               \
        TestObject test;                                                        \
        QTEST_SET_MAIN_SOURCE_PATH                                              \
        return QTest::qExec(&test, argc, argv);                                 \
    }
