/*
 * Turns a failed load's error into one translated sentence for the user. The error domain is
 * looked at first, then the numeric code, and codes that mean the same to a reader share a
 * sentence. The function keeps no state, so the same arguments give the same text as long as the
 * translation stays the same.
 */
#include "browser/page/LoadFailure.h"

#include <QCoreApplication>

namespace {

// A free function has no class to take a translation context from, so the context is fixed here.
// Translations are looked up under exactly this name; changing it would lose them.
QString tr(const char *text)
{
    return QCoreApplication::translate("LoadFailure", text);
}

} // namespace

// Chromium's network error numbers (net/base/net_error_list.h).
QString loadFailureReason(const QString &host, QWebEngineLoadingInfo::ErrorDomain domain, int code,
                          const QString &engineText)
{
    // The domain alone decides here, whatever the code, so a DNS error never reaches the switch or
    // its default.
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
    // Three ways of ending without a page share one sentence: -100, -101 and -324 all give the
    // same text with the host filled in.
    case -100: // CONNECTION_CLOSED
    case -101: // CONNECTION_RESET
    case -324: // EMPTY_RESPONSE
        return tr("The server %1 closed the connection before sending the page.").arg(host);
    case -130: // PROXY_CONNECTION_FAILED
        return tr("The proxy server could not be reached.");
    case -310: // TOO_MANY_REDIRECTS
        return tr("The site redirected too many times: its addresses send the page round in a loop.");
    case -311: // UNSAFE_REDIRECT
        return tr("The site redirected to an address that Quillora does not go to from a web page.");
    case -312: // UNSAFE_PORT
        return tr("Quillora does not connect to %1: that port belongs to a service that is not for web pages.").arg(host);
    case -320: // INVALID_RESPONSE
    case -325: // RESPONSE_HEADERS_TOO_BIG
    case -330: // CONTENT_DECODING_FAILED
    case -354: // CONTENT_LENGTH_MISMATCH
    case -355: // INCOMPLETE_CHUNKED_ENCODING
        return tr("The server %1 sent an answer that could not be read.").arg(host);
    case -107: // SSL_PROTOCOL_ERROR
    case -113: // SSL_VERSION_OR_CIPHER_MISMATCH
        return tr("A private connection to %1 could not be made: the server's encryption did not work with Quillora's.").arg(host);
    case -20: // BLOCKED_BY_CLIENT
        return tr("Quillora does not load this address.");
    // A code without a case of its own keeps the engine's wording in brackets, so the user still
    // has something to go on.
    default:
        return tr("The page could not be loaded (%1).").arg(engineText);
    }
}
