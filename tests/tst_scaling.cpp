// The windows at the display scale of QT_SCALE_FACTOR (the tests run at 1, 1.25, 1.5 and, on
// Linux, 2): texts inside their controls, every letter drawn, controls apart, and pictures drawn
// from artwork of the right size.
// SPDX-License-Identifier: GPL-3.0-or-later
#include "fixture.h"
#include "formdriver.h"
#include "gui/Unit1.h"
#include "gui/Unit2.h"
#include "gui/Unit3.h"
#include "gui/Unit4.h"
#include "gui/artwork.h"
#include "gui/gamelistview.h"
#include "gui/layoutfont.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QTest>
#include <algorithm>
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

// Whatever text a control shows, wrapped or not.
QString shownText(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    if (const auto* box = qobject_cast<const QGroupBox*>(control))
        return box->title();
    return textOf(control);
}

// Whether a character leaves any ink, drawn in that font at the display's scale.
bool leavesInk(const QFont& font, QChar character) {
    const QFontMetrics metrics(font);
    const double scale = qApp->devicePixelRatio();
    const QSize room(2 * metrics.height(), 2 * metrics.height());
    QPixmap canvas(room * scale);
    canvas.setDevicePixelRatio(scale);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(QPoint(), room), Qt::AlignCenter, QString(character));
    }
    const QImage image = canvas.toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

class TestScaling : public QObject {
    Q_OBJECT
    // The main window reads its settings file from the working folder.
    std::unique_ptr<ClientFixture> fixture;

  private slots:
    void initTestCase() {
        // As the program does: the layouts' font, or its closest match.
        SubstituteLayoutFont();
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

    // The windows draw in the face they are laid out in or, where it is missing, in the first
    // of its stand-ins that the system has: never in whatever face happens to be the default.
    void windowsUseTheLayoutFace() {
        TConnect_Options settings;
        const QString face = settings.font().family();
        QStringList wanted = {face};
        wanted += QFont::substitutes(face);
        const QStringList installed = QFontDatabase::families();
        const auto first = std::find_if(wanted.begin(), wanted.end(), [&](const QString& f) {
            return installed.contains(f, Qt::CaseInsensitive);
        });
        QVERIFY2(first != wanted.end(),
                 qPrintable(wanted.join(QStringLiteral(", ")) + QStringLiteral(" all missing")));
        const QString drawn = QFontInfo(settings.font()).family();
        QVERIFY2(drawn.compare(*first, Qt::CaseInsensitive) == 0,
                 qPrintable(drawn + QStringLiteral(" instead of ") + *first));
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

    // Every letter of the windows' texts, and every letter a game's name or its owner's may
    // have, is drawn in the fonts of the windows: a face without a glyph draws nothing in its
    // place, and "IP:" reads "P:".
    void everyLetterIsDrawn() {
        TForm1 main(new RecordingTray);
        QVERIFY(startFinished(main));
        TConnect_Options settings;
        TForm3 mine;
        TProfile profile;
        QString letters;
        for (char16_t c = u'!'; c <= u'~'; ++c)
            letters += QChar(c);
        for (char16_t c = u'А'; c <= u'я'; ++c)
            letters += QChar(c);
        letters += QStringLiteral("Ёё№");
        QHash<QString, QFont> fonts;
        for (QWidget* window : std::initializer_list<QWidget*>{&main, &settings, &mine, &profile}) {
            window->ensurePolished();
            for (QWidget* control : window->findChildren<QWidget*>()) {
                letters += shownText(control);
                fonts.insert(control->font().key(), control->font());
            }
        }
        for (const QFont& font : fonts)
            for (const QChar character : letters)
                if (!character.isSpace())
                    QVERIFY2(
                        leavesInk(font, character),
                        qPrintable(
                            QStringLiteral("\"%1\" in %2").arg(character).arg(font.toString())));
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
