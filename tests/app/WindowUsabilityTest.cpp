// The window for every user: the chosen language in Qt's own texts too, the
// keyboard, a screen reader's view, any theme, any font.
#include <gtest/gtest.h>

#include <map>

#include <QAccessible>
#include <QApplication>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QTreeView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <set>
#include <QUrl>
#include <cmath>

#include "ModalAnswers.h"
#include "app/Dialogs.h"
#include "app/UnitZanfo.h"
#include "form/Form.h"
#include "app/UrlLabel.h"
#include "lang/LanguageChoice.h"
#include "support/MemoryStore.h"
#include "support/TempDir.h"

using namespace zanfo;

namespace {

// Fixture each test builds afresh: a temporary directory, an in-memory store and the form built on
// that store. Members are constructed in declaration order, so home and store exist before fp is
// handed the store; the constructor body runs only after all three are built.
struct Window {
    Window()
    {
        ::setenv("HOME", home.Path().c_str(), 1);
        // The format chosen before: the first Codify's question is tested on its own.
        form::StoreFormat(store, jobs::Format::Classic);
        // Every test starts from the same window size, so label positions, column widths and
        // grabbed pixels do not depend on the platform's default size.
        fp.resize(687, 173);
    }
    // Its path becomes HOME in the constructor body.
    TempDir home;
    // Choices the form saves land here; the language test reads the stored language back from it.
    MemoryStore store;
    // Built last of the three, from a list holding one name and from the store declared just above
    // it.
    TFP fp{{"zanfo"}, store};
};

// The buttons of whatever modal dialog opens, read and closed.
ModalAnswers::Answer ReadButtons(QStringList& texts, QString& caption)
{
    // The returned answer captures texts and caption by reference, so both must outlive the
    // ModalAnswers that holds it. Each dialog overwrites caption but appends to texts, which is
    // why callers clear texts between dialogs.
    return [&texts, &caption](QWidget* dialog) {
        caption = dialog->windowTitle();
        // Ampersands are stripped because they only mark mnemonics: "&Cancel" is compared as
        // "Cancel". Labels are collected too, so texts mixes button captions with the dialog's
        // other words.
        for (auto* b : dialog->findChildren<QPushButton*>()) texts << b->text().remove(QLatin1Char('&'));
        for (auto* l : dialog->findChildren<QLabel*>()) texts << l->text().remove(QLatin1Char('&'));
        // Closing the dialog ends its modal loop, so the call that opened it can return.
        dialog->close();
    };
}

// Relative luminance in the WCAG sense: each channel is scaled to 0..1, linearised, then weighted,
// with green counting most. White gives 0.2126 + 0.7152 + 0.0722 = 1.0 and black gives 0.
double Luminance(QRgb c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        // Small values take the linear branch. For v = 5, s is about 0.0196, and 0.0196 / 12.92 is
        // about 0.0015.
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The WCAG contrast between a widget's text and its background, read from the
// pixels: the background is the commonest colour, the text the one that differs
// most from it.
double Contrast(const QImage& image)
{
    // OR-ing in full alpha counts a colour the same whatever alpha the grab gave it.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xff000000];
    // The background is the commonest colour. The comparison is strict, so on a tie the colour the
    // hash visits first wins.
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > most) most = it.value(), background = it.key();
    const double lb = Luminance(background);
    // Starts at 1, the ratio of any colour with itself, so a single-coloured area or an empty
    // image gives 1. White text on black gives (1 + 0.05) / (0 + 0.05) = 21.
    double best = 1;
    // Every colour is compared with the background, the background itself included, and only the
    // largest ratio is kept. Paler anti-aliased edge pixels therefore cannot lower the result
    // below the ratio of the solid text colour.
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        const double lt = Luminance(it.key());
        best = std::max(best, (std::max(lb, lt) + 0.05) / (std::min(lb, lt) + 0.05));
    }
    return best;
}

// A fixed dark theme: dark grey window and buttons, a darker base for edits, near-white text.
// Roles left unset keep the default palette's colours.
QPalette DarkPalette()
{
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2b), text(0xee, 0xee, 0xee);
    for (auto role : {QPalette::Window, QPalette::Button, QPalette::Base, QPalette::AlternateBase})
        p.setColor(role, role == QPalette::Base ? QColor(0x1e, 0x1e, 0x1e) : window);
    for (auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) p.setColor(role, text);
    return p;
}

}  // namespace

// Switching the language while the window is open must change the texts Qt itself supplies:
// standard button captions and message box titles.
TEST(WindowUsability, QtsOwnTextsFollowTheLanguageLive)
{
    Window w;
    struct Case {
        // A pointer to member, so each case names a button of whichever form it is applied to.
        QPushButton* TFP::*button;
        const char* ok;
        const char* cancel;
        const char* information;
    };
    // Portuguese keeps "OK" on the button, as English does.
    const Case cases[] = {{&TFP::B_Espanol, "Aceptar", "Cancelar", "Información"},
                          {&TFP::B_Portugues, "OK", "Cancelar", "Informação"},
                          {&TFP::B_English, "OK", "Cancel", "Information"}};
    // Each case clicks its language first, so the two dialogs below open in that language.
    for (const Case& c : cases) {
        (w.fp.*c.button)->click();
        QStringList texts;
        QString caption;
        {
            // The braces limit this ModalAnswers to the one dialog opened inside them.
            ModalAnswers answers{ReadButtons(texts, caption)};
            PasswordBox::Ask(&w.fp, "prompt");
        }
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.cancel))) << texts.join('|').toStdString();
        // Cleared so the information box's words are not mixed with the password box's.
        texts.clear();
        {
            ModalAnswers answers{ReadButtons(texts, caption)};
            ShowInformationBox(&w.fp, "text");
        }
        EXPECT_EQ(caption, QString::fromUtf8(c.information));
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.ok))) << texts.join('|').toStdString();
    }
    // The file dialog's own labels, in Spanish.
    w.fp.B_Espanol->click();
    QStringList texts;
    QString caption;
    {
        ModalAnswers answers{ReadButtons(texts, caption)};
        // Opens the form's own open-dialog settings; the answer only reads the dialog and closes
        // it.
        RunFileDialog(&w.fp, w.fp.OpenDialog1);
    }
    // Caption and labels are checked in Spanish, the language clicked just before.
    EXPECT_EQ(caption, "Seleccionar Archivo");
    EXPECT_TRUE(texts.contains("Ver en:")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("Cancelar"));
}

// The file dialog in Spanish and Portuguese: the kinds of files, the dates
// and the places in the language chosen, none of them cut short.
TEST(WindowUsability, TheFileDialogSpeaksTheLanguageChosenWhole)
{
    Window w;
    TempDir dir;
    // One folder and one file, so the dialog's list should settle at exactly two rows.
    std::filesystem::create_directory(dir / "cartas");
    WriteFile(dir / "notas.txt", "x");
    // A fixed modification time, so the expected date text can be formatted with QLocale for each
    // language.
    const QDateTime when(QDate(2026, 3, 5), QTime(9, 30));
    {
        // The scope closes the file before the dialog lists the directory.
        QFile file(QString::fromStdString(dir / "notas.txt"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    // A copy, so pointing InitialDir at the temporary directory leaves the form's own settings as
    // they were.
    OpenDialog settings = w.fp.OpenDialog1;
    settings.InitialDir = dir.Path();
    struct Case {
        QPushButton* language;
        const char* locale;
        const char* folder;
    };
    // The locale is used only to format the expected date; the folder word is the expected Type
    // column text.
    for (const Case& c : {Case{w.fp.B_Espanol, "es_ES", "Carpeta"}, Case{w.fp.B_Portugues, "pt_BR", "Pasta"}}) {
        c.language->click();
        ModalAnswers answers{[&](QWidget* dialog) {
            // Qt's own picker whatever the desktop offers: a GTK one speaks the session's language.
            EXPECT_TRUE(qobject_cast<QFileDialog*>(dialog)->testOption(QFileDialog::DontUseNativeDialog));
            // "treeView" and "sidebar" are the object names of the detail view and the places list
            // inside Qt's own file dialog.
            auto* details = dialog->findChild<QTreeView*>("treeView");
            ASSERT_NE(details, nullptr);
            QAbstractItemModel* files = details->model();
            const QModelIndex root = details->rootIndex();
            // The file system model fills in the background; this waits up to five seconds for
            // both entries.
            EXPECT_TRUE(QTest::qWaitFor([&] { return files->rowCount(root) == 2; }, 5000));
            // The dialog is shown and events are processed so columns are laid out before their
            // widths are measured.
            dialog->show();
            QApplication::processEvents();
            for (int row = 0; row < files->rowCount(root); ++row) {
                const QString name = files->index(row, 0, root).data().toString();
                // Columns follow QFileSystemModel: 0 name, 1 size, 2 type, 3 date modified.
                const QString type = files->index(row, 2, root).data().toString();
                if (name == "cartas") {
                    EXPECT_EQ(type, c.folder);
                }
                if (name == "notas.txt") {
                    EXPECT_EQ(files->index(row, 3, root).data().toString(),
                              QLocale(c.locale).toString(when, QLocale::ShortFormat));
                }
                // Size, type and date must each fit their column at the view's font; the name
                // column is not measured.
                for (int column = 1; column < 4; ++column) {
                    const QString text = files->index(row, column, root).data().toString();
                    EXPECT_LE(details->fontMetrics().horizontalAdvance(text), details->columnWidth(column))
                        << text.toStdString() << " is cut short";
                }
            }
            auto* places = dialog->findChild<QListView*>("sidebar");
            ASSERT_NE(places, nullptr);
            for (int row = 0; row < places->model()->rowCount(); ++row) {
                const QString place = places->model()->index(row, 0).data().toString();
                // The icon's width is added, since each place is drawn with an icon beside its
                // name.
                EXPECT_LE(places->fontMetrics().horizontalAdvance(place) + places->iconSize().width(),
                          places->viewport()->width())
                    << place.toStdString() << " is cut short";
            }
            dialog->close();
        }};
        RunFileDialog(&w.fp, settings);
        // Expects Left() to be zero once the dialog has run.
        EXPECT_EQ(answers.Left(), 0u);
    }
    // Ends in English, the language a fresh window starts in.
    w.fp.B_English->click();
}

TEST(WindowUsability, TitlesAreNotDoubled)
{
    // Checked before any window exists.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Zanfo");
    // Qt appends a display name only when one was set; none is, so the platform
    // shows each title as it stands. Checked on a real X display by the
    // accessibility test; here the titles themselves.
    Window w;
    // The title as the window sets it, with nothing appended.
    EXPECT_EQ(w.fp.windowTitle(), "Zanfo - tarvi.example");
}

TEST(WindowUsability, KeysForTheFileButtonsAndTheLink)
{
    Window w;
    w.fp.show();
    w.fp.activateWindow();
    // Shortcuts are tried only once the window is active; the test stops here if it never becomes
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.fp));
    std::vector<QString> picked;
    // No real dialog opens. The runner records each title and answers nullopt, a cancelled pick,
    // so Ctrl+N and then Ctrl+O should log the two titles in that order.
    w.fp.SetDialogRunner([&](QWidget*, const OpenDialog& d) {
        picked.push_back(QString::fromStdString(d.Title));
        return std::nullopt;
    });
    QTest::keyClick(&w.fp, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(&w.fp, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(picked, (std::vector<QString>{"Select File", "Open File"}));
    int codify = 0, decodify = 0;
    // Ctrl+E and Ctrl+D must each emit exactly one click of their button.
    QObject::connect(w.fp.B_C, &QPushButton::clicked, [&] { ++codify; });
    QObject::connect(w.fp.B_D, &QPushButton::clicked, [&] { ++decodify; });
    QTest::keyClick(&w.fp, Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(&w.fp, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(codify, 1);
    EXPECT_EQ(decodify, 1);
    // The shortcut is shown in the tooltip and given to assistive technology as the accessible
    // description.
    EXPECT_EQ(w.fp.B_NovoArquivo->toolTip(), "New File (Ctrl+N)");
    EXPECT_EQ(w.fp.B_D->accessibleDescription(), "Ctrl+D");
    w.fp.B_Portugues->click();
    EXPECT_EQ(w.fp.B_C->toolTip(), "Codificar Arquivo (Ctrl+E)");
    // The tooltip is translated with its shortcut, while the caption carries no shortcut text.
    EXPECT_EQ(w.fp.B_C->text(), "Codificar Arquivo") << "the caption stays as it is";

    // The link takes the focus and opens with Enter or Space.
    std::vector<QString> opened;
    // The opener is replaced, so no browser starts; each activation records its target.
    w.fp.UrlLabel1->SetOpener([&](const QString& target) { opened.push_back(target); });
    // Only the Tab bit is tested, because a wider policy such as StrongFocus also contains it.
    EXPECT_EQ(w.fp.UrlLabel1->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    QTest::keyClick(w.fp.UrlLabel1, Qt::Key_Return);
    QTest::keyClick(w.fp.UrlLabel1, Qt::Key_Space);
    // Return and Space each open the link once.
    EXPECT_EQ(opened.size(), 2u);
}

// The four keys work wherever the focus is, the read-only file boxes too
// (a line edit takes Ctrl+E as "end of line" unless told otherwise).
TEST(WindowUsability, EveryKeyWorksFromEveryControl)
{
    Window w;
    w.fp.show();
    w.fp.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.fp));
    // Cancelled picks, so Ctrl+N and Ctrl+O change nothing between controls.
    w.fp.SetDialogRunner([](QWidget*, const OpenDialog&) { return std::nullopt; });
    std::map<QPushButton*, int> clicks;
    const std::pair<QPushButton*, Qt::Key> keys[] = {
        {w.fp.B_NovoArquivo, Qt::Key_N}, {w.fp.B_AbrirArquivo, Qt::Key_O}, {w.fp.B_C, Qt::Key_E}, {w.fp.B_D, Qt::Key_D}};
    // The button is captured by value as b and the map by reference; the map's first access of a
    // button starts its count at 0.
    for (const auto& [button, key] : keys) QObject::connect(button, &QPushButton::clicked, [&, b = button] { ++clicks[b]; });
    const std::vector<QWidget*> controls = {w.fp.InFileBox, w.fp.OutFileBox, w.fp.B_NovoArquivo, w.fp.B_AbrirArquivo,
                                            w.fp.B_C, w.fp.B_D};
    for (QWidget* control : controls) {
        // Counts restart for each control, so a failure names the control that swallowed or
        // doubled a key.
        clicks.clear();
        control->setFocus();
        // The key goes to the focused control itself. A count of 0 means the control kept the key;
        // 2 means it fired twice.
        for (const auto& [button, key] : keys) QTest::keyClick(control, key, Qt::ControlModifier);
        for (const auto& [button, key] : keys)
            EXPECT_EQ(clicks[button], 1) << button->objectName().toStdString() << " from "
                                         << control->objectName().toStdString();
    }
}

TEST(WindowUsability, AScreenReaderHearsALinkAPictureAndTheLanguage)
{
    Window w;
    w.fp.show();
    QAccessibleInterface* frame = QAccessible::queryAccessibleInterface(&w.fp);
    // The top window must report the Window role.
    EXPECT_EQ(frame->role(), QAccessible::Window) << "a frame, not a filler";
    EXPECT_EQ(frame->text(QAccessible::Name), "Zanfo - tarvi.example");
    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(w.fp.UrlLabel1);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->role(), QAccessible::Link);
    // Name is the text read out and Description is the address.
    EXPECT_EQ(link->text(QAccessible::Name), "TARVI.EXAMPLE");
    EXPECT_EQ(link->text(QAccessible::Description), "http://www.tarvi.example");
    QAccessibleInterface* picture = QAccessible::queryAccessibleInterface(w.fp.Image1);
    // The picture must have a name, so a screen reader does not pass over it silently.
    EXPECT_EQ(picture->text(QAccessible::Name), "Zanfo 2026");
}

// The language buttons are one choice of three, to the eye and to assistive
// technology: radio buttons, one checked, whose action switches and stores
// the language as a click does.
TEST(WindowUsability, TheLanguagesAreOneChoiceThatAnActionMakes)
{
    Window w;
    w.fp.show();
    QPushButton* const buttons[] = {w.fp.B_English, w.fp.B_Espanol, w.fp.B_Portugues};
    // Checks each language button's role and that its accessible checked state matches the widget.
    // It returns the names of the checked buttons, so a result of one name means exactly one is
    // checked.
    const auto checked = [&] {
        std::vector<QString> on;
        for (QPushButton* b : buttons) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
            EXPECT_EQ(a->role(), QAccessible::RadioButton) << b->text().toStdString();
            EXPECT_EQ(a->state().checked, b->isChecked());
            if (b->isChecked()) on.push_back(a->text(QAccessible::Name));
        }
        return on;
    };
    EXPECT_EQ(checked(), std::vector<QString>{"English"});
    struct Case {
        QPushButton* button;
        const char* fileTab;
        const char* stored;
    };
    // Spanish comes twice to press the already checked button. The stored values "3", "2" and "1"
    // are what the store must hold after Portuguese, Spanish and English.
    for (const Case& c : {Case{w.fp.B_Portugues, "Arquivo", "3"}, Case{w.fp.B_Espanol, "Archivo", "2"},
                          Case{w.fp.B_Espanol, "Archivo", "2"}, Case{w.fp.B_English, "File", "1"}}) {
        QAccessibleActionInterface* action = QAccessible::queryAccessibleInterface(c.button)->actionInterface();
        ASSERT_NE(action, nullptr);
        // Press is the only action offered.
        EXPECT_EQ(action->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        // The action alone, with no click, must switch the tab text, the stored value and the
        // checked button.
        action->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(w.fp.PageControl1->tabText(0), c.fileTab);
        EXPECT_EQ(w.store.Read(LanguageKeyPath, LanguageValueName), c.stored);
        EXPECT_EQ(checked(), std::vector<QString>{c.button->text()}) << "pressing the checked one keeps it checked";
    }
}

// The languages are one Tab stop, as a group of radio buttons is: Tab lands
// on the language chosen, not on the one above it, and goes on past the three
// from it; Shift+Tab the same way back.
TEST(WindowUsability, TabLandsOnTheLanguageChosen)
{
    // A fresh window for each chosen language: 0 English, 1 Spanish, 2 Portuguese.
    for (const int chosen : {0, 1, 2}) {
        Window w;
        QPushButton* const buttons[] = {w.fp.B_English, w.fp.B_Espanol, w.fp.B_Portugues};
        buttons[chosen]->click();
        w.fp.show();
        w.fp.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w.fp));
        // Index 1 is the Languages tab; focus starts on the tab bar, so the first Tab moves into
        // that page.
        w.fp.PageControl1->setCurrentIndex(1);
        QWidget* bar = w.fp.PageControl1->tabBar();
        // Keys go to whatever holds the focus now, and pending events are processed so the focus
        // change has happened before it is checked.
        const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            QApplication::processEvents();
        };
        // Names the focused widget for failure messages, or "none" when nothing has focus.
        const auto at = [] {
            return QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none";
        };
        bar->setFocus(Qt::OtherFocusReason);
        press(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), buttons[chosen]) << chosen << ": " << at();
        press(Qt::Key_Tab);
        // A second Tab must leave all three buttons, so the group is a single stop.
        for (QPushButton* b : buttons) EXPECT_NE(QApplication::focusWidget(), b) << chosen << ": " << at();
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), buttons[chosen]) << chosen << ": " << at();
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        for (QPushButton* b : buttons) EXPECT_NE(QApplication::focusWidget(), b) << chosen << ": " << at();
    }
}

// Enter presses the focused button, as Space does; after a pick the button
// the form names holds the focus, in the active window, with its mark.
TEST(WindowUsability, EnterPressesTheFocusedButtonAndAPickLeavesAVisibleFocus)
{
    Window w;
    w.fp.show();
    w.fp.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.fp));
    TempDir dir;
    std::vector<std::string> titles;
    w.fp.SetDialogRunner([&](QWidget*, const OpenDialog& d) -> std::optional<QString> {
        titles.push_back(d.Title);
        // Each pick succeeds with a path in the temporary directory.
        return QString::fromStdString(dir / "report.xxx");
    });
    struct Case {
        QPushButton* pressed;
        QPushButton* focused;  // after the pick
    };
    // After New File the focus should move to Codify; after Open File, to Decodify.
    for (const Case& c : {Case{w.fp.B_NovoArquivo, w.fp.B_C}, Case{w.fp.B_AbrirArquivo, w.fp.B_D}}) {
        c.pressed->setFocus();
        // Return on the focused button presses it, which runs the pick.
        QTest::keyClick(c.pressed, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), c.focused);
        EXPECT_TRUE(c.focused->hasFocus()) << "the window is active: the focus is real, not only noted";
        // The attribute tells the style to draw the focus mark.
        EXPECT_TRUE(w.fp.testAttribute(Qt::WA_KeyboardFocusChange)) << "the style draws the focus mark";
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"Select File", "Open File"}));
    // Ctrl+N from the Languages tab: the pick lands on the File tab, where
    // the focused button is, not on a button no one sees.
    w.fp.PageControl1->setCurrentIndex(1);
    w.fp.B_English->setFocus();
    QTest::keyClick(w.fp.B_English, Qt::Key_N, Qt::ControlModifier);
    QApplication::processEvents();
    // The pick switched back to the File tab, index 0.
    EXPECT_EQ(w.fp.PageControl1->currentIndex(), 0);
    EXPECT_TRUE(w.fp.B_C->isVisible() && w.fp.B_C->hasFocus());
    int codify = 0;
    QObject::connect(w.fp.B_C, &QPushButton::clicked, [&] { ++codify; });
    // Enabled here so that the Ctrl+Return check below fails only on the modifier, not because the
    // button is disabled.
    w.fp.B_C->setEnabled(true);
    // The keypad's Enter is sent to the English button, which is then expected to be checked.
    QTest::keyClick(w.fp.B_English, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(w.fp.B_English->isChecked()) << "the keypad's Enter too";
    // Return with Ctrl must not press Codify.
    QTest::keyClick(w.fp.B_C, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(codify, 0) << "Ctrl+Enter is not Enter";
}

TEST(WindowUsability, ABlankPickIsNoFile)
{
    Window w;
    // A path ending in a space, a directory path ending in a slash, and spaces alone: none may
    // fill either file box.
    for (const QString& pick : {QString("/home/ana/ "), QString("/home/ana/"), QString("  ")}) {
        // The runner is replaced on each pass, so both clicks below get the current pick.
        w.fp.SetDialogRunner([&](QWidget*, const OpenDialog&) { return pick; });
        w.fp.B_NovoArquivo->click();
        w.fp.B_AbrirArquivo->click();
        EXPECT_TRUE(w.fp.InFileBox->text().isEmpty()) << pick.toStdString();
        EXPECT_TRUE(w.fp.OutFileBox->text().isEmpty());
    }
}

TEST(WindowUsability, DropsAreWelcomedAndSeveralFilesAreExplained)
{
    Window w;
    TempDir dir;
    WriteFile(dir / "a", "a");
    WriteFile(dir / "b", "b");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir / "a")), QUrl::fromLocalFile(QString::fromStdString(dir / "b"))});
    // Two local files are dragged in: the enter must be accepted and the window must set its
    // dropWelcome property.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w.fp, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_TRUE(w.fp.property("dropWelcome").toBool()) << "a sign that the drop is welcome";
    QStringList texts;
    QString caption;
    {
        ModalAnswers answers{ReadButtons(texts, caption)};
        // Sent inside the scope, so the message box the drop opens is read and closed.
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w.fp, &drop);
    }
    // The welcome sign is cleared once the drop is over.
    EXPECT_FALSE(w.fp.property("dropWelcome").toBool());
    EXPECT_TRUE(texts.contains("Drop one file at a time.")) << texts.join('|').toStdString();
    // Neither file is taken.
    EXPECT_TRUE(w.fp.InFileBox->text().isEmpty());
}

TEST(WindowUsability, LabelsEndBeforeTheirBoxesInAnyFont)
{
    // A fresh window for each family at 9 points. If a family is not installed, Qt substitutes
    // another.
    for (const char* family : {"Liberation Sans", "DejaVu Sans", "DejaVu Serif"}) {
        Window w;
        QFont wide(QString::fromLatin1(family));
        wide.setPointSize(9);
        w.fp.setFont(wide);
        for (QPushButton* language : {w.fp.B_English, w.fp.B_Espanol, w.fp.B_Portugues}) {
            language->click();
            // geometry().right() is x + width - 1, so the label's last pixel must lie strictly
            // left of its box.
            for (const auto& [label, box] : {std::pair{w.fp.Label1, w.fp.InFileBox}, {w.fp.Label2, w.fp.OutFileBox}})
                EXPECT_LT(label->geometry().right(), box->x()) << family << " " << label->text().toStdString();
        }
    }
}

// Every caption the window shows keeps a contrast of 4.5:1 or more with its
// background, whatever palette the desktop theme gives.
TEST(WindowUsability, CaptionsKeepTheirContrastUnderAnyPalette)
{
    // The application palette is saved so it can be restored after the dark pass.
    const QPalette original = QApplication::palette();
    for (const bool dark : {false, true}) {
        // The palette is set before the window is built, so the window starts under it.
        QApplication::setPalette(dark ? DarkPalette() : original);
        Window w;
        // Filled, because an empty line edit grabs as one colour and would score 1.
        w.fp.InFileBox->setText("/home/ana/report.pdf");
        w.fp.OutFileBox->setText("/home/ana/report.pdf.xxx");
        w.fp.show();
        for (QPushButton* language : {w.fp.B_English, w.fp.B_Espanol}) {
            language->click();
            for (int tab = 0; tab < 3; ++tab) {
                w.fp.PageControl1->setCurrentIndex(tab);
                QApplication::processEvents();
                // The whole window is grabbed once per tab; each widget's area is cut out at its
                // top-left mapped into window coordinates.
                const QImage shot = w.fp.grab().toImage();
                for (QWidget* widget : w.fp.PageControl1->widget(tab)->findChildren<QWidget*>()) {
                    // Only labels, line edits and push buttons on the current page are measured.
                    if (!qobject_cast<QLabel*>(widget) && !qobject_cast<QLineEdit*>(widget) &&
                        !qobject_cast<QPushButton*>(widget))
                        continue;
                    const QRect area(widget->mapTo(&w.fp, QPoint(0, 0)), widget->size());
                    EXPECT_GE(Contrast(shot.copy(area)), 4.5)
                        << (dark ? "dark " : "light ") << widget->objectName().toStdString();
                }
            }
        }
        // The dialogs keep the skin's light look too.
        QImage dialogShot;
        {
            ModalAnswers answers{[&](QWidget* d) {
                dialogShot = d->grab().toImage();
                d->close();
            }};
            PasswordBox::Ask(&w.fp, "Type the Password");
        }
        // qGray of a pixel near the corner must stay above 200 of 255, under the dark palette too.
        EXPECT_GT(qGray(dialogShot.pixel(2, 2)), 200) << (dark ? "dark" : "light") << ": the password box is light";
        EXPECT_GE(Contrast(dialogShot), 4.5);
    }
    QApplication::setPalette(original);
}

// OK that cannot be pressed (no format chosen yet) looks it under the skin:
// its words grey, where they are dark once it can be pressed.
TEST(WindowUsability, ADisabledOkLooksDisabled)
{
    Window w;
    w.fp.show();
    // Returns the lowest grey value in the image, 255 for white; an empty image also gives 255.
    const auto darkest = [](const QImage& image) {
        int least = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) least = std::min(least, qGray(image.pixel(x, y)));
        return least;
    };
    int waiting = 0, ready = 0;
    ModalAnswers answers{[&](QWidget* d) {
        // The dialog is asked with an empty format, so OK starts disabled.
        auto* ok = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        EXPECT_FALSE(ok->isEnabled());
        waiting = darkest(ok->grab().toImage());
        // Choosing the classic format is expected to enable OK, and the button is grabbed again.
        d->findChild<QRadioButton*>("ClassicFormat")->click();
        EXPECT_TRUE(ok->isEnabled());
        ready = darkest(ok->grab().toImage());
        d->close();
    }};
    std::optional<jobs::Format> none;
    // Passing an empty optional makes the dialog ask for the format as well.
    PasswordBox::Ask(&w.fp, "Type the Password", true, &none);
    // Disabled words may be no darker than grey 110; enabled ones must reach below 80.
    EXPECT_GE(waiting, 110) << "the words of an OK that cannot be pressed are grey";
    EXPECT_LT(ready, 80) << "and dark once it can";
}

// The password box of Codify rates the password as it is typed, keystroke by
// keystroke, in the window's language: the bar, the verdict and the time to
// guess written under them; a character the password cannot hold is refused
// with a line that says so. Decodify's box never rates.
TEST(WindowUsability, CodifysPasswordBoxShowsTheStrengthAsItIsTyped)
{
    Window w;
    struct Case {
        QPushButton* TFP::*language;
        const char* empty;
        const char* afterQ;
        const char* strong;
        const char* instantTime;
        const char* timePrefix;
        const char* refused;
    };
    const Case cases[] = {
        {&TFP::B_English, "Empty: anyone can open the file", "Very weak", "Very strong",
         "One graphics card would guess it in less than a second.", "One graphics card would guess it in ",
         "\u201C\u0436\u201D cannot be part of a Zanfo password: only Latin letters, digits and signs."},
        {&TFP::B_Espanol, "Vacía: cualquiera puede abrir el archivo", "Muy débil", "Muy fuerte",
         "Una tarjeta gráfica la adivinaría en menos de un segundo.", "Una tarjeta gráfica la adivinaría en ",
         "\u00AB\u0436\u00BB no puede formar parte de una contraseña de Zanfo: solo letras latinas, cifras y signos."},
        {&TFP::B_Portugues, "Vazia: qualquer um pode abrir o arquivo", "Muito fraca", "Muito forte",
         "Uma placa de vídeo a adivinharia em menos de um segundo.", "Uma placa de vídeo a adivinharia em ",
         "\u201C\u0436\u201D não pode fazer parte de uma senha do Zanfo: só letras latinas, algarismos e sinais."},
    };
    // Sixteen characters, so a rating is recorded for the empty box and after each key: 17 in all.
    const QString random = QStringLiteral("q7$Lr9!vT2#mZx4&");
    for (const Case& c : cases) {
        (w.fp.*c.language)->click();
        std::vector<QString> verdicts, times;
        std::vector<int> bar;
        QString refusedLine, afterRefusal;
        ModalAnswers answers{[&](QWidget* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>("PasswordEdit");
            auto* verdict = dialog->findChild<QLabel*>("StrengthVerdict");
            auto* time = dialog->findChild<QLabel*>("TimeToGuess");
            auto* strength = dialog->findChild<QProgressBar*>("StrengthBar");
            auto* refused = dialog->findChild<QLabel*>("RefusedCharacter");
            ASSERT_TRUE(edit && verdict && time && strength && refused);
            // Waits for the rating before reading it. It also checks that the bar and the edit
            // pass the time and the verdict to a screen reader.
            const auto record = [&] {
                WaitForStrength(dialog);
                verdicts.push_back(verdict->text());
                times.push_back(time->text());
                bar.push_back(strength->value());
                EXPECT_EQ(strength->accessibleDescription(), time->text());
                EXPECT_EQ(edit->accessibleDescription(), verdict->text()) << "a screen reader hears the verdict";
            };
            record();
            for (const QChar key : random) {
                TypeText(edit, QString(key));
                record();
            }
            EXPECT_TRUE(refused->isHidden());
            // A character outside the allowed set must show the refused line and leave the text
            // unchanged.
            TypeText(edit, QStringLiteral("\u0436"));
            refusedLine = refused->isVisible() ? refused->text() : QString();
            EXPECT_EQ(edit->text(), random) << "the character was not taken";
            // Typing an accepted character must hide the refused line again.
            TypeText(edit, QStringLiteral("x"));
            afterRefusal = refused->isVisible() ? refused->text() : QString();
            // Escape cancels the box, so Ask returns.
            QTest::keyClick(edit, Qt::Key_Escape);
        }};
        PasswordBox::Ask(&w.fp, "prompt", /*rateStrength=*/true);
        // Sized first, so the indexed checks below stay in range.
        ASSERT_EQ(verdicts.size(), std::size_t(random.size() + 1));
        EXPECT_EQ(verdicts.front(), QString::fromUtf8(c.empty));
        EXPECT_EQ(verdicts[1], QString::fromUtf8(c.afterQ));
        EXPECT_EQ(verdicts.back(), QString::fromUtf8(c.strong));
        EXPECT_EQ(times.front(), QString()) << "no time for no password";
        EXPECT_EQ(times[1], QString::fromUtf8(c.instantTime));
        // Key by key the random line grows stronger, through the levels between.
        EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end())) << "the bar never falls as random characters are added";
        EXPECT_EQ(bar.front(), 0);
        EXPECT_EQ(bar.back(), 5);
        EXPECT_GE(std::set<int>(bar.begin(), bar.end()).size(), 4u) << "it passes the levels between";
        // Every rating after the first names the time with the same lead-in.
        for (std::size_t k = 1; k < times.size(); ++k)
            EXPECT_TRUE(times[k].startsWith(QString::fromUtf8(c.timePrefix))) << times[k].toStdString();
        EXPECT_EQ(refusedLine, QString::fromUtf8(c.refused));
        EXPECT_EQ(afterRefusal, QString()) << "the line goes once typing goes on";
    }
    // Decodify's box: the line, the buttons, and nothing else.
    bool none = false;
    // The box opened without rating must have neither the bar nor the verdict.
    ModalAnswers answers{[&](QWidget* dialog) {
        none = !dialog->findChild<QProgressBar*>("StrengthBar") && !dialog->findChild<QLabel*>("StrengthVerdict");
        dialog->close();
    }};
    PasswordBox::Ask(&w.fp, "prompt");
    EXPECT_TRUE(none);
}

// The box wipes the typed text it shares with its line edit; text that never
// was typed (set from a literal, which lives in read-only memory) is left be.
TEST(WindowUsability, ThePasswordBoxSurvivesTextItCannotWipe)
{
    Window w;
    // The text comes from setText, not from typing, and Return accepts the box.
    ModalAnswers answers{[](QWidget* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>("PasswordEdit");
        edit->setText(QStringLiteral("literal"));
        QTest::keyClick(edit, Qt::Key_Return);
    }};
    // Ask must still return the text in full.
    EXPECT_EQ(PasswordBox::Ask(&w.fp, "prompt", true), std::optional<QString>("literal"));
}
