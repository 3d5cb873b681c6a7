#pragma once

#include <QList>
#include <QUrl>
#include <QWebEngineUrlRequestInfo>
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

    void clear()
    {
        mainFrameRequests.clear();
        allRequests.clear();
    }

    QList<QUrl> mainFrameRequests;
    QList<QUrl> allRequests;
};

// Records like RequestRecorder, then blocks the request: the test hosts do not
// exist, and nothing may leave the machine.
class BlockingRecorder : public RequestRecorder
{
public:
    using RequestRecorder::RequestRecorder;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        RequestRecorder::interceptRequest(info);
        info.block(true);
    }
};
