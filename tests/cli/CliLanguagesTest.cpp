// zanfo-cli in English, Spanish and Portuguese: the language the environment
// names, every text in all three, and what a user sees in each.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "CliProcess.h"
#include "cli/Texts.h"
#include "support/Protect.h"
#include "support/TempDir.h"

using namespace zanfo;

namespace {

// The environment of the zanfo-cli runs a test starts, for as long as it lives.
class Locale {
public:
    explicit Locale(const char* value) { ::setenv("LC_ALL", value, 1); }
    ~Locale() { ::setenv("LC_ALL", "C", 1); }
};

std::multiset<std::string> Placeholders(const std::string& text)
{
    std::multiset<std::string> found;
    for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1))
        if (at + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[at + 1])))
            found.insert(text.substr(at, 2));
    return found;
}

}  // namespace

TEST(CliLanguages, TheEnvironmentNamesTheLanguage)
{
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        Language language;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, Language::English},
        {nullptr, nullptr, "es_ES.UTF-8", Language::Spanish},
        {nullptr, nullptr, "pt_BR.UTF-8", Language::Portuguese},
        {nullptr, nullptr, "pt", Language::Portuguese},
        {nullptr, nullptr, "es_AR@euro", Language::Spanish},
        {nullptr, "pt_PT.UTF-8", "es_ES.UTF-8", Language::Portuguese},  // LC_MESSAGES before LANG
        {"C", "pt_PT.UTF-8", "es_ES.UTF-8", Language::English},         // LC_ALL before both
        {"", "", "es_MX", Language::Spanish},                           // an empty one is not set
        {nullptr, nullptr, "de_DE.UTF-8", Language::English},
        {nullptr, nullptr, "est_EE", Language::English},  // Estonian's code only begins with "es"
        {nullptr, nullptr, "C.UTF-8", Language::English},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli::LanguageOf(c.lcAll, c.lcMessages, c.lang), c.language)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
}

// Each text in three languages with the same placeholders, and every text the
// code asks for is in the table.
TEST(CliLanguages, EveryTextIsInEachLanguage)
{
    // The sources are read for the texts asked for: an account that may not
    // read them (the suite's ordinary-user run, in a clone under /root) has
    // them checked in the run as their owner.
    std::error_code unreadable;
    std::filesystem::directory_iterator(ZANFO_SOURCE_DIR "/cli", unreadable);
    if (unreadable) GTEST_SKIP() << "the sources cannot be read by this account: " << unreadable.message();
    std::size_t count = 0;
    const cli::Words* words = cli::AllWords(count);
    std::set<std::string> english;
    for (std::size_t i = 0; i < count; ++i) {
        const cli::Words& w = words[i];
        EXPECT_TRUE(english.insert(w.english).second) << "twice: " << w.english;
        for (const char* other : {w.spanish, w.portuguese}) {
            EXPECT_NE(std::string(other), "") << w.english;
            EXPECT_NE(std::string(other), std::string(w.english)) << "not translated: " << w.english;
            EXPECT_EQ(Placeholders(other), Placeholders(w.english)) << other;
        }
    }
    const std::regex asked(R"re(\bT\(\s*"((?:[^"\\]|\\.)*)")re");
    for (const auto& entry : std::filesystem::directory_iterator(ZANFO_SOURCE_DIR "/cli")) {
        if (entry.path().extension() != ".cpp") continue;
        std::ifstream file(entry.path());
        std::stringstream code;
        code << file.rdbuf();
        const std::string text = code.str();
        for (std::sregex_iterator m(text.begin(), text.end(), asked), end; m != end; ++m) {
            std::string key = (*m)[1];
            for (std::size_t at; (at = key.find("\\n")) != std::string::npos;) key.replace(at, 2, "\n");
            if (text.compare(m->position(0) + m->length(0), 1, " ") == 0) continue;  // a literal that goes on
            EXPECT_TRUE(english.count(key)) << entry.path().filename() << ": no translation of \"" << key << "\"";
        }
    }
    // What makes a modern file damaged, which zanfo-cli says after "is damaged:".
    const std::regex broken(R"re((Break\(|BrokenPayload\{|Failure::Hmac,)[^;]*;)re");
    const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    int reasons = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(ZANFO_SOURCE_DIR) + "/format/age")) {
        if (entry.path().extension() != ".cpp") continue;
        const std::string source = entry.path().filename().string();
        std::ifstream file(entry.path());
        std::stringstream code;
        code << file.rdbuf();
        const std::string text = code.str();
        for (std::sregex_iterator m(text.begin(), text.end(), broken), end; m != end; ++m) {
            const std::string call = m->str();
            for (std::sregex_iterator r(call.begin(), call.end(), literal), none; r != none; ++r, ++reasons)
                EXPECT_TRUE(english.count((*r)[1])) << source << ": no translation of \"" << (*r)[1] << "\"";
        }
    }
    EXPECT_GE(reasons, 30);

    // What the file layer and the jobs give as the reason a file is refused or
    // a run fails, which zanfo-cli passes on.
    const std::regex given(R"re((refusal = |IoError\([^,"]*, |throw Error\()"((?:[^"\\]|\\.)*)")re");
    int given_ = 0;
    for (const char* folder : {"/files", "/base", "/jobs"})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(ZANFO_SOURCE_DIR) + folder)) {
            if (entry.path().extension() != ".cpp") continue;
            std::ifstream file(entry.path());
            std::stringstream code;
            code << file.rdbuf();
            const std::string text = code.str();
            for (std::sregex_iterator m(text.begin(), text.end(), given), end; m != end; ++m, ++given_)
                EXPECT_TRUE(english.count((*m)[2])) << entry.path().filename() << ": no translation of \"" << (*m)[2] << "\"";
        }
    EXPECT_GE(given_, 9);
}

// What a user sees of each outcome, in each language.
TEST(CliLanguages, EveryOutcomeInEachLanguage)
{
    TempDir dir;
    WriteFile(dir / "plain", "data");
    WriteFile(dir / "plain.xxx", Protect("pw", "data"));
    WriteFile(dir / "short.xxx", Protect("pw", "").substr(0, 20));
    WriteFile(dir / "kept", "precious");
    struct Case {
        std::vector<std::string> args;
        std::string stdinText;
        int status;
        const char* english;  // standard error, or standard output for check; %1 is the folder
        const char* spanish;
        const char* portuguese;
    };
    const Case cases[] = {
        {{"decodify", dir / "plain.xxx", "-o", dir / "p2", "--password-stdin"}, "nope\n", 1,
         "zanfo-cli: %1/plain.xxx: wrong password, or not a protected file; nothing written\n",
         "zanfo-cli: %1/plain.xxx: contraseña incorrecta, o no es un archivo protegido; no se escribió nada\n",
         "zanfo-cli: %1/plain.xxx: senha incorreta, ou não é um arquivo protegido; nada foi gravado\n"},
        {{"decodify", dir / "short.xxx", "-o", dir / "s2", "--password-stdin"}, "pw\n", 1,
         "zanfo-cli: %1/short.xxx: not a protected file (shorter than 32 bytes); nothing written\n",
         "zanfo-cli: %1/short.xxx: no es un archivo protegido (menos de 32 bytes); no se escribió nada\n",
         "zanfo-cli: %1/short.xxx: não é um arquivo protegido (menos de 32 bytes); nada foi gravado\n"},
        {{"decodify", dir / "plain.xxx", "-o", dir / "kept", "--password-stdin"}, "pw\n", 2,
         "zanfo-cli: %1/kept exists; nothing written (--force replaces it)\n",
         "zanfo-cli: %1/kept existe; no se escribió nada (--force lo reemplaza)\n",
         "zanfo-cli: %1/kept existe; nada foi gravado (--force o substitui)\n"},
        {{"codify", dir / "plain", "-o", dir / "plain"}, "pw\n", 2,
         "zanfo-cli: %1/plain: the input and the output are the same file\n",
         "zanfo-cli: %1/plain: la entrada y la salida son el mismo archivo\n",
         "zanfo-cli: %1/plain: a entrada e a saída são o mesmo arquivo\n"},
        {{"codify", dir.Path()}, "pw\n", 2, "zanfo-cli: %1 is a folder (-r takes the files below it)\n",
         "zanfo-cli: %1 es una carpeta (-r toma los archivos que contiene)\n",
         "zanfo-cli: %1 é uma pasta (-r pega os arquivos dentro dela)\n"},
        {{"codify", dir / "plain", "-o", dir / "p3"}, "", 2,
         "zanfo-cli: no terminal to ask the password on; pipe it in with --password-stdin\n",
         "zanfo-cli: no hay terminal donde pedir la contraseña; pásela con --password-stdin\n",
         "zanfo-cli: não há terminal onde pedir a senha; passe-a com --password-stdin\n"},
        // The system's own text in the user's language too.
        {{"codify", dir / "missing", "--password-stdin"}, "pw\n", 2,
         "zanfo-cli: cannot open %1/missing: No such file or directory\n",
         "zanfo-cli: no se puede abrir %1/missing: No existe el fichero o el directorio\n",
         "zanfo-cli: não é possível abrir %1/missing: Arquivo ou diretório inexistente\n"},
        {{"codify", "--bogus", "a"}, "", 2, "zanfo-cli: unknown option '--bogus'\nTry 'zanfo-cli --help'.\n",
         "zanfo-cli: opción desconocida '--bogus'\nPruebe 'zanfo-cli --help'.\n",
         "zanfo-cli: opção desconhecida '--bogus'\nTente 'zanfo-cli --help'.\n"},
        {{"check", dir / "plain.xxx", dir / "short.xxx", "--password-stdin"}, "pw\n", 1,
         "zanfo-cli: %1/short.xxx: not a protected file (shorter than 32 bytes)\nzanfo-cli: 1 done, 1 refused, 0 failed\n",
         "zanfo-cli: %1/short.xxx: no es un archivo protegido (menos de 32 bytes)\nzanfo-cli: 1 hecho, 1 rechazado, 0 fallidos\n",
         "zanfo-cli: %1/short.xxx: não é um arquivo protegido (menos de 32 bytes)\nzanfo-cli: 1 feito, 1 recusado, 0 com falha\n"},
    };
    const auto expand = [&](std::string text) {
        for (std::size_t at; (at = text.find("%1")) != std::string::npos;) text.replace(at, 2, dir.Path());
        return text;
    };
    for (const char* locale : {"en_US.UTF-8", "es_ES.UTF-8", "pt_BR.UTF-8"}) {
        const Locale environment(locale);
        for (const Case& c : cases) {
            const std::string expected =
                expand(locale[0] == 'e' && locale[1] == 'n' ? c.english : locale[0] == 'e' ? c.spanish : c.portuguese);
            const Result r = RunCli(c.args, c.stdinText, /*detached=*/true);
            EXPECT_EQ(r.status, c.status) << locale << ": " << expected;
            EXPECT_EQ(r.err, expected) << locale;
        }
        // What a script reads stays as it is: the numbers of strength's lines.
        EXPECT_EQ(RunCli({"strength"}, "q7$Lr9!vT2#mZx4&\n").out.substr(0, 11), "4\t1.712e+30") << locale;
        const Result check = RunCli({"check", dir / "plain.xxx", "--password-stdin"}, "pw\n");
        EXPECT_EQ(check.out, expand(locale[0] == 'e' && locale[1] == 'n' ? "%1/plain.xxx: the password opens it\n"
                                    : locale[0] == 'e'                   ? "%1/plain.xxx: la contraseña lo abre\n"
                                                                         : "%1/plain.xxx: a senha o abre\n"));
        const Result help = RunCli({"--help"});
        EXPECT_NE(help.out.find(locale[0] == 'e' && locale[1] == 'n' ? "Usage:" : "Uso:"), std::string::npos);
        const Result strength = RunCli({"strength"}, "123456\n");
        EXPECT_EQ(strength.out.substr(strength.out.rfind('\t') + 1),
                  locale[0] == 'e' && locale[1] == 'n' ? "Very weak\n" : locale[0] == 'e' ? "Muy débil\n" : "Muito fraca\n");
    }
    EXPECT_EQ(ReadFile(dir / "kept"), "precious");
}

// Several outputs that exist, asked about on a terminal: y, n, a (this one
// and all after it), q (stop: this one and all after it are left alone); in
// Spanish s and t too. Asked in the inputs' order, whether the files are
// looked at on one thread or on several at once.
TEST(CliLanguages, SeveralOutputsThatExistAreAskedAboutOneByOne)
{
    struct Case {
        const char* threads;
        const char* locale;
        std::vector<std::string> answers;  // one per question asked
        std::string written;               // for files a to e: r replaced, k kept
        int status;
        const char* last;                  // the end of the screen
    };
    const Case cases[] = {
        // A no is a file skipped, not failed (the status stays 2, as for an output that exists).
        {"1", "C", {"y", "n", "a"}, "rkrrr", 2, "4 done, 1 skipped, 0 refused, 0 failed"},
        {"3", "C", {"n", "y", "n", "a"}, "krkrr", 2, "3 done, 2 skipped, 0 refused, 0 failed"},
        {"3", "C", {"n", "q"}, "kkkkk", 2, "stopped: "},
        {"1", "es_ES.UTF-8", {"s", "t"}, "rrrrr", 0, "5 hechos, 0 rechazados, 0 fallidos"},
        {"3", "es_ES.UTF-8", {"n", "p"}, "kkkkk", 2, "detenido: "},  // [p]arar
        {"3", "pt_BR.UTF-8", {"n", "n", "n", "n", "s"}, "kkkkr", 2, "1 feito, 4 pulados, 0 recusados, 0 com falha"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::string> inputs;
        for (const char* name : {"a", "b", "c", "d", "e"}) {
            WriteFile(dir / name, name);
            WriteFile(dir / (std::string(name) + ".xxx"), "earlier");
            inputs.push_back(dir / name);
        }
        const Locale environment(c.locale);
        std::vector<std::string> args{"codify", "-T", c.threads};
        args.insert(args.end(), inputs.begin(), inputs.end());
        TerminalCli cli(args);
        const std::string question = c.locale[0] == 'C'   ? "[y]es, [n]o, [a]ll, [q]uit: "
                                     : c.locale[0] == 'e' ? "[s]í, [n]o, [t]odos, [p]arar: "
                                                          : "[s]im, [n]ão, [t]odos, [p]arar: ";
        for (std::size_t i = 0; i < c.answers.size(); ++i) {
            ASSERT_TRUE(cli.WaitFor(question, int(i) + 1)) << cli.Screen();
            cli.Type(c.answers[i] + "\r");
        }
        if (c.written.find('r') != std::string::npos) {
            const std::string prompt = c.locale[0] == 'C' ? "Type the Password: "
                                       : c.locale[0] == 'e' ? "Escriba la contraseña: " : "Digite a Senha: ";
            ASSERT_TRUE(cli.WaitFor(prompt)) << cli.Screen();
            cli.Type("correct horse 7\r");
            ASSERT_TRUE(cli.WaitFor(c.locale[0] == 'C' ? "Type the Password again: "
                                    : c.locale[0] == 'e' ? "Escriba la contraseña otra vez: " : "Digite a Senha de novo: "))
                << cli.Screen();
            cli.Type("correct horse 7\r");
        }
        EXPECT_EQ(cli.Wait(), c.status) << cli.Screen();
        EXPECT_NE(cli.Screen().find(c.last), std::string::npos) << cli.Screen();
        const char* names[] = {"a", "b", "c", "d", "e"};
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(ReadFile(dir / (std::string(names[i]) + ".xxx")) == "earlier", c.written[i] == 'k')
                << c.locale << " " << names[i];
    }
}
