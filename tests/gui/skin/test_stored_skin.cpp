/*
 * Checks how a form gets its look from a stored skin file. A stored-skin component names the file,
 * a data component offers the resulting look or the built-in one, and an engine applies that look
 * to the form's frame, caption bar and system menu. Most tests build a SkinnedForm and compare
 * margins, colours, buttons or painted pixels with a SkinLook. Where a test expects certain
 * warnings or none, it says so before building the form, so that messages from construction count
 * too.
 */
#include "tests/gui/GuiTestSupport.h"

#include "skin/CaptionBar.h"
#include "skin/TbsBusinessSkinForm.h"
#include "skin/TbsCompressedStoredSkin.h"
#include "skin/TbsSkinData.h"

#include <QImage>
#include <QMenu>
#include <QRegularExpression>
#include <QResource>
#include <QScreen>

namespace {

// A form with the three skin components, wired by name as the window
// description wires them, its stored skin under `fileName`.
struct SkinnedForm
{
    // The defaults give a working set-up. A storedSkinName other than "stored" makes the data
    // component point at a component that does not exist. borderIcons has three cases: a null
    // string leaves the engine's own default, an empty but non-null string clears the set, and
    // other text goes through the property as flag names.
    explicit SkinnedForm(const QString &fileName, const QString &storedSkinName = QStringLiteral("stored"),
                         const QString &borderIcons = QString())
    {
        form.setObjectName(QStringLiteral("SkinnedForm"));
        form.setWindowTitle(QStringLiteral("Skinned"));
        // unusableSkinFallsBack expects these 400 by 300 pixels as the client size, so the skin's
        // frame has to come on top of them.
        form.setRestoredBounds(QRect(200, 150, 400, 300));
        stored = new TbsCompressedStoredSkin(&form);
        stored->setObjectName(QStringLiteral("stored"));
        stored->setFileName(fileName);
        data = new TbsSkinData(&form);
        data->setObjectName(QStringLiteral("data"));
        // Only a name is handed over here, not a pointer, so the stored skin must carry a matching
        // object name to be found.
        data->setCompressedStoredSkin(storedSkinName);
        engine = new TbsBusinessSkinForm(&form);
        engine->setProperty("SkinData", QStringLiteral("data"));
        // isEmpty() is also true for a null string, so the isNull() test is what keeps "no icons"
        // apart from "not given".
        if (borderIcons.isEmpty() && !borderIcons.isNull())
            engine->setBorderIcons({});
        else if (!borderIcons.isNull() && !engine->setProperty("BorderIcons", borderIcons))
            qFatal("BorderIcons \"%s\" refused", qPrintable(borderIcons));
        // Comes last, so that the names and settings above are in place when the form is created.
        form.DoCreate();
    }

    TForm form;
    // These three are created with the form as their parent, so nothing here deletes them.
    TbsCompressedStoredSkin *stored = nullptr;
    TbsSkinData *data = nullptr;
    TbsBusinessSkinForm *engine = nullptr;
};

// Anchored at both ends, so the whole message must match. The quoted name may be empty, but the
// reason in brackets must have at least one character.
const QRegularExpression fallbackLine(QStringLiteral("^Skin \".*\" not used \\(.+\\); the built-in look stands in\\.$"));

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it fills
// the table of rows for the slot of the same name, which then runs once per row.
class TestStoredSkin : public QObject
{
    Q_OBJECT

private slots:
    void shippedSkinIsStoredCompressedAndUsed();
    void descriptionSettingsReachTheEngine();
    void partialSkinKeepsDefaults();
    void darkLookKeepsTheMeasures_data();
    void darkLookKeepsTheMeasures();
    void toneFollowsTheWindowColour_data();
    void toneFollowsTheWindowColour();
    void borderIconsChooseButtonsAndItems_data();
    void borderIconsChooseButtonsAndItems();
    void glyphsAreCrisp_data();
    void glyphsAreCrisp();
    void unusableSkinFallsBack_data();
    void unusableSkinFallsBack();
};

void TestStoredSkin::shippedSkinIsStoredCompressedAndUsed()
{
    // Turns every warning into a failure, so a fallback to the built-in look cannot go unnoticed.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    const QResource resource(TbsCompressedStoredSkin::storeFolder() + QStringLiteral("skin.ini"));
    QVERIFY(resource.isValid());
    // rcc can pick another algorithm or leave an entry uncompressed, depending on its options and
    // the gain, so the algorithm and the saving are both checked.
    QCOMPARE(resource.compressionAlgorithm(), QResource::ZlibCompression);
    QVERIFY(resource.size() < resource.uncompressedSize());

    SkinnedForm skinned(QStringLiteral("skin.ini"));
    QVERIFY(skinned.stored->isStoredCompressed());
    QVERIFY(!skinned.data->usesBuiltInLook());
    QCOMPARE(skinned.data->look().name, QStringLiteral("Quillora Light"));
    // Its own measures, not the built-in ones, make the frame.
    const SkinLook &look = skinned.engine->look();
    // Without this difference the margin check below would pass just as well with the built-in
    // look.
    QVERIFY(look.captionHeight != SkinLook().captionHeight);
    // QMargins takes left, top, right, bottom. The caption lies inside the top border, so only the
    // top margin adds its height.
    QCOMPARE(skinned.form.frameMargins(),
             QMargins(look.borderWidth, look.borderWidth + look.captionHeight, look.borderWidth, look.borderWidth));
}

void TestStoredSkin::descriptionSettingsReachTheEngine()
{
    // The window description gives its settings as text; they must arrive.
    TForm1 form;
    TbsBusinessSkinForm *engine = form.bsBusinessSkinForm1;
    // Checked first because the lines below dereference all three pointers.
    QVERIFY(engine && form.bsSkinData1 && form.bsCompressedStoredSkin1);
    QCOMPARE(engine->BorderIcons(),
             TbsBusinessSkinForm::TBorderIcons(TbsBusinessSkinForm::biSystemMenu | TbsBusinessSkinForm::biMinimize
                                               | TbsBusinessSkinForm::biMaximize | TbsBusinessSkinForm::biRollUp));
    QCOMPARE(engine->property("DefCaptionFontColor").value<TbsBusinessSkinForm::TColor>(), TbsBusinessSkinForm::clBtnText);
    QCOMPARE(engine->property("DefInActiveCaptionFontColor").value<TbsBusinessSkinForm::TColor>(),
             TbsBusinessSkinForm::clBtnShadow);
    QCOMPARE(engine->property("DefMenuItemFontColor").value<TbsBusinessSkinForm::TColor>(),
             TbsBusinessSkinForm::clWindowText);
    QCOMPARE(engine->captionFont(true).family(), QStringLiteral("Arial"));
    QVERIFY(engine->captionFont(true).bold());
    QVERIFY(engine->captionFont(false).bold());
    QVERIFY(!engine->menuItemFont().bold());
    // pixelSize() returns -1 for a font whose size was set in points, so these checks also pin the
    // unit.
    QCOMPARE(engine->captionFont(true).pixelSize(), 14);
    QCOMPARE(engine->captionFont(false).pixelSize(), 14);
    QCOMPARE(engine->menuItemFont().pixelSize(), 14);
    QCOMPARE(form.bsSkinData1->CompressedStoredSkin(), QStringLiteral("bsCompressedStoredSkin1"));
    QCOMPARE(form.bsCompressedStoredSkin1->FileName(), QStringLiteral("skin.ini"));
    // No floor of the skin's own: the smallest window is what its caption
    // and controls need.
    QCOMPARE(engine->property("MinWidth").toInt(), 0);
    QCOMPARE(engine->property("MinHeight").toInt(), 0);
}

void TestStoredSkin::partialSkinKeepsDefaults()
{
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    SkinnedForm skinned(QStringLiteral("partial.ini"));
    QVERIFY(!skinned.data->usesBuiltInLook());
    const SkinLook &look = skinned.data->look();
    QCOMPARE(look.name, QStringLiteral("Tiny"));
    QCOMPARE(look.captionHeight, 20);
    // Buttons exactly as tall as the caption, 20 and 20, are still accepted; the fallback rows
    // refuse only taller ones.
    QCOMPARE(look.buttonHeight, 20);
    // A default-constructed SkinLook holds the built-in values, which must show through for
    // settings the skin leaves out.
    QCOMPARE(look.borderWidth, SkinLook().borderWidth);
    QCOMPARE(look.frameFill, SkinLook().frameFill);
}

void TestStoredSkin::darkLookKeepsTheMeasures_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("darkName");
    QTest::addColumn<QColor>("darkCaption");
    QTest::newRow("the shipped skin: its own dark colours") << "skin.ini" << "Quillora Dark" << QColor(0x25, 0x27, 0x2b);
    // The expected colour is read from the built-in dark look, so this row follows a change there.
    // The name stays that of the skin.
    QTest::newRow("a skin without them: the built-in dark colours")
        << "partial.ini" << "Tiny" << SkinLook::builtIn(SkinLook::Dark).captionFillActive;
}

void TestStoredSkin::darkLookKeepsTheMeasures()
{
    QFETCH(QString, fileName);
    QFETCH(QString, darkName);
    QFETCH(QColor, darkCaption);
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    SkinnedForm skinned(fileName);
    // Both tones are asked for by name, so this part does not depend on the palette the test runs
    // under.
    const SkinLook &light = skinned.data->look(SkinLook::Light);
    const SkinLook &dark = skinned.data->look(SkinLook::Dark);
    QCOMPARE(light.tone, SkinLook::Light);
    QCOMPARE(dark.tone, SkinLook::Dark);
    QCOMPARE(dark.name, darkName);
    QCOMPARE(dark.captionFillActive, darkCaption);
    QVERIFY(dark.frameFill != light.frameFill);
    // Turning dark must not move the controls: the frame keeps its size.
    for (auto measure : {&SkinLook::borderWidth, &SkinLook::captionHeight, &SkinLook::iconSize,
                         &SkinLook::captionPadding, &SkinLook::buttonWidth, &SkinLook::buttonHeight,
                         &SkinLook::glyphSize})
        QCOMPARE(dark.*measure, light.*measure);

    // Taken under whatever palette the form starts with, which may already be dark; the frame must
    // be the same in either case.
    const QMargins frame = skinned.form.frameMargins();
    // A QPalette made from one colour uses it as the window colour too. #303030 lies well below
    // the switch between #757575 and #767676, so the tone must be Dark.
    skinned.form.setPalette(QPalette(QColor(0x30, 0x30, 0x30)));
    // Read with no wait in between: the engine has to have followed the palette by the time
    // setPalette() returns.
    QCOMPARE(skinned.engine->look().tone, SkinLook::Dark);
    QCOMPARE(skinned.engine->look().captionFillActive, darkCaption);
    QCOMPARE(skinned.form.frameMargins(), frame);
    // Going back shows that the tone follows in both directions and does not stick at Dark.
    skinned.form.setPalette(QPalette(QColor(0xe0, 0xe0, 0xe0)));
    QCOMPARE(skinned.engine->look().tone, SkinLook::Light);
}

void TestStoredSkin::toneFollowsTheWindowColour_data()
{
    QTest::addColumn<QColor>("window");
    QTest::addColumn<SkinLook::Tone>("tone");
    QTest::newRow("black") << QColor(Qt::black) << SkinLook::Dark;
    QTest::newRow("Adwaita dark") << QColor(0x32, 0x32, 0x32) << SkinLook::Dark;
    // Pure blue and pure yellow have the same HSL lightness, yet blue must count as dark and
    // yellow as light. A plain lightness threshold could not pass both rows.
    QTest::newRow("saturated blue") << QColor(0x00, 0x00, 0xff) << SkinLook::Dark;
    // White text on #757575 stands out a little more than black, on #767676 a little less.
    QTest::newRow("#757575") << QColor(0x75, 0x75, 0x75) << SkinLook::Dark;
    // As WCAG contrast ratios: on #757575 white reaches about 4.61 and black 4.56; on #767676
    // white drops to about 4.54 and black rises to 4.62. These neighbouring greys pin the switch
    // to a single step.
    QTest::newRow("#767676") << QColor(0x76, 0x76, 0x76) << SkinLook::Light;
    QTest::newRow("saturated yellow") << QColor(0xff, 0xff, 0x00) << SkinLook::Light;
    QTest::newRow("Fusion light") << QColor(0xef, 0xef, 0xef) << SkinLook::Light;
    QTest::newRow("white") << QColor(Qt::white) << SkinLook::Light;
}

void TestStoredSkin::toneFollowsTheWindowColour()
{
    QFETCH(QColor, window);
    QFETCH(SkinLook::Tone, tone);
    QCOMPARE(SkinLook::toneFor(window), tone);
}

void TestStoredSkin::borderIconsChooseButtonsAndItems_data()
{
    QTest::addColumn<QString>("borderIcons");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QStringList>("items");
    // The order counts, since the test compares whole lists: it is the order in which
    // findChildren() returns the buttons, and from RollUpButton on also their order from left to
    // right.
    const QStringList all = {"SystemMenuButton", "RollUpButton", "MinimizeButton", "MaximizeButton", "CloseButton"};
    QTest::newRow("all") << "biSystemMenu|biMinimize|biMaximize|biRollUp" << all
                         << QStringList{"Mi&nimize", "&Restore", "Ma&ximize", "Ro&llUp", "&Close"};
    QTest::newRow("no roll-up") << "biSystemMenu|biMinimize|biMaximize"
                                << QStringList{"SystemMenuButton", "MinimizeButton", "MaximizeButton", "CloseButton"}
                                << QStringList{"Mi&nimize", "&Restore", "Ma&ximize", "&Close"};
    // Roll-up alone is enough to bring in Restore; with the system menu alone, below, it is gone.
    QTest::newRow("roll-up only") << "biSystemMenu|biRollUp"
                                  << QStringList{"SystemMenuButton", "RollUpButton", "CloseButton"}
                                  << QStringList{"&Restore", "Ro&llUp", "&Close"};
    QTest::newRow("system menu only") << "biSystemMenu" << QStringList{"SystemMenuButton", "CloseButton"}
                                      << QStringList{"&Close"};
    // The "" arrives as an empty but non-null QString, which makes SkinnedForm clear the icons
    // instead of keeping the default. An empty item list stands for no system menu at all.
    QTest::newRow("none: close is still there") << "" << QStringList{"CloseButton"} << QStringList{};
}

void TestStoredSkin::borderIconsChooseButtonsAndItems()
{
    QFETCH(QString, borderIcons);
    QFETCH(QStringList, buttons);
    QFETCH(QStringList, items);
    SkinnedForm skinned(QStringLiteral("skin.ini"), QStringLiteral("stored"), borderIcons);
    skinned.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&skinned.form, windowExposedTimeout));
    auto *bar = skinned.form.findChild<CaptionBar *>(QStringLiteral("CaptionBar"));
    QVERIFY(bar);
    QStringList shown;
    // findChildren() also returns hidden buttons, hence the visibility check.
    for (const auto *button : bar->findChildren<CaptionButton *>()) {
        if (button->isVisible())
            shown.append(button->objectName());
    }
    QCOMPARE(shown, buttons);
    // The visible buttons sit at the right end of the bar, side by side.
    int right = bar->width();
    // Walks from the rightmost button to the left and stops at the system menu button, which is
    // not part of the right-hand group.
    for (auto it = buttons.crbegin(); it != buttons.crend() && *it != QLatin1String("SystemMenuButton"); ++it) {
        const QWidget *button = bar->findChild<QWidget *>(*it);
        // QRect::right() is x + width - 1, hence the + 1. In a bar 400 wide, a 30 pixel button
        // must have x = 370 and right() = 399; the next one must then end at 370.
        QCOMPARE(button->geometry().right() + 1, right);
        right = button->x();
    }

    skinned.form.activateWindow();
    // Activation is up to the window system and arrives later, so the key press has to wait for
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(skinned.form.isActiveWindow(), 10000);
    // Sent to the QWindow, not to a widget, so the key takes Qt's normal route through the window
    // to whatever has the focus.
    QTest::keyClick(skinned.form.windowHandle(), Qt::Key_Space, Qt::AltModifier);
    QMenu *menu = skinned.engine->systemMenu();
    if (items.isEmpty()) {
        // With no system menu to open, Alt+Space must leave the pointer null.
        QVERIFY(!menu);
        return;
    }
    QVERIFY(menu);
    QStringList texts;
    for (const QAction *action : menu->actions()) {
        // Separators are actions as well, but the expected lists name only real items.
        if (!action->isSeparator())
            texts.append(action->text());
    }
    QCOMPARE(texts, items);
    // An open popup holds the mouse and keyboard, so it is closed before the form is destroyed.
    menu->hide();
}

void TestStoredSkin::glyphsAreCrisp_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<int>("strokes");
    // Three rows per ratio. "horizontal" is the direction of the strokes, and "strokes" is how
    // many of them a line drawn across must meet: one for the minimise line, two for opposite
    // sides of the maximise box.
    for (const qreal ratio : {1.0, 2.0}) {
        const QByteArray at = " at ratio " + QByteArray::number(ratio);
        QTest::newRow("minimise: its line" + at) << "MinimizeButton" << true << ratio << 1;
        QTest::newRow("maximise: top and bottom" + at) << "MaximizeButton" << true << ratio << 2;
        QTest::newRow("maximise: left and right" + at) << "MaximizeButton" << false << ratio << 2;
    }
}

// Straight strokes must cover whole device pixels: across the stroke, every
// pixel is either background or glyph, never a blend, and the stroke is as
// many device pixels wide as the ratio.
void TestStoredSkin::glyphsAreCrisp()
{
    QFETCH(QString, button);
    QFETCH(bool, horizontal);
    QFETCH(qreal, ratio);
    QFETCH(int, strokes);
    SkinnedForm skinned(QStringLiteral("skin.ini"));
    auto *bar = skinned.form.findChild<CaptionBar *>(QStringLiteral("CaptionBar"));
    QVERIFY(bar);
    auto *target = bar->findChild<CaptionButton *>(button);
    QVERIFY(target);
    // The form is never shown in this test, so the button is given its preferred size directly.
    target->resize(target->sizeHint());
    const QColor ink = Qt::black;
    target->setGlyphColor(ink);

    // The image is sized in device pixels, while the ratio set next lets painting go on in logical
    // ones. At ratio 2, a 30 by 20 button fills a 60 by 40 image.
    QImage image(target->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    const QColor paper = Qt::white;
    image.fill(paper);
    target->render(&image);

    // A line across the stroke, through the middle of the glyph's other extent.
    const int across = horizontal ? image.width() / 2 : image.height() / 2;
    // The scan runs at right angles to the stroke: down the image for a horizontal one, along a
    // row for a vertical one.
    const int length = horizontal ? image.height() : image.width();
    int inked = 0;
    QList<int> blends;
    for (int i = 0; i < length; ++i) {
        const QColor c = horizontal ? image.pixelColor(across, i) : image.pixelColor(i, across);
        // Near-black counts as glyph and 235 or more as background. A black stroke covering half a
        // pixel on white would give about 127 and be listed as a blend.
        if (c.lightness() < 20)
            ++inked;
        else if (c.lightness() < 235)
            blends.append(i);
    }
    // value(0) gives 0 on an empty list where at(0) would assert, so the message can be built even
    // when nothing is blended.
    QVERIFY2(blends.isEmpty(), qPrintable(QStringLiteral("%1 blended pixels, the first at %2").arg(blends.size()).arg(
                                   blends.value(0))));
    // For the maximise box at ratio 2 this is 2 strokes of 2 pixels, so 4. The cast loses nothing
    // because the ratios in the rows are whole numbers.
    QCOMPARE(inked, strokes * int(ratio));
}

void TestStoredSkin::unusableSkinFallsBack_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("storedSkinName");
    QTest::newRow("no such stored skin") << "absent.ini" << "stored";
    // The file is the shipped one here; only the component name leads nowhere.
    QTest::newRow("no stored-skin component of that name") << "skin.ini" << "elsewhere";
    QTest::newRow("unclosed section") << "unclosed_section.ini" << "stored";
    QTest::newRow("binary data") << "binary.ini" << "stored";
    QTest::newRow("no version") << "no_version.ini" << "stored";
    QTest::newRow("another version") << "other_version.ini" << "stored";
    QTest::newRow("number that is not one") << "bad_number.ini" << "stored";
    QTest::newRow("number out of range") << "border_too_wide.ini" << "stored";
    QTest::newRow("colour that is not one") << "bad_colour.ini" << "stored";
    QTest::newRow("dark colour that is not one") << "bad_dark_colour.ini" << "stored";
    QTest::newRow("buttons taller than the caption") << "buttons_taller.ini" << "stored";
}

void TestStoredSkin::unusableSkinFallsBack()
{
    QFETCH(QString, fileName);
    QFETCH(QString, storedSkinName);
    // Exactly one line, and the window still works.
    QTest::ignoreMessage(QtWarningMsg, fallbackLine);
    // An expected message is taken out before this rule applies, and only once. A missing fallback
    // line fails the test, and so does a second one or a different warning.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    SkinnedForm skinned(fileName, storedSkinName);
    QVERIFY(skinned.data->usesBuiltInLook());

    const SkinLook builtIn;
    const QMargins frame(builtIn.borderWidth, builtIn.borderWidth + builtIn.captionHeight, builtIn.borderWidth,
                         builtIn.borderWidth);
    QCOMPARE(skinned.form.frameMargins(), frame);
    skinned.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&skinned.form, windowExposedTimeout));
    QVERIFY(skinned.form.windowFlags() & Qt::FramelessWindowHint);
    // The client area keeps the size from the restored bounds, with the frame outside it. The
    // check retries because the window system may settle the size later.
    QTRY_COMPARE(QSize(skinned.form.ClientWidth(), skinned.form.ClientHeight()), QSize(400, 300));
    auto *bar = skinned.form.findChild<CaptionBar *>(QStringLiteral("CaptionBar"));
    QVERIFY(bar && bar->isVisible());
    QCOMPARE(bar->height(), builtIn.captionHeight);

    // Shows that the caption still works on the built-in look, not only that it is drawn.
    QTest::mouseClick(bar->button(CaptionButton::Maximize), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(skinned.form.isMaximized(), 10000);
    // The maximised window must fill the area left free by panels and docks, not the whole screen.
    QTRY_COMPARE_WITH_TIMEOUT(skinned.form.frameGeometry(), skinned.form.screen()->availableGeometry(), 10000);
    // The skin's frame stays when maximised, so the client height is the window height less the
    // same top and bottom margins.
    QTRY_COMPARE(skinned.form.ClientHeight(), skinned.form.height() - frame.top() - frame.bottom());
}

// The include below is needed because the Q_OBJECT class is defined in this .cpp: moc writes its
// meta-object code to that file, and without it the program would not link.
QUILLORA_GUI_TEST_MAIN(TestStoredSkin)
#include "test_stored_skin.moc"
