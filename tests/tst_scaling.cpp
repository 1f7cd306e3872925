// The windows at the display scale of QT_SCALE_FACTOR (the tests run at 1, 1.5 and 2): texts
// inside their controls, controls apart, and pictures drawn from artwork of the right size.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixture.h"
#include "formdriver.h"
#include "gui/Unit1.h"
#include "gui/Unit2.h"
#include "gui/Unit3.h"
#include "gui/Unit4.h"
#include "gui/artwork.h"
#include "gui/gamelistview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QTest>
#include <cmath>
#include <memory>

namespace {

// The room a control leaves for its text.
int textRoom(const QWidget* control) {
    const QStyle* style = control->style();
    if (const auto* box = qobject_cast<const QCheckBox*>(control))
        return box->width() - style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, box) -
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, box);
    if (qobject_cast<const QAbstractButton*>(control) != nullptr)
        return control->width() -
               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, control);
    return control->contentsRect().width();
}

QString textOf(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->wordWrap() ? QString() : label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->text();
    return {};
}

// Every text fits its control, and no two controls of one parent overlap.
void checkLayout(QWidget& window) {
    window.ensurePolished();
    for (QWidget* control : window.findChildren<QWidget*>()) {
        const QString text = textOf(control);
        if (text.isEmpty() || control->isHidden())
            continue;
        // The ink of the text, not its advance: the space after the last letter may be cut.
        const int needed = control->fontMetrics().tightBoundingRect(text).right() + 1;
        QVERIFY2(needed <= textRoom(control), qPrintable(QStringLiteral("%1: \"%2\" needs %3 of %4")
                                                             .arg(control->objectName(), text)
                                                             .arg(needed)
                                                             .arg(textRoom(control))));
    }
    QList<QWidget*> parents = window.findChildren<QWidget*>();
    parents << &window;
    for (QWidget* parent : parents) {
        QList<QWidget*> controls;
        for (QObject* child : parent->children())
            if (auto* control = qobject_cast<QWidget*>(child);
                control != nullptr && !control->isWindow() && !control->objectName().isEmpty() &&
                !control->objectName().startsWith(u"qt_") && !control->isHidden())
                controls << control;
        for (qsizetype a = 0; a < controls.size(); ++a)
            for (qsizetype b = a + 1; b < controls.size(); ++b) {
                // Frames laid out edge on edge share a line of pixels; nothing more.
                const QRect shared = controls[a]->geometry() & controls[b]->geometry();
                QVERIFY2(shared.width() <= 1 || shared.height() <= 1,
                         qPrintable(controls[a]->objectName() + u'/' + controls[b]->objectName()));
            }
    }
}

} // namespace

class TestScaling : public QObject {
    Q_OBJECT
    // The main window reads its settings file from the working folder.
    std::unique_ptr<ClientFixture> fixture;

  private slots:
    void initTestCase() {
        // As the program does: the layouts' font, or its closest match.
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Microsoft Sans Serif"),
                                    QStringLiteral("Liberation Sans"),
                                    QStringLiteral("DejaVu Sans")});
    }
    void init() { fixture = std::make_unique<ClientFixture>(); }
    void cleanup() { fixture.reset(); }

    void scaleIsTheOneAskedFor() {
        const double asked =
            qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
        QCOMPARE(qApp->devicePixelRatio(), asked);
    }

    // A picture drawn from artwork smaller than its pixels on screen would be blurred.
    void picturesHaveArtworkForTheScale_data() {
        QTest::addColumn<QIcon>("icon");
        QTest::addColumn<int>("size");
        QTest::newRow("active game") << ActiveGamePicture() << 32;
        QTest::newRow("inactive game") << InactiveGamePicture() << 32;
        QTest::newRow("tray icon") << ApplicationIcon() << 16;
        QTest::newRow("tray icon, large") << ApplicationIcon() << 24;
        QTest::newRow("window icon") << ApplicationIcon() << 32;
    }
    void picturesHaveArtworkForTheScale() {
        QFETCH(QIcon, icon);
        QFETCH(int, size);
        const double scale = qApp->devicePixelRatio();
        const QPixmap shown = icon.pixmap(QSize(size, size), scale);
        const int pixels = static_cast<int>(std::ceil(size * scale));
        QVERIFY2(
            shown.width() >= pixels,
            qPrintable(QStringLiteral("%1 pixels drawn from %2").arg(pixels).arg(shown.width())));
    }

    void windowsKeepTheirTextsInside() {
        TForm1 main(new RecordingTray);
        QVERIFY(startFinished(main));
        checkLayout(main);
        TConnect_Options settings;
        checkLayout(settings);
        TForm3 mine;
        checkLayout(mine);
        TProfile profile;
        checkLayout(profile);
    }

    // The lists' cells hold the picture and two caption lines at this scale too.
    void listCellsHoldTwoCaptionLines() {
        TForm1 main(new RecordingTray);
        QVERIFY(startFinished(main));
        TForm3 mine;
        for (QWidget* window : {static_cast<QWidget*>(&main), static_cast<QWidget*>(&mine)}) {
            auto* view = window->findChild<GameListView*>(QStringLiteral("ListView1"));
            QVERIFY(view != nullptr);
            QVERIFY(view->gridSize().height() >=
                    view->iconSize().height() + 2 * view->fontMetrics().lineSpacing());
        }
    }
};

QTEST_MAIN(TestScaling)
#include "tst_scaling.moc"
