// The converter's own process: LibreOffice loaded once through
// LibreOfficeKit and kept warm, converting one document at a time into PDF.
// It runs only inside the converter's sandbox, never in the program's
// process: a document that crashes LibreOffice ends this process, nothing
// more. Plain C++ on purpose, so that no Qt is loaded beside LibreOffice.
//
// It talks over its standard input and output, one line each way:
//   -> "ready"                          once LibreOffice has started
//   <- "convert <extension> <title>"    /tmp/in/document.<extension> into
//                                       /tmp/out/document.pdf; the title
//                                       (hex of UTF-8) goes into the PDF
//   -> "ok" | "protected" | "fail <reason>"
//                                       "protected": it cannot be opened
//                                       without its password
// Anything LibreOffice prints goes to the standard error.

// The names of the password callbacks are in the part of the headers
// LibreOffice keeps the right to change; their values have not changed
// since they came, in LibreOffice 6.0.
#define LOK_USE_UNSTABLE_API
#include <LibreOfficeKit/LibreOfficeKit.hxx>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const fs::path inFolder = "/tmp/in";
const fs::path outFolder = "/tmp/out";
// What the sandbox gives this process to write in besides its output: the
// temporary folder (a tmpfs of its own) with the profile inside.
const fs::path scratch = "/tmp";

FILE *reply = nullptr;

void say(const std::string &line)
{
    std::string oneLine = line;
    for (char &c : oneLine) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    std::fputs((oneLine + '\n').c_str(), reply);
    std::fflush(reply);
}

// Everything in the writable folders now, but for the two the program
// manages itself.
std::set<fs::path> filesNow()
{
    std::set<fs::path> found;
    std::error_code error;
    fs::recursive_directory_iterator it(scratch, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const fs::path path = it->path();
        if (path == inFolder || path == outFolder) {
            it.disable_recursion_pending();
            continue;
        }
        found.insert(path);
    }
    return found;
}

// What a document left behind (its temporary copies, pictures, locks),
// removed before the next one is loaded, so that it cannot read them.
void removeAllBut(const std::set<fs::path> &kept)
{
    for (const fs::path &path : filesNow()) {
        if (kept.count(path))
            continue;
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
}

std::optional<std::string> fromHex(const std::string &hex)
{
    if (hex.size() % 2)
        return std::nullopt;
    std::string bytes;
    for (size_t i = 0; i < hex.size(); i += 2) {
        char *end = nullptr;
        const std::string pair = hex.substr(i, 2);
        const long value = std::strtol(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2)
            return std::nullopt;
        bytes += static_cast<char>(value);
    }
    return bytes;
}

// UTF-8 to the UTF-16BE hex string with byte order mark that a PDF's text
// strings take. Broken sequences become U+FFFD.
std::string pdfTextString(const std::string &utf8)
{
    std::vector<char32_t> points;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > utf8.size()) {
            points.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t point = length == 1 ? c : c & (0x7F >> length);
        bool ok = true;
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            ok = ok && (next >> 6) == 2;
            point = (point << 6) | (next & 0x3F);
        }
        points.push_back(ok && point <= 0x10FFFF ? point : 0xFFFD);
        i += ok ? length : 1;
    }
    std::string hex = "<FEFF";
    char buffer[8];
    auto unit = [&](unsigned value) {
        std::snprintf(buffer, sizeof buffer, "%04X", value & 0xFFFF);
        hex += buffer;
    };
    for (char32_t point : points) {
        if (point >= 0x10000) {
            point -= 0x10000;
            unit(0xD800 + (point >> 10));
            unit(0xDC00 + (point & 0x3FF));
        } else {
            unit(point);
        }
    }
    return hex + '>';
}

// Gives the PDF the document's own name as its title, which is what a PDF
// viewer shows, by an update appended to the file as PDF allows. A file of
// another shape than LibreOffice writes is left as it is.
void setTitle(const fs::path &pdf, const std::string &title)
{
    std::ifstream in(pdf, std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    const std::string content = read.str();
    in.close();

    const size_t startxref = content.rfind("startxref");
    const size_t trailer = content.rfind("trailer", startxref);
    if (startxref == std::string::npos || trailer == std::string::npos)
        return;
    const size_t open = content.find("<<", trailer);
    const size_t close = content.find(">>", open);
    if (open == std::string::npos || close == std::string::npos || close > startxref)
        return;
    const std::string dictionary = content.substr(open, close - open);
    std::smatch size, root, id, previous;
    const std::string tail = content.substr(startxref);
    if (!std::regex_search(dictionary, size, std::regex(R"(/Size\s+(\d+))"))
        || !std::regex_search(dictionary, root, std::regex(R"(/Root\s+(\d+\s+\d+\s+R))"))
        || !std::regex_search(tail, previous, std::regex(R"(startxref\s+(\d+))")))
        return;
    const bool hasId = std::regex_search(dictionary, id, std::regex(R"(/ID\s*(\[[^\]]*\]))"));
    const unsigned long object = std::stoul(size[1]);

    std::string update = content.back() == '\n' ? "" : "\n";
    const size_t objectOffset = content.size() + update.size();
    update += std::to_string(object) + " 0 obj\n<</Title " + pdfTextString(title) + ">>\nendobj\n";
    const size_t xrefOffset = content.size() + update.size();
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", objectOffset);
    update += "xref\n" + std::to_string(object) + " 1\n" + entry;
    update += "trailer\n<</Size " + std::to_string(object + 1) + "/Root " + root[1].str() + "/Info "
        + std::to_string(object) + " 0 R/Prev " + previous[1].str() + (hasId ? "/ID " + id[1].str() : "")
        + ">>\nstartxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
    std::ofstream out(pdf, std::ios::binary | std::ios::app);
    out << update;
}

std::string takeError(lok::Office &office)
{
    char *error = office.getError();
    std::string text = error ? error : "";
    if (error)
        office.freeError(error);
    return text;
}

// What LibreOffice asks while a document loads. It asks for a password and
// waits for the answer, which no one here has: the document is given none,
// so that one that needs it to be opened fails at once, and one that needs
// it only to be changed opens read-only, which is all a preview needs.
struct Loading {
    lok::Office *office = nullptr;
    std::string url; // empty between documents
    bool wantsPassword = false;
};

void officeCallback(int type, const char *, void *data)
{
    auto *loading = static_cast<Loading *>(data);
    if (type != LOK_CALLBACK_DOCUMENT_PASSWORD && type != LOK_CALLBACK_DOCUMENT_PASSWORD_TO_MODIFY)
        return;
    if (loading->url.empty())
        return;
    if (type == LOK_CALLBACK_DOCUMENT_PASSWORD)
        loading->wantsPassword = true;
    // Answered with the URL the document was loaded by: LibreOffice finds
    // the waiting load by that alone, and crashes on any other. The payload
    // is not always it (a Word 97 document gives only its file name).
    loading->office->setDocumentPassword(loading->url.c_str(), nullptr);
}

void convert(lok::Office &office, Loading &loading, const std::string &extension, const std::string &title,
    const std::set<fs::path> &clean)
{
    const fs::path input = inFolder / ("document." + extension);
    const fs::path output = outFolder / "document.pdf";
    const std::string inputUrl = "file://" + input.string();
    const std::string outputUrl = "file://" + output.string();
    std::string failure;
    bool locked = false;
    {
        loading.url = inputUrl;
        loading.wantsPassword = false;
        // Macros stay off whatever the document or the profile say.
        std::unique_ptr<lok::Document> document(office.documentLoad(inputUrl.c_str(), "Language=en-US,Batch=true"));
        loading.url.clear();
        if (!document && loading.wantsPassword) {
            // Of a load given up for want of a password LibreOffice says
            // only that it was given up.
            takeError(office);
            locked = true;
        } else if (!document) {
            // What LibreOffice says of a load it gave up names its own
            // sources and the sandbox's folders, which mean nothing to the
            // user.
            takeError(office);
            failure = "LibreOffice cannot read it";
        } else if (!document->saveAs(outputUrl.c_str(), "pdf", nullptr)) {
            takeError(office);
            failure = "LibreOffice could not write the PDF";
        }
    }
    removeAllBut(clean);
    if (locked) {
        say("protected");
        return;
    }
    if (failure.empty()) {
        std::error_code error;
        if (fs::file_size(output, error) == 0 || error)
            failure = "LibreOffice cannot read it";
        else
            setTitle(output, title);
    }
    say(failure.empty() ? "ok" : "fail " + failure);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <LibreOffice program folder> <profile URL>\n", argv[0]);
        return 2;
    }
    // The replies get a channel of their own; what LibreOffice writes to the
    // standard output would otherwise be read as one.
    const int replyFd = ::dup(STDOUT_FILENO);
    if (replyFd < 0 || ::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        return 2;
    reply = ::fdopen(replyFd, "w");
    if (!reply)
        return 2;

    std::unique_ptr<lok::Office> office(lok::lok_cpp_init(argv[1], argv[2]));
    if (!office) {
        say("fail LibreOffice could not be started");
        return 1;
    }
    // Registered before the first document, and for the whole run: the
    // answers LibreOffice would wait for are given from the callback.
    Loading loading;
    loading.office = office.get();
    office->registerCallback(officeCallback, &loading);
    office->setOptionalFeatures(LOK_FEATURE_DOCUMENT_PASSWORD | LOK_FEATURE_DOCUMENT_PASSWORD_TO_MODIFY);
    const std::set<fs::path> clean = filesNow();
    say("ready");

    std::string line;
    while (std::getline(std::cin, line)) {
        static const std::regex command(R"(convert ([a-z]{1,5}) ([0-9a-fA-F]*))");
        std::smatch parts;
        if (!std::regex_match(line, parts, command)) {
            say("fail unknown command");
            continue;
        }
        const std::optional<std::string> title = fromHex(parts[2]);
        convert(*office, loading, parts[1], title.value_or(std::string()), clean);
    }
    // The program closed the pipe: nothing of LibreOffice needs to be kept,
    // and its orderly shutdown can take seconds.
    std::fflush(nullptr);
    std::_Exit(0);
}
