// Zanfo: protects single files with a password.
#include <QFile>
#include <QIcon>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BatchFlow.h"
#include "ErrorHandler.h"
#include "Maker.h"
#include "SettingsStore.h"
#include "SignalQuit.h"
#include "ThunarActions.h"
#include "UnitZanfo.h"
#include "crypto/SecretBytes.h"
#include "lang/EnvironmentLanguage.h"
#include "lang/LanguageChoice.h"

namespace {

// The help in each language, as the environment asks for it (the stored
// choice is the window's, and --help answers before there is one).
constexpr const char* kUsage[] = {R"(Usage: zanfo [--] [FILE]
       zanfo --protect FILE|FOLDER...
       zanfo --unprotect FILE|FOLDER...
       zanfo --file-manager-actions install|remove

Protects single files with a password, in a window: New File and Codify File
write a protected copy (NAME.xxx); Open File and Decodify File restore it. The
window speaks English, Spanish or Portuguese.

  FILE         a protected file (.xxx, .age) to put ready for Decodify File;
               any other file to put ready for Codify File, its protected copy
               proposed as New File proposes it
  --protect    protect each file, and each file below each folder, beside
               itself (NAME.xxx or NAME.age) with one password typed twice:
               what a file manager's "Protect with Zanfo" runs
  --unprotect  restore each protected file (and each below each folder)
               beside itself; files that another password opens are named
  --file-manager-actions install|remove
               add "Protect with Zanfo…" and "Open with Zanfo…" to Xfce
               Thunar's custom actions (the user's uca.xml), or take them
               away; GNOME Files, Dolphin and Nemo have them installed
  -h, --help   show this help and end
  --version    show the version and end
  --           end of the options: zanfo -- --help opens a file named --help

zanfo-cli does the same from a terminal or a script: see zanfo-cli --help.
)",
                                  R"(Uso: zanfo [--] [ARCHIVO]
     zanfo --protect ARCHIVO|CARPETA...
     zanfo --unprotect ARCHIVO|CARPETA...
     zanfo --file-manager-actions install|remove

Protege archivos sueltos con una contraseña, en una ventana: Nuevo Archivo y
Codificar Archivo escriben una copia protegida (NOMBRE.xxx); Abrir Archivo y
Decodificar Archivo la restauran. La ventana habla español, inglés o portugués.

  ARCHIVO      un archivo protegido (.xxx, .age) que se deja listo para
               Decodificar Archivo; cualquier otro, listo para Codificar
               Archivo, con su copia protegida propuesta como la propone
               Nuevo Archivo
  --protect    protege cada archivo, y cada archivo dentro de cada carpeta,
               junto a sí mismo (NOMBRE.xxx o NOMBRE.age) con una contraseña
               escrita dos veces: lo que ejecuta "Proteger con Zanfo" en un
               gestor de archivos
  --unprotect  restaura cada archivo protegido (y cada uno dentro de cada
               carpeta) junto a sí mismo; se nombran los que abre otra
               contraseña
  --file-manager-actions install|remove
               añade "Proteger con Zanfo…" y "Abrir con Zanfo…" a las
               acciones personalizadas de Thunar de Xfce (el uca.xml del
               usuario), o las quita; GNOME Archivos, Dolphin y Nemo las
               tienen instaladas
  -h, --help   muestra esta ayuda y termina
  --version    muestra la versión y termina
  --           fin de las opciones: zanfo -- --help abre un archivo llamado
               --help

zanfo-cli hace lo mismo desde un terminal o un script: vea zanfo-cli --help.
)",
                                  R"(Uso: zanfo [--] [ARQUIVO]
     zanfo --protect ARQUIVO|PASTA...
     zanfo --unprotect ARQUIVO|PASTA...
     zanfo --file-manager-actions install|remove

Protege arquivos avulsos com uma senha, numa janela: Novo Arquivo e Codificar
Arquivo gravam uma cópia protegida (NOME.xxx); Abrir Arquivo e Decodificar
Arquivo a restauram. A janela fala português, inglês ou espanhol.

  ARQUIVO      um arquivo protegido (.xxx, .age) a deixar pronto para
               Decodificar Arquivo; qualquer outro, pronto para Codificar
               Arquivo, com sua cópia protegida proposta como Novo Arquivo a
               propõe
  --protect    protege cada arquivo, e cada arquivo dentro de cada pasta, ao
               lado de si mesmo (NOME.xxx ou NOME.age) com uma senha digitada
               duas vezes: o que "Proteger com o Zanfo" executa num
               gerenciador de arquivos
  --unprotect  restaura cada arquivo protegido (e cada um dentro de cada
               pasta) ao lado de si mesmo; os que outra senha abre são
               nomeados
  --file-manager-actions install|remove
               acrescenta "Proteger com o Zanfo…" e "Abrir com o Zanfo…" às
               ações personalizadas do Thunar do Xfce (o uca.xml do usuário),
               ou as tira; o GNOME Arquivos, o Dolphin e o Nemo as têm
               instaladas
  -h, --help   mostra esta ajuda e termina
  --version    mostra a versão e termina
  --           fim das opções: zanfo -- --help abre um arquivo chamado --help

O zanfo-cli faz o mesmo a partir de um terminal ou de um script: veja
zanfo-cli --help.
)"};

// --help and --version are answered before Qt starts, so they need no display.
// Returns the exit status when one of them was given.
bool Batch(const char* option) { return std::strcmp(option, "--protect") == 0 || std::strcmp(option, "--unprotect") == 0; }

// Answers what needs no display and returns the exit status, or -1 when the window or a batch run
// must start: 0 on success, 1 when the file-manager actions could not be changed, 2 on a usage
// error or output that could not be written.
int AnswerWithoutWindow(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--file-manager-actions") == 0) {
        // Exactly one word must follow: zanfo --file-manager-actions remove extra has four
        // arguments and ends with status 2.
        const bool install = argc == 3 && std::strcmp(argv[2], "install") == 0;
        if (!install && !(argc == 3 && std::strcmp(argv[2], "remove") == 0)) {
            std::fputs("zanfo: --file-manager-actions takes install or remove\n", stderr);
            return 2;
        }
        const QString uca = zanfo::UserThunarActions();
        // An empty error text means the change was made.
        const QString error = install ? zanfo::InstallThunarActions(uca) : zanfo::RemoveThunarActions(uca);
        if (error.isEmpty()) return 0;
        // The error goes out in the local 8-bit encoding.
        std::fprintf(stderr, "zanfo: %s\n", error.toLocal8Bit().constData());
        return 1;
    }
    // What follows --protect or --unprotect is files, whatever their names.
    if (argc > 1 && Batch(argv[1])) {
        // Anything after the option but a lone "--" is a file, so -1 lets the batch run: zanfo
        // --protect a gives -1, while zanfo --protect and zanfo --protect -- name no file and give
        // 2.
        if (argc > 2 && !(argc == 3 && std::strcmp(argv[2], "--") == 0)) return -1;
        std::fprintf(stderr, "zanfo: %s takes the files to work on (zanfo --help says more)\n", argv[1]);
        return 2;
    }
    // Options are looked for only before "--", and words that are not options are passed over, so
    // zanfo a.txt --version prints the version while zanfo -- --help gives -1.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            // The environment's language picks the help, its number less one indexing kUsage.
            std::fputs(kUsage[int(zanfo::EnvironmentLanguage()) - 1], stdout);
        } else if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("zanfo %s\n", zanfo::ZanfoVersion);
        } else {
            continue;
        }
        // The first option found answers alone; the status is 2 when stdout could not take the
        // text.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 2;
    }
    return -1;
}

}  // namespace

// Answers without a window when it can, else runs the batch flow or the main window; their own
// results become the exit status.
int main(int argc, char** argv)
{
    // Called before any argument is looked at.
    zanfo::GuardSecretsUnlessDebugging();
    if (const int status = AnswerWithoutWindow(argc, argv); status >= 0) return status;

    // Every argument is Zanfo's: files, whatever their names. Qt reads its own
    // options (-platform, -platformpluginpath, -reverse...) out of the argv it
    // is given, wherever they stand and "--" or not, so it is given none: a
    // file named -platformpluginpath in a folder another user may write would
    // otherwise load that user's library into this process.
    const std::vector<std::string> given(argv, argv + argc);
    // Static, because the application keeps using the argc and argv it is given for as long as it
    // lives; the program's name is the only entry.
    static int toolkitArgc = 1;
    static char* toolkitArgv[] = {argv[0], nullptr};
    zanfo::ZanfoApplication app(toolkitArgc, toolkitArgv);
    QApplication::setApplicationName(QStringLiteral("Zanfo"));
    QApplication::setApplicationVersion(QString::fromLatin1(zanfo::ZanfoVersion));
    QApplication::setOrganizationDomain(QString::fromStdString(zanfo::MakerDomain));
    QIcon icon;
    // Both sizes are given so the platform can take the one that suits each place the icon is
    // drawn.
    icon.addFile(QStringLiteral(":/pictures/zanfo16.png"), QSize(16, 16));
    icon.addFile(QStringLiteral(":/pictures/zanfo32.png"), QSize(32, 32));
    QApplication::setWindowIcon(icon);

    // zanfo --protect/--unprotect FILE...: the files of a file manager's selection, in dialogs of their own.
    if (given.size() > 1 && Batch(argv[1])) {
        const auto direction =
            given[1] == "--protect" ? zanfo::jobs::Direction::Codify : zanfo::jobs::Direction::Decodify;
        // The "--" right after the option is dropped: zanfo --protect -- -x works on the file -x
        // alone.
        const std::size_t first = given.size() > 2 && given[2] == "--" ? 3 : 2;
        const std::vector<std::string> files(given.begin() + std::ptrdiff_t(first), given.end());
        zanfo::SettingsStore store;
        // No main window is made; the batch flow's result is the exit status.
        return zanfo::RunBatchFlow(direction, files, store);
    }

    // "--" ends the options; the window takes the first argument after it.
    QStringList arguments;
    // decodeName reads each argument in the local file-name encoding, the reverse of the
    // encodeName that WindowHost uses when handing names back.
    for (const std::string& a : given) arguments.append(QFile::decodeName(QByteArray::fromStdString(a)));
    // Only a "--" in first place is dropped, so zanfo -- --help leaves "--help" as the first
    // argument, a file name.
    if (arguments.size() > 1 && arguments.at(1) == QStringLiteral("--")) arguments.removeAt(1);

    const zanfo::SignalQuit signalQuit;
    zanfo::SettingsStore store;
    // The window keeps a reference to store, which is declared before it and so outlives it.
    zanfo::TFP FP(arguments, store);
    FP.show();
    // exec runs the event loop until the application quits; its result is the exit status.
    return QApplication::exec();
}
