#include "UnitZanfo.h"

#include <QAccessible>

#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include "Accessible.h"
#include "ChoiceFocus.h"
#include "Dialogs.h"
#include "ErrorHandler.h"
#include "Maker.h"
#include "UrlLabel.h"
#include "WindowHost.h"
#include "lang/LanguageChoice.h"
#include "Texts.h"

namespace zanfo {
namespace {

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect geometry,
                        const QString& picture = {}, int pictureSize = 0)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    if (!picture.isEmpty()) {
        button->setIcon(QIcon(picture));
        button->setIconSize(QSize(pictureSize, pictureSize));
    }
    return button;
}

// A label sized to its caption, at its place, ending before `end` (the left
// edge of its box): where the font at hand is wider than the design's, the
// label's text gets a smaller size rather than running into the box.
void PlaceLabel(QLabel* label, int left, int top, int end)
{
    label->setFont(label->parentWidget()->font());  // the window's font, as inherited
    label->adjustSize();
    for (QFont font = label->font(); left + label->width() >= end - 2 && font.pointSizeF() > 5;) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        label->setFont(font);
        label->adjustSize();
    }
    label->move(left, top);
    label->resize(label->width(), std::max(label->height(), 13));
}

// The shortcut of each file button, shown in its tooltip and told to screen readers.
struct ButtonKey {
    QPushButton* TFP::*button;
    const char* key;
};
constexpr ButtonKey kButtonKeys[] = {
    {&TFP::B_NovoArquivo, "Ctrl+N"}, {&TFP::B_AbrirArquivo, "Ctrl+O"}, {&TFP::B_C, "Ctrl+E"}, {&TFP::B_D, "Ctrl+D"}};

void SetButtonCaption(QPushButton* button, const QString& caption)
{
    button->setText(caption);
    const QString key = button->property("shortcutText").toString();
    if (key.isEmpty()) return;
    button->setToolTip(caption + QStringLiteral(" (") + key + QLatin1Char(')'));
    button->setAccessibleDescription(key);
}

// The design's fonts are Windows fonts; elsewhere the nearest in width stand in,
// so the captions fit where the layout puts them.
void SubstituteFonts()
{
    static const bool done = [] {
        QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                    QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
        QFont::insertSubstitutions(QStringLiteral("Arial Black"),
                                   {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                    QStringLiteral("DejaVu Sans")});
        return true;
    }();
    (void)done;
}

}  // namespace

TFP::TFP(const QStringList& arguments, LanguageStore& store, QWidget* parent)
    : QWidget(parent), Form(*this, form::SystemPlaces()), arguments_(arguments), store_(store)
{
    CreateControls();
    host_ = std::make_unique<WindowHost>(this, InFileBox, OutFileBox, DCP_blowfish1, store_);
    host_->SetDialogRunner([this](const OpenDialog& dialog) { return RunDialog(dialog); });
    FormCreate();
}

TFP::~TFP() = default;

void TFP::CreateControls()
{
    SubstituteFonts();
    setObjectName(QStringLiteral("FP"));
    MakeMainFrame(this);
    setWindowTitle(QStringLiteral("Zanfo - ") + QString::fromStdString(MakerDomain));
    // A fixed window with the system menu and the close button only.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(687, 173);
    setAcceptDrops(true);
    // The design's font; where it is missing, Qt falls back to the system's sans.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 0, 687, 173);
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet3 = new QWidget;
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    PageControl1->addTab(TabSheet1, QStringLiteral("File"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Languages"));
    PageControl1->addTab(TabSheet3, QStringLiteral("About"));

    // File tab.
    B_NovoArquivo = MakeButton(TabSheet1, "B_NovoArquivo", QStringLiteral("New File"), {5, 15, 150, 25},
                               QStringLiteral(":/pictures/new_file.png"), 16);
    B_AbrirArquivo = MakeButton(TabSheet1, "B_AbrirArquivo", QStringLiteral("Open File"), {177, 15, 150, 25},
                                QStringLiteral(":/pictures/open_folder.png"), 16);
    B_C = MakeButton(TabSheet1, "B_C", QStringLiteral("Codify File"), {349, 15, 150, 25},
                     QStringLiteral(":/pictures/tick.png"), 20);
    B_D = MakeButton(TabSheet1, "B_D", QStringLiteral("Decodify File"), {521, 15, 150, 25},
                     QStringLiteral(":/pictures/tick.png"), 20);
    InFileBox = new QLineEdit(TabSheet1);
    InFileBox->setObjectName(QStringLiteral("InFileBox"));
    InFileBox->setGeometry(65, 60, 605, 21);
    InFileBox->setReadOnly(true);
    OutFileBox = new QLineEdit(TabSheet1);
    OutFileBox->setObjectName(QStringLiteral("OutFileBox"));
    OutFileBox->setGeometry(65, 90, 605, 21);
    OutFileBox->setReadOnly(true);
    Label1 = new QLabel(QStringLiteral("Input File"), TabSheet1);
    Label1->setObjectName(QStringLiteral("Label1"));
    PlaceLabel(Label1, 5, 65, InFileBox->x());
    Label2 = new QLabel(QStringLiteral("Output File"), TabSheet1);
    Label2->setObjectName(QStringLiteral("Label2"));
    PlaceLabel(Label2, 5, 95, OutFileBox->x());
    // The labels name their boxes, for the keyboard and for screen readers.
    Label1->setBuddy(InFileBox);
    Label2->setBuddy(OutFileBox);
    InFileBox->setAccessibleName(Label1->text());
    OutFileBox->setAccessibleName(Label2->text());
    setTabOrder(InFileBox, OutFileBox);
    setTabOrder(OutFileBox, B_NovoArquivo);
    setTabOrder(B_NovoArquivo, B_AbrirArquivo);
    setTabOrder(B_AbrirArquivo, B_C);
    setTabOrder(B_C, B_D);
    // Keys for the four file buttons; the captions stay as they are.
    for (const ButtonKey& k : kButtonKeys) {
        QPushButton* button = this->*k.button;
        button->setProperty("shortcutText", QString::fromLatin1(k.key));
        SetButtonCaption(button, button->text());
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(k.key)), this);
        connect(shortcut, &QShortcut::activated, button, &QPushButton::click);
    }

    // Languages tab: the buttons keep their own names in every language.
    B_English = MakeButton(TabSheet2, "B_English", QStringLiteral("English"), {5, 15, 670, 25});
    B_Espanol = MakeButton(TabSheet2, "B_Espanol", QString::fromUtf8("Español"), {5, 60, 670, 25});
    B_Portugues = MakeButton(TabSheet2, "B_Portugues", QString::fromUtf8("Português"), {5, 105, 670, 25});
    // One choice of three: the language in effect stays pressed, and a screen
    // reader hears a radio button, checked, whose action chooses as a click does.
    auto* choice = new QButtonGroup(this);
    for (QPushButton* b : {B_English, B_Espanol, B_Portugues}) {
        b->setCheckable(true);
        choice->addButton(b);
        MakeChoiceButton(b);
    }
    MarkLanguage();
    // The three are one Tab stop, as a group of radio buttons is.
    new ChoiceFocus(this, {B_English, B_Espanol, B_Portugues});
    // Enter presses the focused button, as Space does.
    for (QPushButton* b : {B_NovoArquivo, B_AbrirArquivo, B_C, B_D, B_English, B_Espanol, B_Portugues})
        b->installEventFilter(this);
    // A window manager may answer the request for the focus after a dialog
    // while the dialog still stands, and leave the focus with nobody once it
    // goes: then it is asked for again, for two seconds after the dialog.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
        if ((!now || now == windowHandle()) && pendingFocus_ && pendingSince_.isValid() &&
            pendingSince_.elapsed() < 2000)
            QTimer::singleShot(0, this, &TFP::TakeFocus);
    });
    // The file boxes leave the four keys to the window (on X11 a line edit
    // takes Ctrl+E as "end of line").
    for (QLineEdit* box : {InFileBox, OutFileBox}) box->installEventFilter(this);

    // About tab: the picture at its own size, the link over its empty lower part.
    Image1 = new QLabel(TabSheet3);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 681, 145);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Drawn twice as large for screens at 2x and more, so it stays as sharp as the link.
    const bool sharp = qApp->devicePixelRatio() > 1;
    QPixmap about(sharp ? QStringLiteral(":/pictures/about@2x.jpg") : QStringLiteral(":/pictures/about.jpg"));
    about.setDevicePixelRatio(sharp ? 2 : 1);
    Image1->setPixmap(about);
    Image1->setAccessibleName(QStringLiteral("Zanfo ") + QString::number(ReleaseYear));
    UrlLabel1 = new TUrlLabel(TabSheet3);
    UrlLabel1->setObjectName(QStringLiteral("UrlLabel1"));
    QFont linkFont(QStringLiteral("Arial Black"));
    linkFont.setPixelSize(37);
    linkFont.setWeight(QFont::Black);
    linkFont.setUnderline(true);
    UrlLabel1->setFont(linkFont);
    UrlLabel1->setText(QString::fromStdString(MakerDomain).toUpper());
    UrlLabel1->URL = QString::fromStdString(MakerAddress);
    UrlLabel1->ActiveColor = Qt::black;
    UrlLabel1->DetectMouse = true;
    UrlLabel1->adjustSize();
    UrlLabel1->move(224, 95);

    connect(B_NovoArquivo, &QPushButton::clicked, this, &TFP::B_NovoArquivoClick);
    connect(B_AbrirArquivo, &QPushButton::clicked, this, &TFP::B_AbrirArquivoClick);
    connect(B_C, &QPushButton::clicked, this, &TFP::B_CClick);
    connect(B_D, &QPushButton::clicked, this, &TFP::B_DClick);
    connect(B_English, &QPushButton::clicked, this, &TFP::B_EnglishClick);
    connect(B_Espanol, &QPushButton::clicked, this, &TFP::B_EspanolClick);
    connect(B_Portugues, &QPushButton::clicked, this, &TFP::B_PortuguesClick);

    SkinData1.Active = true;
    SkinData1.SkinFormtype = TSkinFormtype::sfMainform;
    using C = TSkinControl;
    SkinData1.SkinControls = {C::xcMainMenu, C::xcPopupMenu, C::xcToolbar, C::xcControlbar, C::xcCombo,
                              C::xcCheckBox, C::xcRadioButton, C::xcProgress, C::xcScrollbar, C::xcEdit,
                              C::xcButton, C::xcBitBtn, C::xcSpeedButton, C::xcPanel, C::xcGroupBox,
                              C::xcStatusBar, C::xcTab, C::xcSystemMenu};
    SkinData1.Options = {TSkinOption::xoPreview, TSkinOption::xoToolbarBK};
    SkinData1.DisableTag = 99;
    QFile skin(QStringLiteral(":/skin.qss"));
    if (skin.open(QIODevice::ReadOnly)) SkinData1.SkinStream = skin.readAll();
    SkinData1.Apply(this);
}

void TFP::SetProgressDelay(int ms) { host_->SetProgressDelay(ms); }

void TFP::SetCaption(LanguageItem item, const std::string& utf8)
{
    const QString text = QString::fromStdString(utf8);
    using I = LanguageItem;
    switch (item) {
    case I::OpenDialog1:
    case I::OpenDialog2: Form.SetCaption(item, utf8); break;
    case I::TabSheet1: PageControl1->setTabText(0, text); break;
    case I::TabSheet2: PageControl1->setTabText(1, text); break;
    case I::TabSheet3: PageControl1->setTabText(2, text); break;
    case I::B_NovoArquivo: SetButtonCaption(B_NovoArquivo, text); break;
    case I::B_AbrirArquivo: SetButtonCaption(B_AbrirArquivo, text); break;
    case I::B_C: SetButtonCaption(B_C, text); break;
    case I::B_D: SetButtonCaption(B_D, text); break;
    case I::Label1:
        Label1->setText(text);
        PlaceLabel(Label1, 5, 65, InFileBox->x());
        InFileBox->setAccessibleName(text);
        break;
    case I::Label2:
        Label2->setText(text);
        PlaceLabel(Label2, 5, 95, OutFileBox->x());
        OutFileBox->setAccessibleName(text);
        break;
    case I::InFileBox:
    case I::OutFileBox: break;
    }
}

void TFP::SetLeft(LanguageItem item, int left)
{
    QLineEdit* box = item == LanguageItem::InFileBox ? InFileBox : OutFileBox;
    box->move(left, box->y());
    // The label ends before its box, wherever the box now starts.
    if (item == LanguageItem::InFileBox) PlaceLabel(Label1, 5, 65, left);
    else PlaceLabel(Label2, 5, 95, left);
}

void TFP::LanguageApplied(Language language)
{
    language_ = language;
    toolkitTexts_.Use(language);
    MarkLanguage();
    // The tabs' words just changed, and the tab list is named by the current
    // one: a screen reader keeps the names it heard until it is told.
    QAccessibleEvent list(PageControl1->tabBar(), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&list);
    for (int tab = 0; tab < PageControl1->count(); ++tab) {
        QAccessibleEvent renamed(PageControl1->tabBar(), QAccessible::NameChanged);
        renamed.setChild(tab);
        QAccessible::updateAccessibility(&renamed);
    }
}

void TFP::MarkLanguage()
{
    B_English->setChecked(language_ == Language::English);
    B_Espanol->setChecked(language_ == Language::Spanish);
    B_Portugues->setChecked(language_ == Language::Portuguese);
}

void TFP::SetWidth(LanguageItem item, int width)
{
    QLineEdit* box = item == LanguageItem::InFileBox ? InFileBox : OutFileBox;
    box->resize(width, box->height());
}

void TFP::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    FormShow();
}

void TFP::FormCreate()
{
    Guard(this, [this] { RestoreLanguage(store_, *this); });
}

void TFP::FormShow()
{
    std::vector<std::string> arguments;
    for (const QString& a : arguments_) arguments.push_back(QFile::encodeName(a).toStdString());
    Form.format = form::StoredFormat(store_);
    Form.FirstArgument(arguments);
}

void TFP::SetFileBoxes(const std::string& in, const std::string& out)
{
    InFileBox->setText(QFile::decodeName(QByteArray::fromStdString(in)));
    OutFileBox->setText(QFile::decodeName(QByteArray::fromStdString(out)));
}

bool TFP::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && (watched == InFileBox || watched == OutFileBox)) {
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const ButtonKey& k : kButtonKeys)
            if (pressed == QKeySequence(QString::fromLatin1(k.key))) {
                event->ignore();  // not the box's: the window's shortcut goes ahead
                return true;
            }
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress && watched != InFileBox && watched != OutFileBox) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !key->isAutoRepeat()) {
            static_cast<QPushButton*>(watched)->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFP::Focus(form::Button button)
{
    QPushButton* const buttons[] = {B_NovoArquivo, B_AbrirArquivo, B_C, B_D};
    QPushButton* target = buttons[static_cast<int>(button)];
    // The buttons are on the File tab: from another tab (Ctrl+N on Languages)
    // the focus would go to a button no one sees.
    PageControl1->setCurrentWidget(TabSheet1);
    // A dialog has just closed: the window is asked to be the active one
    // again, so that the button gets the focus, with its mark and its event,
    // rather than only being noted for when the window comes back. Asked now
    // and again once the dialog's window is gone: a window manager that
    // answers the first request while the dialog still stands gives the
    // focus back to nobody.
    pendingFocus_ = target;
    pendingSince_.start();
    TakeFocus();
    QTimer::singleShot(0, this, &TFP::TakeFocus);
}

void TFP::TakeFocus()
{
    if (!pendingFocus_) return;
    // The window manager may hand the focus back while the dialog still
    // stands: the window then has the keyboard, but Qt, which ignores the
    // activation of a window a modal dialog blocks, never makes it the active
    // one, and no later event will (the focus does not move again). Qt is
    // told what the display already knows, the button first noted as the one
    // to get the focus (else the one before the dialog is heard first).
    if (!isActiveWindow() && windowHandle() && QGuiApplication::focusWindow() == windowHandle()) {
        pendingFocus_->setFocus(Qt::OtherFocusReason);
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(this);
        QT_WARNING_POP
    }
    activateWindow();
    raise();
    setAttribute(Qt::WA_KeyboardFocusChange);
    pendingFocus_->setFocus(Qt::OtherFocusReason);
}

std::optional<std::string> TFP::RunDialog(const OpenDialog& dialog)
{
    const std::optional<QString> picked = dialogRunner_(this, dialog);
    if (!picked) return std::nullopt;
    return QFile::encodeName(*picked).toStdString();
}

void TFP::ShowInformation(const std::string& text) { ShowInformationBox(this, QString::fromStdString(text)); }

void TFP::B_NovoArquivoClick()
{
    Form.format = form::StoredFormat(store_);
    Form.NewFile();
}

void TFP::B_AbrirArquivoClick() { Form.OpenFile(); }

namespace {

// The local files a drop carries, or nothing when it carries anything else.
std::vector<std::string> DroppedFiles(const QMimeData* data)
{
    std::vector<std::string> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) return {};
        files.push_back(QFile::encodeName(QDir::toNativeSeparators(url.toLocalFile())).toStdString());
    }
    return files;
}

}  // namespace

void TFP::dragEnterEvent(QDragEnterEvent* event)
{
    if (!form::Form::Droppable(DroppedFiles(event->mimeData()))) return;
    event->acceptProposedAction();
    ShowDropWelcome(true);
}

void TFP::dragLeaveEvent(QDragLeaveEvent* event)
{
    ShowDropWelcome(false);
    QWidget::dragLeaveEvent(event);
}

void TFP::dropEvent(QDropEvent* event)
{
    ShowDropWelcome(false);
    const std::vector<std::string> files = DroppedFiles(event->mimeData());
    if (!form::Form::Droppable(files)) return;
    event->acceptProposedAction();
    Form.format = form::StoredFormat(store_);
    Form.Drop(files);
}

// The skin draws the window's frame in its blue while a drop is welcome.
void TFP::ShowDropWelcome(bool welcome)
{
    setProperty("dropWelcome", welcome);
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void TFP::B_CClick()
{
    Guard(this, [this] { RunOperation(OperationKind::Codify, *host_); });
}

void TFP::B_DClick()
{
    Guard(this, [this] { RunOperation(OperationKind::Decodify, *host_); });
}

void TFP::SelectLanguage(Language language)
{
    Guard(this, [&] { zanfo::SelectLanguage(language, store_, *this); });
    MarkLanguage();  // a click toggled its button, even when storing failed
}

void TFP::B_EnglishClick() { SelectLanguage(Language::English); }
void TFP::B_EspanolClick() { SelectLanguage(Language::Spanish); }
void TFP::B_PortuguesClick() { SelectLanguage(Language::Portuguese); }

}  // namespace zanfo
