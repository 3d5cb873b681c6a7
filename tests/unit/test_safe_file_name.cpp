/*
 * Checks how a suggested download name is turned into one plain file name, and how a free name is
 * found beside those already taken. SafeFileName::plain() gets most of the rows: it keeps the last
 * path component, drops hidden characters, changes names that Windows reserves, shortens long
 * names and turns to a fallback when nothing is left. SafeFileName::unique() then numbers a name
 * until the caller's predicate says it is free. The tables hold the rules and the test functions
 * apply them row by row.
 */
#include "downloads/SafeFileName.h"

#include <QSet>
#include <QTest>

class TestSafeFileName : public QObject
{
    Q_OBJECT

private slots:
    void plainNameStaysInTheFolder_data();
    void plainNameStaysInTheFolder();
    void fallbackIsMadePlainToo_data();
    void fallbackIsMadePlainToo();
    void longNameKeepsExtensionAndWholeCharacters_data();
    void longNameKeepsExtensionAndWholeCharacters();
    void rawUtf8CutShortIsDecoded_data();
    void rawUtf8CutShortIsDecoded();
    void uniqueNameNeverTakesAnExistingOne_data();
    void uniqueNameNeverTakesAnExistingOne();
};

// The engine hands over a word of raw bytes that is not valid UTF-8 as
// Latin-1, one character a byte.
void TestSafeFileName::rawUtf8CutShortIsDecoded_data()
{
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("expected");
    // Makes one character of each byte, so "\xC3\xA9" arrives as two characters and not as é.
    const auto raw = [](const char *bytes) { return QString::fromLatin1(bytes); };

    // Three whole C3 A9 pairs become ééé, and the lone C3 at the end is dropped.
    QTest::newRow("two-byte characters, cut after the lead byte") << raw("\xC3\xA9\xC3\xA9\xC3\xA9\xC3") << QStringLiteral("ééé");
    QTest::newRow("three-byte character cut after two bytes") << raw("\xE2\x82\xAC\xE2\x82") << QStringLiteral("€");
    QTest::newRow("four-byte character cut") << raw("x\xF0\x9F\x93\x84\xF0\x9F\x93") << QStringLiteral("x\U0001F4C4");
    // The last word vanishes with its cut character, and the space before it goes too, as trailing
    // spaces do.
    QTest::newRow("only the cut character in the last word") << QStringLiteral("prévu ") + raw("\xE2\x82") << QStringLiteral("prévu");
    // Only the last word is decoded again. The first already holds real é characters, which as
    // single bytes would not be UTF-8.
    QTest::newRow("earlier words as the engine read them") << QStringLiteral("été ") + raw("\xC3\xA9\xC3") << QStringLiteral("été é");
    // Latin-1 names are Latin-1 names.
    QTest::newRow("Latin-1 name") << raw("caf\xE9.pdf") << QStringLiteral("café.pdf");
    // E9 could also be the first byte of a longer character cut short, but nothing else in the
    // word looks like UTF-8, so it stays é.
    QTest::newRow("Latin-1 ending in an accented letter") << raw("menu caf\xE9") << QStringLiteral("menu café");
    // The literal is split after \xE9 because the e that follows would be read as another hex
    // digit. The last C3 stands before .pdf, so the word is broken in the middle rather than cut
    // at its end, and it stays as it came.
    QTest::newRow("Latin-1 broken in the middle") << raw("Ren\xE9" "e \xC3\xA9\xC3.pdf") << QStringLiteral("Renée Ã©Ã.pdf");
    QTest::newRow("not UTF-8 at all") << raw("\xFF\xFE\xC3") << raw("\xFF\xFE\xC3");
    // E0 80 AF is a longer spelling than UTF-8 allows, so the word stays Latin-1. 80 is then a
    // control character and is removed like any other, which leaves E0 AF C3.
    QTest::newRow("an overlong sequence is no UTF-8") << raw("\xE0\x80\xAF\xC3") << raw("\xE0\xAF\xC3");
    QTest::newRow("whole words the engine decoded") << QStringLiteral("résumé.pdf") << QStringLiteral("résumé.pdf");
}

void TestSafeFileName::rawUtf8CutShortIsDecoded()
{
    QFETCH(QString, suggested);
    QFETCH(QString, expected);
    QCOMPARE(SafeFileName::plain(suggested), expected);
}

void TestSafeFileName::plainNameStaysInTheFolder_data()
{
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain name unchanged") << "annual report.pdf" << "annual report.pdf";
    QTest::newRow("non-ASCII unchanged") << QStringLiteral("Übersicht – 2024.pdf") << QStringLiteral("Übersicht – 2024.pdf");
    // Both kinds of slash separate folders on every system, and only what follows the last one is
    // kept.
    QTest::newRow("parent folders") << "../../evil.doc" << "evil.doc";
    QTest::newRow("backslash parent folders") << "..\\..\\evil.doc" << "evil.doc";
    QTest::newRow("mixed separators") << "a\\b/../c\\d.doc" << "d.doc";
    QTest::newRow("absolute path") << "/etc/cron.d/job" << "job";
    QTest::newRow("drive path") << "C:\\Windows\\evil.doc" << "evil.doc";
    // Nothing follows the last separator. The folder's name is not used in its place; the default
    // fallback is.
    QTest::newRow("trailing separator") << "folder/" << "download";
    QTest::newRow("dot") << "." << "download";
    QTest::newRow("dot dot") << ".." << "download";
    QTest::newRow("dot dot after name") << "evil.doc/.." << "download";
    QTest::newRow("empty") << "" << "download";
    QTest::newRow("only dots and spaces") << " . .. " << "download";
    QTest::newRow("control characters") << "ev\nil\t.d\x7Foc\r" << "evil.doc";
    // The length 9 is needed, because without it the string would end at the NUL and the test
    // would only see "evil".
    QTest::newRow("NUL inside") << QString::fromLatin1("evil\0.doc", 9) << "evil.doc";
    // Hidden characters must go before the dots are judged: here their removal is what produces
    // "..".
    QTest::newRow("control character hiding a dot dot") << ".\n." << "download";
    // Only the escape character itself is removed; the printable rest of the sequence stays.
    QTest::newRow("escape sequence") << "\x1b[31mred.doc" << "[31mred.doc";
    // A name that begins with its dot gets "download" put in front, so it is neither hidden nor
    // without a stem.
    QTest::newRow("hidden file made visible") << ".bashrc" << "download.bashrc";
    QTest::newRow("trailing dots and spaces") << "report.pdf. . " << "report.pdf";
    QTest::newRow("leading spaces") << "   notes.txt" << "notes.txt";

    // What the name shows is what it is.
    QTest::newRow("right-to-left override") << QStringLiteral("report\u202Efdp.exe") << "reportfdp.exe";
    QTest::newRow("every bidirectional control")
        << QStringLiteral("a\u202Ab\u202Bc\u202Cd\u202De\u2066f\u2067g\u2068h\u2069i\u200Ej\u200F.pdf") << "abcdefghij.pdf";
    QTest::newRow("zero-width characters") << QStringLiteral("\uFEFFin\u200Bvoi\u200Cce\u200D.pdf") << "invoice.pdf";
    QTest::newRow("other format characters")
        << QStringLiteral("soft\u00ADhyphen\u2060word\U000E0041.pdf") << "softhyphenword.pdf";
    QTest::newRow("hidden characters before the extension") << QStringLiteral("x.\u202Epdf") << "x.pdf";
    QTest::newRow("only hidden characters") << QStringLiteral("\u202E\u200B") << "download";
    QTest::newRow("only an extension") << ".pdf" << "download.pdf";
    // Without the zero-width space the name is "...pdf", and its run of leading dots counts as a
    // single one.
    QTest::newRow("only an extension, hidden behind dots") << QStringLiteral("..\u200B.pdf") << "download.pdf";
    // The same name on every system.
    QTest::newRow("characters Windows refuses") << "a<b>c:d\"e|f?g*.pdf" << "a_b_c_d_e_f_g_.pdf";
    // A colon is replaced by an underscore and does not cut the name as a slash does, so the real
    // extension stays in view.
    QTest::newRow("alternate data stream") << "notes.txt:hidden.exe" << "notes.txt_hidden.exe";
    // Device names are matched without regard to case, on the part before the first dot, and the
    // underscore goes right after that part: Com1.tar.gz becomes Com1_.tar.gz.
    QTest::newRow("device name") << "CON" << "CON_";
    QTest::newRow("device name with an extension") << "nul.pdf" << "nul_.pdf";
    QTest::newRow("device name with two extensions") << "Com1.tar.gz" << "Com1_.tar.gz";
    // The space before the dot is ignored when the name is matched but kept in the result.
    QTest::newRow("device name before spaces") << "aux .txt" << "aux _.txt";
    QTest::newRow("printer port") << "lpt9.doc" << "lpt9_.doc";
    QTest::newRow("superscript port") << QStringLiteral("COM\u00B9.txt") << QStringLiteral("COM\u00B9_.txt");
    QTest::newRow("device name inside a longer name") << "console.pdf" << "console.pdf";
    // Only a single digit makes a port name, so com10 is an ordinary name.
    QTest::newRow("port number out of range") << "com10.txt" << "com10.txt";
}

void TestSafeFileName::plainNameStaysInTheFolder()
{
    QFETCH(QString, suggested);
    QFETCH(QString, expected);
    const QString name = SafeFileName::plain(suggested);
    QCOMPARE(name, expected);
    // The two separator checks hold for every row, whatever its expected column says.
    QVERIFY(!name.contains(QLatin1Char('/')));
    QVERIFY(!name.contains(QLatin1Char('\\')));
    // A given fallback replaces the result only where nothing was left of the suggestion.
    // ".bashrc" still gives "download.bashrc" here, since the stem put before a bare extension
    // does not come from the fallback.
    QCOMPARE(SafeFileName::plain(suggested, QStringLiteral("file.bin")),
        expected == QLatin1String("download") ? QStringLiteral("file.bin") : expected);
}

void TestSafeFileName::fallbackIsMadePlainToo_data()
{
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("fallback");
    QTest::addColumn<QString>("expected");

    // The address's file name stands in when the server's suggestion reduces
    // to nothing, and is no more trusted than it.
    QTest::newRow("suggestion wins") << "a.pdf" << "../b.pdf" << "a.pdf";
    QTest::newRow("fallback's parent folders") << "../" << "../../evil.doc" << "evil.doc";
    QTest::newRow("fallback a device name") << "." << "nul.txt" << "nul_.txt";
    // The fallback goes through the same steps as a suggestion, including the stem put before a
    // bare extension.
    QTest::newRow("fallback only an extension") << "" << ".pdf" << "download.pdf";
    QTest::newRow("fallback hidden characters") << QStringLiteral("\u202E") << QStringLiteral("x\u202Efdp.exe") << "xfdp.exe";
    // When both reduce to nothing, "download" is the last resort, so the result is not empty.
    QTest::newRow("nothing left of either") << "folder/" << ".." << "download";
    QTest::newRow("both empty") << "" << "" << "download";
}

void TestSafeFileName::fallbackIsMadePlainToo()
{
    QFETCH(QString, suggested);
    QFETCH(QString, fallback);
    QFETCH(QString, expected);
    QCOMPARE(SafeFileName::plain(suggested, fallback), expected);
}

void TestSafeFileName::longNameKeepsExtensionAndWholeCharacters_data()
{
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QString>("extension");

    // The limit counts UTF-8 bytes, not characters: 150 two-byte characters and ".pdf" make 304
    // bytes, 80 four-byte ones 324.
    QTest::newRow("ASCII") << QString(300, QLatin1Char('a')) << ".pdf";
    QTest::newRow("two-byte characters") << QString(150, QChar(0x00E9)) << ".pdf";
    QTest::newRow("three-byte characters") << QString(100, QChar(0x20AC)) << ".docx";
    QTest::newRow("characters outside the BMP") << QString::fromStdU32String(std::u32string(80, U'\U0001F4C4'))
                                                << ".pdf";
    QTest::newRow("no extension") << QString(260, QLatin1Char('b')) << "";
}

void TestSafeFileName::longNameKeepsExtensionAndWholeCharacters()
{
    QFETCH(QString, stem);
    QFETCH(QString, extension);
    const QString name = SafeFileName::plain(stem + extension);
    QVERIFY2(name.toUtf8().size() <= SafeFileName::MaxBytes, qPrintable(name));
    // Cutting between whole characters wastes at most 3 bytes, as the longest takes 4. A name much
    // shorter than the limit has lost more than it had to.
    QVERIFY(name.toUtf8().size() > SafeFileName::MaxBytes - 8);
    QVERIFY(name.endsWith(extension));
    // What stands before the extension must be an unchanged beginning of the stem, with nothing
    // put in to mark the cut.
    QVERIFY(stem.startsWith(name.chopped(extension.size())));
    // No half of a character: the name survives a round trip through UTF-8.
    QCOMPARE(QString::fromUtf8(name.toUtf8()), name);
    QVERIFY(!name.back().isHighSurrogate());
}

void TestSafeFileName::uniqueNameNeverTakesAnExistingOne_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("expected");

    QTest::newRow("free") << "evil.doc" << QStringList{} << "evil.doc";
    QTest::newRow("taken once") << "evil.doc" << QStringList{"evil.doc"} << "evil (1).doc";
    QTest::newRow("copies taken") << "evil.doc" << QStringList{"evil.doc", "evil (1).doc", "evil (2).doc"}
                                  << "evil (3).doc";
    // The lowest free number is taken, not the one after the highest.
    QTest::newRow("gap in copies") << "evil.doc" << QStringList{"evil.doc", "evil (2).doc"} << "evil (1).doc";
    QTest::newRow("other names irrelevant") << "a.pdf" << QStringList{"a.doc", "a (1).pdf"} << "a.pdf";
    QTest::newRow("no extension") << "README" << QStringList{"README"} << "README (1)";
    // The number goes before the last extension only, so "archive.tar" counts as the stem.
    QTest::newRow("last extension") << "archive.tar.gz" << QStringList{"archive.tar.gz"} << "archive.tar (1).gz";
    // The text after this dot is too long to pass for an extension, so the number goes at the very
    // end.
    QTest::newRow("dot too far to be an extension")
        << "notes.this-is-no-extension-at-all" << QStringList{"notes.this-is-no-extension-at-all"}
        << "notes.this-is-no-extension-at-all (1)";
}

void TestSafeFileName::uniqueNameNeverTakesAnExistingOne()
{
    QFETCH(QString, name);
    QFETCH(QStringList, taken);
    QFETCH(QString, expected);
    const QSet<QString> names(taken.cbegin(), taken.cend());
    // The predicate stands in for a look into the folder, so no file is made. The set compares
    // names exactly, with case.
    QCOMPARE(SafeFileName::unique(name, [&](const QString &candidate) { return names.contains(candidate); }),
        expected);
}

// Only strings are handled here, so no application object is needed.
QTEST_APPLESS_MAIN(TestSafeFileName)
#include "test_safe_file_name.moc"
