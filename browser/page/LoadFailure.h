#pragma once

#include <QString>
#include <QWebEngineLoadingInfo>

// Why a page could not be loaded, in the user's words, from the engine's
// error: no host of that name, refused, timed out, no network, and so on.
// The engine's own text stands only where no better words are known.
QString loadFailureReason(const QString &host, QWebEngineLoadingInfo::ErrorDomain domain, int code,
                          const QString &engineText);
