#include "browser/page/LoadFailure.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("LoadFailure", text);
}

} // namespace

// Chromium's network error numbers (net/base/net_error_list.h).
QString loadFailureReason(const QString &host, QWebEngineLoadingInfo::ErrorDomain domain, int code,
                          const QString &engineText)
{
    if (domain == QWebEngineLoadingInfo::DnsErrorDomain)
        return tr("The server %1 could not be found: no host of that name is known.").arg(host);
    switch (code) {
    case -105: // NAME_NOT_RESOLVED
    case -137: // NAME_RESOLUTION_FAILED
        return tr("The server %1 could not be found: no host of that name is known.").arg(host);
    case -102: // CONNECTION_REFUSED
        return tr("The server %1 refused the connection.").arg(host);
    case -7: // TIMED_OUT
    case -118: // CONNECTION_TIMED_OUT
        return tr("The server %1 took too long to answer.").arg(host);
    case -106: // INTERNET_DISCONNECTED
        return tr("This computer is not connected to a network.");
    case -21: // NETWORK_CHANGED
        return tr("The network connection changed while the page was loading.");
    case -109: // ADDRESS_UNREACHABLE
        return tr("The server %1 cannot be reached from this network.").arg(host);
    case -100: // CONNECTION_CLOSED
    case -101: // CONNECTION_RESET
    case -324: // EMPTY_RESPONSE
        return tr("The server %1 closed the connection before sending the page.").arg(host);
    case -130: // PROXY_CONNECTION_FAILED
        return tr("The proxy server could not be reached.");
    case -20: // BLOCKED_BY_CLIENT
        return tr("Quillora does not load this address.");
    default:
        return tr("The page could not be loaded (%1).").arg(engineText);
    }
}
