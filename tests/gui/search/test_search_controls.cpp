/*
 * Drives the keyword box, the file types and the search triggers through real key and mouse events
 * and checks the address the browser then requests. Each test starts with a fresh window whose
 * start page is main frame request one, so a single search must bring the recorder to two, and a
 * test that expects no search must leave it at one. The tables at the top pair keyword texts and
 * file types with their encoded spelling, and searchRequestsTheResultsPage_data() combines them
 * with the triggers. The other tests cover placeholder, paste and focus behaviour.
 */
#include "tests/gui/search/WindowDriving.h"

#include <QClipboard>
#include <QRadioButton>
#include <QSignalSpy>

#include <array>

namespace {

// The keyword box's first text, its two trailing spaces included.
const QString placeholder = QStringLiteral("Type Keword Phrase Here.  ");

// The values other than GoClick and AltG are forms of Enter, and searchRequestsTheResultsPage()
// counts on that when it decides whether the box should have seen Enter. A new trigger that is not
// an Enter key has to be excluded there too.
enum class Trigger { GoClick, AltG, Enter, ShiftEnter, CtrlEnter, AltEnter, KeypadEnter };

struct TriggerCase {
    const char *name;
    Trigger trigger;
};

// The size is written out, so it must change with the list: with too few entries the rest would be
// filled with null names.
const std::array<TriggerCase, 7> triggers = {{
    {"Go click", Trigger::GoClick},
    {"Alt+G", Trigger::AltG},
    {"Enter", Trigger::Enter},
    {"Shift+Enter", Trigger::ShiftEnter},
    {"Ctrl+Enter", Trigger::CtrlEnter},
    {"Alt+Enter", Trigger::AltEnter},
    {"keypad Enter", Trigger::KeypadEnter},
}};

// Every results address of the test build starts so.
const QByteArray resultsPrefix =
    "http://search.quillora.test/search/quilloraresult.html?cx=017394567028130547219%3Aq7ll0rap2ds&cof=FORID%3A11&q=";

// The keywords, and how the address spells them: letters, digits and "*-._"
// as they are, a space as "+", every other byte of their UTF-8 as %XX, but
// "~" plainly (the same address by RFC 3986, and QUrl writes it so).
struct KeywordCase {
    const char *name;
    QString text;
    // For "c# & C++ 100%" this is "c%23+%26+C%2B%2B+100%25": the spaces become "+", so each real
    // plus sign must become %2B to stay distinct from them.
    QByteArray encoded;
};

// The accented letter takes two bytes in UTF-8 and so two escapes, each of the two Chinese
// characters three. The address syntax row holds characters that would end the value or start a
// fragment if they were left bare.
const std::array<KeywordCase, 6> keywordCases = {{
    {"plain words", QStringLiteral("linear algebra"), "linear+algebra"},
    {"query characters", QStringLiteral("c# & C++ 100%"), "c%23+%26+C%2B%2B+100%25"},
    {"non-ASCII", QStringLiteral("r\u00e9sum\u00e9 \u6587\u6863"), "r%C3%A9sum%C3%A9+%E6%96%87%E6%A1%A3"},
    {"empty", QString(), ""},
    {"the placeholder", placeholder, "Type+Keword+Phrase+Here.++"},
    {"address syntax", QStringLiteral("a=b&q=x;y #top ~me/?.*"), "a%3Db%26q%3Dx%3By+%23top+~me%2F%3F.*"},
}};

// -2 leaves the choice as the window opened it.
struct FileTypeCase {
    const char *name;
    // A position in RadioGroup1 from 0 to 4, -1 for no selection, or asOpened.
    int index;
    // The search operator, and how the address spells it.
    QByteArray term;
    QByteArray encoded;
};

// Must differ from -1, which is a real state of the group: nothing selected.
constexpr int asOpened = -2;

// PDF has no row with index 0, since it is tested as the choice the window opens with. With none
// selected the term is empty, but the space before it stays in the query.
const std::array<FileTypeCase, 6> fileTypeCases = {{
    {"PDF as opened", asOpened, "filetype:pdf", "filetype%3Apdf"},
    {"Word", 1, "filetype:doc", "filetype%3Adoc"},
    {"Excel", 2, "filetype:xls", "filetype%3Axls"},
    {"PowerPoint", 3, "filetype:ppt", "filetype%3Appt"},
    {"RTF", 4, "filetype:rtf", "filetype%3Artf"},
    {"none selected", -1, "", ""},
}};

// The query value as a form decoder reads it: '+' is a space, %XX a byte.
QByteArray formDecodedQueryValue(const QUrl &url, const QByteArray &key)
{
    // Split while still encoded: an "&" among the keywords is %26 here and cannot be taken for a
    // separator.
    const QByteArray query = url.query(QUrl::FullyEncoded).toLatin1();
    for (const QByteArray &pair : query.split('&')) {
        // The "=" belongs to the comparison, so that a longer key that merely begins with the same
        // letters does not match.
        if (pair.startsWith(key + '=')) {
            QByteArray value = pair.mid(key.size() + 1);
            // Must come before the percent decoding. "C%2B%2B+100%25" first becomes "C%2B%2B
            // 100%25" and then "C++ 100%"; the other way round, the decoded plus signs would turn
            // into spaces as well.
            value.replace('+', ' ');
            return QByteArray::fromPercentEncoding(value);
        }
    }
    // A visible marker such as "<no q>", so that a missing key is not confused with a key whose
    // value is empty.
    return "<no " + key + ">";
}

} // namespace

// Lets Trigger be a column type in the data table.
Q_DECLARE_METATYPE(Trigger)

class TestSearchControls : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startPageIsRequestedOnceOnShow();
    void searchRequestsTheResultsPage_data();
    void searchRequestsTheResultsPage();
    void eachSearchReplacesThePage();
    void placeholderHandling_data();
    void placeholderHandling();
    void pastedLineBreaksAndTabsAreSpaces_data();
    void pastedLineBreaksAndTabsAreSpaces();
    void pastedKeywordsOfAnyLengthReachTheRequestWhole();
    void enterAndEscapeInTheFileTypesDoNothing_data();
    void enterAndEscapeInTheFileTypesDoNothing();

private:
    void waitForLoad(QSignalSpy &loads);

    MainWindowFixture m_window;
    BlockingRecorder m_recorder;
};

// The recorder outlives the single test, so it is emptied before the window opens; otherwise
// earlier requests would shift every count and index below.
void TestSearchControls::init()
{
    m_recorder.mainFrameRequests.clear();
    m_recorder.allRequests.clear();
    // The start page must be on its way before a search may replace it.
    m_window.open({.interceptor = &m_recorder, .startPageDone = true});
    QCOMPARE(m_recorder.mainFrameRequests.size(), 1);
}

// The default profile is shared by the whole process, so the interceptor must not stay on it once
// the test is over.
void TestSearchControls::cleanup()
{
    m_window.close();
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(nullptr);
}

// The spy has to exist before the search is triggered, or a quick load could finish unseen. The
// signal's success flag is not looked at, so a load that ends in failure counts as finished too.
void TestSearchControls::waitForLoad(QSignalSpy &loads)
{
    QTRY_VERIFY_WITH_TIMEOUT(loads.count() >= 1, 30000);
}

void TestSearchControls::startPageIsRequestedOnceOnShow()
{
    QCOMPARE(m_recorder.mainFrameRequests.size(), 1);
    QCOMPARE(m_recorder.mainFrameRequests.at(0).toEncoded(), QByteArray("http://search.quillora.test/search/quillora.html"));

    // Being shown again, by the window manager or by the program, is not a
    // new first show.
    QSignalSpy starts(Form1->wb1->view(), &QWebEngineView::loadStarted);
    Form1->showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(Form1->isMinimized(), 10000);
    Form1->showMaximized();
    QTRY_VERIFY_WITH_TIMEOUT(Form1->isMaximized() && Form1->isActiveWindow(), 10000);
    // Rolled up and down again with the caption's button, as a user would.
    auto *rollUp = Form1->findChild<QWidget *>(QStringLiteral("RollUpButton"));
    QVERIFY(rollUp);
    // Kept to prove that rolling down restores the full height.
    const int height = Form1->height();
    clickOn(rollUp);
    // The height is checked along with the flag, so that the window has really shrunk and not just
    // changed its state.
    QTRY_VERIFY_WITH_TIMEOUT(Form1->bsBusinessSkinForm1->isRolledUp() && Form1->height() < height / 4, 10000);
    clickOn(rollUp);
    QTRY_VERIFY_WITH_TIMEOUT(!Form1->bsBusinessSkinForm1->isRolledUp() && Form1->isMaximized(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(Form1->height(), height, 10000);
    // The program's own way of showing the window, taken a second time on the same form.
    Form1->hide();
    Form1->showInitially();
    QVERIFY(QTest::qWaitForWindowExposed(Form1, windowExposedTimeout));
    // Whatever a show would have set going has gone to the engine by now.
    CHECKED(settle(Form1->wb1->page()));
    // Zero loads started and still one request: the spy would also notice a load that never got as
    // far as the recorder.
    QCOMPARE(starts.size(), 0);
    QCOMPARE(m_recorder.mainFrameRequests.size(), 1);
}

void TestSearchControls::searchRequestsTheResultsPage_data()
{
    QTest::addColumn<QString>("keywords");
    QTest::addColumn<int>("fileType");
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("searched");

    // Every keyword text meets every trigger, and the file types rotate so
    // that each of them meets every trigger and every keyword text too.
    for (std::size_t t = 0; t < triggers.size(); ++t) {
        for (std::size_t k = 0; k < keywordCases.size(); ++k) {
            // Triggers pick the starting file type and keywords step on from it. Trigger 1 (Alt+G)
            // with text 0 (plain words) gives type 1, Word; trigger 0 with text 5 gives type 5,
            // none selected. Six texts against six types means that each trigger runs through all
            // the types once.
            const FileTypeCase &fileType = fileTypeCases[(k + t) % fileTypeCases.size()];
            // For Alt+G, plain words and Word the address ends in
            // "q=linear+algebra+filetype%3Adoc" and the decoded query is "linear algebra
            // filetype:doc". The joining "+" is there even when keywords or term are empty.
            QTest::addRow("%s, %s, %s", triggers[t].name, keywordCases[k].name, fileType.name)
                << keywordCases[k].text << fileType.index << triggers[t].trigger
                << resultsPrefix + keywordCases[k].encoded + '+' + fileType.encoded
                << keywordCases[k].text.toUtf8() + ' ' + fileType.term;
        }
    }
}

void TestSearchControls::searchRequestsTheResultsPage()
{
    QFETCH(QString, keywords);
    QFETCH(int, fileType);
    QFETCH(Trigger, trigger);
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, searched);

    // asOpened takes neither branch, so the window's initial choice goes into the search
    // untouched.
    if (fileType >= 0) {
        clickOn(Form1->RadioGroup1->button(fileType));
        QTRY_COMPARE_WITH_TIMEOUT(Form1->RadioGroup1->ItemIndex(), fileType, 10000);
    } else if (fileType == -1) {
        // No user action deselects every item; only the program can.
        Form1->RadioGroup1->setItemIndex(-1);
    }
    // The group opens on item 0, so that is what asOpened must still read afterwards.
    const int expectedIndex = fileType == asOpened ? 0 : fileType;

    // As a user would: click into the box, which clears the placeholder, then type.
    clickOn(Form1->Edit1);
    QTRY_VERIFY_WITH_TIMEOUT(Form1->Edit1->hasFocus(), 10000);
    QCOMPARE(Form1->Edit1->text(), QString());
    typeText(Form1, keywords);
    QCOMPARE(Form1->Edit1->text(), keywords);

    // Both spies are made after the typing and before the trigger, so they see only what the
    // trigger causes.
    QSignalSpy loads(Form1->wb1->view(), &QWebEngineView::loadFinished);
    QSignalSpy enterSeenByTheBox(Form1->Edit1, &QLineEdit::returnPressed);
    switch (trigger) {
    case Trigger::GoClick: clickOn(Form1->Button1); break;
    case Trigger::AltG: pressKey(Form1, Qt::Key_G, Qt::AltModifier); break;
    case Trigger::Enter: pressKey(Form1, Qt::Key_Return); break;
    case Trigger::ShiftEnter: pressKey(Form1, Qt::Key_Return, Qt::ShiftModifier); break;
    case Trigger::CtrlEnter: pressKey(Form1, Qt::Key_Return, Qt::ControlModifier); break;
    case Trigger::AltEnter: pressKey(Form1, Qt::Key_Return, Qt::AltModifier); break;
    // The keypad key has a key code of its own, Key_Enter rather than Key_Return, so it needs its
    // own case.
    case Trigger::KeypadEnter: pressKey(Form1, Qt::Key_Enter, Qt::KeypadModifier); break;
    }

    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.mainFrameRequests.size(), 2, 30000);
    waitForLoad(loads);
    // Counted again once the load has finished, to catch a second request from one trigger, as
    // when the form and the box both answered the same Enter.
    QCOMPARE(m_recorder.mainFrameRequests.size(), 2);

    const QUrl requested = m_recorder.mainFrameRequests.at(1);
    // Compared as encoded bytes, so a different but equivalent escaping would fail as well.
    QCOMPARE(requested.toEncoded(), address);
    // Reads the address back the way a form decoder would, as a check on the hand-written
    // spellings in the tables.
    QCOMPARE(formDecodedQueryValue(requested, "q"), searched);
    QCOMPARE(formDecodedQueryValue(requested, "cof"), QByteArray("FORID:11"));
    // A "#" that was not escaped would cut the query short and put the rest of the keywords here.
    QCOMPARE(requested.fragment(), QString());

    // A search hands the focus on to the page, which is why a further search has to focus the box
    // again.
    QTRY_VERIFY_WITH_TIMEOUT(focusIsInBrowser(Form1->wb1), 10000);
    QVERIFY(!Form1->Edit1->hasFocus());

    // Enter is not consumed: the box still gets to handle it.
    const bool byEnter = trigger != Trigger::GoClick && trigger != Trigger::AltG;
    QCOMPARE(enterSeenByTheBox.count(), byEnter ? 1 : 0);
    // Searching changes nothing in the controls.
    QCOMPARE(Form1->Edit1->text(), keywords);
    QCOMPARE(Form1->RadioGroup1->ItemIndex(), expectedIndex);
}

void TestSearchControls::eachSearchReplacesThePage()
{
    const QStringList searches = {QStringLiteral("first"), QStringLiteral("first"), QStringLiteral("second")};
    clickOn(Form1->Edit1);
    for (qsizetype i = 0; i < searches.size(); ++i) {
        // The search before this one left the focus in the browser, and Enter must reach the box.
        Form1->Edit1->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(Form1->Edit1->hasFocus(), 10000);
        Form1->Edit1->setText(searches.at(i));
        // A new spy each time round, so that waitForLoad() cannot be satisfied by the load of the
        // previous search.
        QSignalSpy loads(Form1->wb1->view(), &QWebEngineView::loadFinished);
        pressKey(Form1, Qt::Key_Return);
        // The first search (i = 0) is request two, after the start page.
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder.mainFrameRequests.size(), int(i) + 2, 30000);
        waitForLoad(loads);
        QCOMPARE(m_recorder.mainFrameRequests.last().toEncoded(),
                 resultsPrefix + searches.at(i).toLatin1() + "+filetype%3Apdf");
        QCOMPARE(Form1->wb1->view()->url(), m_recorder.mainFrameRequests.last());
    }
    // The same search twice is two requests: no memory of the last query.
    QCOMPARE(m_recorder.mainFrameRequests.at(1), m_recorder.mainFrameRequests.at(2));
}

// Clicking clears the box only if it holds the placeholder exactly, so the near misses differ from
// it by one space or by letter case. The row with a leading space has the same 26 characters in
// length as the placeholder, which rules out a comparison by length. Tab clears nothing but
// selects everything, so typing replaces whatever was there.
void TestSearchControls::placeholderHandling_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("byTab");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("after");

    const QString oneSpaceLess = placeholder.chopped(1);
    QTest::newRow("click clears the exact placeholder") << placeholder << false << "" << "";
    QTest::newRow("click on the placeholder, then typing") << placeholder << false << "pdf manuals" << "pdf manuals";
    QTest::newRow("click keeps it with one trailing space less") << oneSpaceLess << false << "" << oneSpaceLess;
    QTest::newRow("click keeps it with one trailing space more") << placeholder + ' ' << false << "" << placeholder + ' ';
    QTest::newRow("click keeps it in other letter case") << placeholder.toLower() << false << "" << placeholder.toLower();
    QTest::newRow("click keeps it with a leading space") << ' ' + placeholder.chopped(1) << false << "" << ' ' + placeholder.chopped(1);
    QTest::newRow("click leaves the empty box empty") << "" << false << "" << "";
    // Expects the click to leave the cursor after the existing text, so that " more" lands at its
    // end.
    QTest::newRow("click into other text, typing adds to it") << "old words" << false << " more" << "old words more";
    QTest::newRow("Tab keeps the placeholder, selected") << placeholder << true << "" << placeholder;
    QTest::newRow("Tab, then typing replaces the placeholder") << placeholder << true << "pdf manuals" << "pdf manuals";
    QTest::newRow("Tab, then typing replaces other text") << "old words" << true << "new" << "new";
    QTest::newRow("Tab into the empty box, then typing") << "" << true << "new" << "new";
}

void TestSearchControls::placeholderHandling()
{
    QFETCH(QString, before);
    QFETCH(bool, byTab);
    QFETCH(QString, typed);
    QFETCH(QString, after);

    // Set before the box gets the focus, because it is the act of entering the box that is under
    // test.
    Form1->Edit1->setText(before);
    if (byTab) {
        // Button2 comes just before the box in the tab order.
        Form1->Button2->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(Form1->Button2->hasFocus(), 10000);
        pressKey(Form1, Qt::Key_Tab);
        QTRY_VERIFY_WITH_TIMEOUT(Form1->Edit1->hasFocus(), 10000);
        // Tab selects the whole text; for an empty box both sides are empty.
        QCOMPARE(Form1->Edit1->selectedText(), before);
    } else {
        clickOn(Form1->Edit1);
        QTRY_VERIFY_WITH_TIMEOUT(Form1->Edit1->hasFocus(), 10000);
        // A click must leave nothing selected, or the typing that follows would replace the text
        // instead of adding to it.
        QCOMPARE(Form1->Edit1->selectedText(), QString());
    }
    typeText(Form1, typed);
    QCOMPARE(Form1->Edit1->text(), after);
    // Neither entering the box nor typing searches.
    QCOMPARE(m_recorder.mainFrameRequests.size(), 1);
}

// Every break or tab becomes one space, with CR LF counting as a single break:
// "linear\r\nalgebra\r\n" gives one space inside and one at the end. Runs are not merged, so two
// tabs give two spaces.
void TestSearchControls::pastedLineBreaksAndTabsAreSpaces_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");

    QTest::newRow("two lines") << "linear\nalgebra" << "linear algebra";
    QTest::newRow("Windows line ends, one space each") << "linear\r\nalgebra\r\n" << "linear algebra ";
    QTest::newRow("old Mac line end") << "linear\ralgebra" << "linear algebra";
    QTest::newRow("tabs from a table") << "linear\talgebra\t\tnotes" << "linear algebra  notes";
    QTest::newRow("Unicode line and paragraph separators") << QString::fromUtf16(u"a\u2028b\u2029c\u0085d") << "a b c d";
    QTest::newRow("vertical tab and form feed") << "a\vb\fc" << "a b c";
}

void TestSearchControls::pastedLineBreaksAndTabsAreSpaces()
{
    QFETCH(QString, pasted);
    QFETCH(QString, shown);

    clickOn(Form1->Edit1);
    QTRY_VERIFY_WITH_TIMEOUT(Form1->Edit1->hasFocus(), 10000);
    // Text on both sides of the paste shows that it goes in at the cursor. For the first row the
    // box must end up with "x linear algebra y".
    typeText(Form1, QStringLiteral("x "));
    QGuiApplication::clipboard()->setText(pasted);
    pressKey(Form1, Qt::Key_V, Qt::ControlModifier);
    typeText(Form1, QStringLiteral(" y"));
    const QString expected = QStringLiteral("x ") + shown + QStringLiteral(" y");
    QCOMPARE(Form1->Edit1->text(), expected);
    // The cursor stayed where the paste ended, so typing went on after it.
    QCOMPARE(Form1->Edit1->cursorPosition(), expected.size());

    pressKey(Form1, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.mainFrameRequests.size(), 2, 30000);
    // The operator is the PDF one because the file type was left as the window opened it.
    QCOMPARE(formDecodedQueryValue(m_recorder.mainFrameRequests.at(1), "q"), expected.toUtf8() + " filetype:pdf");

    // The program's own setText keeps to one line as well.
    Form1->Edit1->setText(pasted);
    QCOMPARE(Form1->Edit1->text(), shown);
}

void TestSearchControls::pastedKeywordsOfAnyLengthReachTheRequestWhole()
{
    // Longer than a line edit holds unless told otherwise (32,767).
    const QString pasted = QStringLiteral("c# & C++ ").repeated(4444) + QStringLiteral("last");
    QCOMPARE(pasted.size(), 40000);

    clickOn(Form1->Edit1);
    QTRY_VERIFY_WITH_TIMEOUT(Form1->Edit1->hasFocus(), 10000);
    QGuiApplication::clipboard()->setText(pasted);
    pressKey(Form1, Qt::Key_V, Qt::ControlModifier);
    // The length goes first, so that a cut-off paste is reported as two numbers rather than as two
    // huge texts.
    QCOMPARE(Form1->Edit1->text().size(), pasted.size());
    QCOMPARE(Form1->Edit1->text(), pasted);

    pressKey(Form1, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.mainFrameRequests.size(), 2, 30000);
    // Each repeated piece ends in a space, so its encoded form ends in "+", which also separates
    // the final "last" from the piece before it.
    QCOMPARE(m_recorder.mainFrameRequests.at(1).toEncoded(),
             resultsPrefix + QByteArray("c%23+%26+C%2B%2B+").repeated(4444) + "last+filetype%3Apdf");
}

void TestSearchControls::enterAndEscapeInTheFileTypesDoNothing_data()
{
    QTest::addColumn<int>("fileType");
    QTest::addColumn<QKeyCombination>("key");

    // Combining a modifier with a key already gives a QKeyCombination; the bare keys have to be
    // wrapped to match.
    const QList<std::pair<const char *, QKeyCombination>> keys = {
        {"Enter", QKeyCombination(Qt::Key_Return)},
        {"keypad Enter", Qt::KeypadModifier | Qt::Key_Enter},
        {"Escape", QKeyCombination(Qt::Key_Escape)},
    };
    // Three keys on the first and the last file type make six rows.
    for (const auto &[name, key] : keys) {
        QTest::addRow("%s on PDF", name) << 0 << key;
        QTest::addRow("%s on RTF", name) << 4 << key;
    }
}

void TestSearchControls::enterAndEscapeInTheFileTypesDoNothing()
{
    QFETCH(int, fileType);
    QFETCH(QKeyCombination, key);
    // Real keywords in the box, so that an unwanted search would have something to send and a
    // changed text would show.
    Form1->Edit1->setText(QStringLiteral("linear algebra"));
    clickOn(Form1->RadioGroup1->button(fileType));
    QTRY_COMPARE_WITH_TIMEOUT(Form1->RadioGroup1->ItemIndex(), fileType, 10000);
    QWidget *choice = Form1->RadioGroup1->button(fileType);
    QTRY_VERIFY_WITH_TIMEOUT(choice->hasFocus(), 10000);
    QSignalSpy starts(Form1->wb1->view(), &QWebEngineView::loadStarted);

    // Sent to the window rather than to the radio button, so that the form's own key handling and
    // shortcuts get their chance to react.
    pressKey(Form1, key.key(), key.keyboardModifiers());
    // Gives the engine time to start a load, without which the zero below would prove little.
    CHECKED(settle(Form1->wb1->page()));
    QCOMPARE(starts.size(), 0);
    QCOMPARE(m_recorder.mainFrameRequests.size(), 1);
    // Escape must not close or hide the window either.
    QVERIFY(Form1->isVisible());
    QVERIFY(choice->hasFocus());
    QCOMPARE(Form1->RadioGroup1->ItemIndex(), fileType);
    QCOMPARE(Form1->Edit1->text(), QStringLiteral("linear algebra"));
}

QUILLORA_GUI_TEST_MAIN(TestSearchControls)
#include "test_search_controls.moc"
