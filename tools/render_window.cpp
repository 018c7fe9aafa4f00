// Renders the window's tabs and dialogs, in each language, to PNG files:
//   render_window OUTPUT_FOLDER [--light|--dark] [SUFFIX]   (under xvfb-run; see scripts/screenshots.sh)
// --dark starts from a dark palette, as a dark desktop theme would give; the
// skin must look the same either way.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTimer>
#include <functional>

#include "app/Dialogs.h"
#include "app/PeopleBox.h"
#include "app/OpenDialog.h"
#include "app/ProgressFeedback.h"
#include "app/UnitZanfo.h"
#include "lang/LanguageChoice.h"
#include "app/Texts.h"

namespace {

// Keeps the choice in memory: rendering must not touch the user's settings.
class MemoryStore final : public zanfo::LanguageStore {
public:
    void Write(const std::string&, const std::string&, const std::string& value) override { value_ = value; }
    std::string Read(const std::string&, const std::string&) override { return value_; }

private:
    std::string value_;
};

QPalette DarkPalette()
{
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2b), base(0x1e, 0x1e, 0x1e), text(0xee, 0xee, 0xee);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    p.setColor(QPalette::HighlightedText, Qt::black);
    return p;
}

// Opens a modal dialog with `open` and saves a picture of it once it shows.
bool Snap(const QString& file, const std::function<void()>& open)
{
    bool saved = false;
    QTimer::singleShot(400, [&] {
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            saved = dialog->grab().save(file);
            dialog->close();
        }
    });
    open();
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    // The pictures show one user's files: the proposed output lies in her home too.
    qputenv("HOME", "/home/ana");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zanfo"));
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    const bool dark = argc > 2 && QByteArray(argv[2]) == "--dark";
    const QString suffix = QString::fromLocal8Bit(argc > 3 ? argv[3] : "") + QStringLiteral(".png");
    if (dark) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(DarkPalette());
    }
    const QString mode = dark ? QStringLiteral("-dark") : QString();

    MemoryStore store;
    zanfo::TFP window({QStringLiteral("zanfo")}, store);
    window.InFileBox->setText(QStringLiteral("/home/ana/Documents/report.pdf"));
    window.OutFileBox->setText(QString::fromStdString(zanfo::form::ProposeProtectedName(
        window.Form.Where().defaultOutputFolder, window.InFileBox->text().toStdString())));
    window.show();
    const struct {
        const char* name;
        QPushButton* select;
    } languages[] = {{"english", window.B_English}, {"spanish", window.B_Espanol}, {"portuguese", window.B_Portugues}};
    const char* tabs[] = {"file", "languages", "about"};
    bool ok = true;
    for (const auto& language : languages) {
        language.select->click();
        const auto name = [&](const char* what) {
            return out.filePath(QStringLiteral("%1-%2%3").arg(language.name, what, mode) + suffix);
        };
        for (int tab = 0; tab < 3; ++tab) {
            window.PageControl1->setCurrentIndex(tab);
            QApplication::processEvents();
            ok &= window.grab().save(name(tabs[tab]));
        }
        window.PageControl1->setCurrentIndex(0);
        using namespace zanfo;
        ok &= Snap(name("password"), [&] {
            QTimer::singleShot(200, [] {
                if (QWidget* box = QApplication::activeModalWidget())
                    if (auto* edit = box->findChild<QLineEdit*>("PasswordEdit")) edit->setText(QStringLiteral("Summer2024!"));
            });
            std::optional<jobs::Format> format = jobs::Format::Age;
            bool forPeople = false;
            PasswordBox::Ask(&window, Message(MsgCodifyPrompt), /*rateStrength=*/true, &format, false, false, nullptr,
                             &forPeople);
        });
        ok &= Snap(name("people"), [&] {
            // Ana's list: two colleagues by name, one left out, and a line being mistyped.
            MemoryStore people;
            people.Write({}, {}, "Bruno age1ql3z7hjy54pw3hyww5ayyfg7zqgvc7w3j2elw8zmrj2kg5sfn9aqmcac8p\n"
                                 "# Carla age1zvkyg2lqzraa2lnjvqej32nkuu0ues2s82hzrye869xeexvn73equnujwj\n"
                                 "age1lggyhqrw2nlhcxprm67z43rta597azn8gknawjehu9d9dl0jq3yqqvfafg\n"
                                 "Dora age1lggyhqrw2nlhcxprm67z43rta597azn8gknawjehu9d9dl0jq3yqqvfafh\n");
            PeopleBox::Ask(&window, people, nullptr);
        });
        ok &= Snap(name("information"), [&] { ShowInformationBox(&window, Message(MsgSameFiles)); });
        ok &= Snap(name("success"), [&] {
            ShowPlainMessageBox(&window, Message(MsgFileCodified),
                                Note(NoteSavedAs).arg(window.OutFileBox->text()) + QLatin1Char('\n') +
                                    Note(NoteInTrash));
        });
        ok &= Snap(name("question"),
                   [&] { AskYesNo(&window, Note(AskReplaceForGood).arg(window.OutFileBox->text())); });
        ok &= Snap(name("picker"), [&] { RunFileDialog(&window, window.OpenDialog1); });
        ok &= Snap(name("progress"), [&] {
            ProgressFeedback progress(&window, 0);
            progress.Start(QString::fromStdString(zanfo::NoteTexts[zanfo::NoteCodifying]).replace(
                               QStringLiteral("%1"), QStringLiteral("report.pdf")),
                           100);
            progress.Update(42);
            QEventLoop loop;
            QTimer::singleShot(600, &loop, &QEventLoop::quit);
            loop.exec();
        });
    }
    return ok ? 0 : 1;
}
