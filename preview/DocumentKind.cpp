/*
 * Maps documents and search addresses to the kinds that can be previewed. A document is matched by
 * its Content-Type first and its file name second, both ending in an extension from the tables
 * below. The address functions share one parser for "filetype:" terms in the query's q, and the
 * search words are given only when it finds such a term. Nothing is kept between calls but the
 * compiled patterns.
 */
#include "preview/DocumentKind.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <array>
#include <utility>

namespace DocumentKind {
namespace {

// Names must be lower case, since the incoming type is lowered before the comparison. A new
// extension belongs in the list below too, or file names and "filetype:" terms will not match it.
constexpr std::array<std::pair<const char *, const char *>, 12> mimeTypes{{
    {"application/msword", "doc"},
    {"application/vnd.openxmlformats-officedocument.wordprocessingml.document", "docx"},
    {"application/rtf", "rtf"},
    {"text/rtf", "rtf"},
    {"application/vnd.oasis.opendocument.text", "odt"},
    {"application/vnd.ms-excel", "xls"},
    {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "xlsx"},
    {"application/vnd.oasis.opendocument.spreadsheet", "ods"},
    {"application/vnd.ms-powerpoint", "ppt"},
    {"application/vnd.openxmlformats-officedocument.presentationml.presentation", "pptx"},
    {"application/vnd.oasis.opendocument.presentation", "odp"},
    {"application/x-rtf", "rtf"},
}};

constexpr std::array<const char *, 10> extensions{
    "doc", "docx", "rtf", "odt", "xls", "xlsx", "ods", "ppt", "pptx", "odp"};

} // namespace

QString previewExtension(const QString &mimeType, const QString &fileName)
{
    // Parameters are cut off first: "Application/RTF; charset=utf-8" is looked up as
    // "application/rtf".
    const QString type = mimeType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    for (const auto &[name, extension] : mimeTypes) {
        if (type == QLatin1String(name))
            return QString::fromLatin1(extension);
    }
    // Only what follows the last dot counts, so "report.v2.DOCX" gives "docx".
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    for (const char *extension : extensions) {
        if (suffix == QLatin1String(extension))
            return suffix;
    }
    return {};
}

namespace {

// The kinds the query's q asks for with terms such as "filetype:doc"; the
// space after one term may start the next.
QStringList askedKinds(const QUrl &address)
{
    // A term must stand alone: "-filetype:doc" and "filetype:mp3" do not match. '+' counts as a
    // separator because QUrlQuery does not turn it into a space.
    static const QRegularExpression term(QStringLiteral("(?:^|[\\s+])filetype:([a-z]+)(?=$|[\\s+])"),
        QRegularExpression::CaseInsensitiveOption);
    const QString q = QUrlQuery(address).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
    QStringList kinds;
    for (auto it = term.globalMatch(q); it.hasNext();)
        kinds.append(it.next().captured(1).toLower());
    return kinds;
}

} // namespace

bool asksForPreviewedKind(const QUrl &address)
{
    for (const QString &kind : askedKinds(address)) {
        for (const char *extension : extensions) {
            if (kind == QLatin1String(extension))
                return true;
        }
    }
    return false;
}

bool asksForPdf(const QUrl &address)
{
    return askedKinds(address).contains(QLatin1String("pdf"));
}

QStringList searchWords(const QUrl &address)
{
    if (askedKinds(address).isEmpty())
        return {};
    // Form-encoded: '+' is a space, "%2B" a plus the user typed.
    QByteArray raw = QUrlQuery(address).queryItemValue(QStringLiteral("q"), QUrl::FullyEncoded).toUtf8();
    // Must come before the percent-decoding: "c%2B%2B+notes" becomes "c++ notes", where the other
    // order would lose the typed pluses.
    raw.replace('+', ' ');
    const QString q = QUrl::fromPercentEncoding(raw);
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList words;
    for (QString word : q.split(space, Qt::SkipEmptyParts)) {
        // The search's own syntax is not in the document: kinds, sites,
        // words left out, and "OR".
        if (word.contains(u':') || word.startsWith(u'-') || word == QLatin1String("OR"))
            continue;
        // Quotes go only after the operator test, so a quoted "OR" stays as a word.
        word.remove(u'"');
        if (!word.isEmpty() && !words.contains(word, Qt::CaseInsensitive))
            words.append(word);
    }
    return words;
}

} // namespace DocumentKind
