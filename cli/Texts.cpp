/*
 * Translates zanfo-cli's English messages into Spanish or Portuguese and fills in their numbered
 * placeholders. The help is one long string, built at compile time by joining raw string literals;
 * the parts between `#ifdef _WIN32` and `#else` are the Windows ones. kWords pairs each English
 * message with its Spanish and Portuguese forms, and the help is one of its entries. T finds the
 * English text in a map built from that table on its first call, picks the form for the language
 * UseLanguage last set, and puts its arguments where the text says %1, %2 and so on. AllWords
 * hands out the whole table.
 */
#include "Texts.h"

#include <string>
#include <unordered_map>

namespace zanfo::cli {

// The help, in each language; the rules an output is written by, where the
// language comes from and the examples differ between the systems.
extern const char UsageText[] = R"(Usage:
  zanfo-cli codify   [OPTION]... INPUT...
  zanfo-cli decodify [OPTION]... INPUT...
  zanfo-cli check    [OPTION]... FILE...
  zanfo-cli strength [--format classic|age]
  zanfo-cli new-key -o FILE
  zanfo-cli public-key FILE...

Protects files with a password, or restores protected files, in the format of
the Zanfo window: files made by either open in the other.

  codify     writes a protected copy of each INPUT, by default INPUT.xxx
             (INPUT.age with --format age)
  decodify   restores each protected INPUT, by default INPUT without its
             ".xxx" or ".age" ending (name the output with -o when it has
             none); the format is told by the file's first bytes
  check      says whether the password opens each protected FILE; writes nothing
  strength   rates each password line of standard input (asked without echo
             on a terminal): its level from 0 (very weak) to 4 (very strong),
             the guesses it would take, and the verdict, separated by tabs
  new-key    writes a new secret key to FILE, which its owner alone may read
             (never over an existing file), and prints its public key, for
             others to protect files for you
  public-key prints the public key of each secret key in each FILE

INPUT may be "-" for standard input; its output then goes to standard output.

Options:
  -o, --output OUTPUT      where to write (only with a single INPUT); "-" is
                           standard output
  -f, --force              replace an existing OUTPUT without asking
  -r, --recursive          take every file below the folders given: codify
                           takes regular files (not .xxx or .age files, links
                           or special files), decodify and check take .xxx and
                           .age files; each is written beside itself
  --password-stdin         read the password from the first line of standard
                           input
  --password-file FILE     read the password from the first line of FILE
  --password-fd N          read the password from the first line of descriptor N
  --empty-password         let codify take an empty line from a file, a
                           descriptor or standard input as the password
  --codepage N             take the password in Windows code page N (874,
                           1250 to 1258), as typed on a Windows system set to
                           it; by default Windows-1252 (on Windows: the
                           system's code page). Classic files only
  --password-encoding ENC  how a password line from a file, a descriptor or
                           standard input is read where no byte order mark
                           says: utf-8, or ansi (the code page's bytes). By
                           default as it reads (UTF-8 where it is valid
                           UTF-8); a line that reads both ways is tried both
                           ways to open
  --to PUBLIC-KEY          codify for a person's public key (age1...) instead
                           of a password, in the age format; give it once for
                           each person. A hardware key's (age1NAME1...) is
                           handed to its age plugin, age-plugin-NAME, found
                           on the PATH
  --to-file FILE           codify for each public key in FILE, one a line
                           ("#" begins a comment), as age -R takes them
  --key FILE               decodify or check with the secret keys in FILE, as
                           new-key and age-keygen write it (one protected with
                           a passphrase asks for it, as the password would be);
                           give it once for each key file. A hardware key's
                           (AGE-PLUGIN-NAME-1...) is handed to its plugin
  --format FORMAT          what codify writes: classic (the default: INPUT.xxx,
                           which every Zanfo opens) or age (INPUT.age: age v1
                           with a passphrase, much slower to guess, detects
                           tampering; opens in this and later Zanfo versions
                           and with the age command). Each age file derives
                           its own key: about a second and 256 MiB of memory
                           per file, however small, whatever -T says
  --progress               show how far each file has got, with its rate and
                           the time left (on a terminal)
  -T, --threads N          use at most N threads (default: one per processor):
                           up to six INPUTs are worked on at once, a single
                           one is spread over them; 1 does everything in turn
  -q, --quiet              say nothing but errors
  -v, --verbose            say what is wrong with a damaged file in the
                           format's own terms
  -h, --help               show this help
  --version                show the version

The password is asked on the terminal without echo (codify asks twice) unless
one of the --password options names another source. It is never taken from the
command line or the environment. One password serves every INPUT. It has at
most 255 characters; for classic files each a letter or sign of Windows-1252
(accented Latin letters, the euro sign, ...), as in the window; for age files
the typed text as UTF-8, in any script, as the age command reads it.

)"
#ifdef _WIN32
R"(A password line from a file (or a descriptor, or standard input) that reads
both as UTF-8 and as the code page's "ANSI" text, differently, is refused by
codify: say which it is with --password-encoding, or save the file with a byte
order mark. A file saved as Unicode (UTF-16) is read as such.

An existing OUTPUT is replaced only with --force, or when you answer y at the
prompt; with several files the question also takes a (yes to it and every
later one) and q (stop: no to it, and the files after it are left alone). It
is replaced only once the new file is complete: a wrong password, an error,
Ctrl-C or a sudden death leaves it as it was, and no partial file is left
behind (the new file is marked for deletion until then). A restored file gets
a list of permissions that grants you alone. OUTPUT must be a file: a link or
junction in its path is followed only where no other user may write the folder
that holds it, a name with a colon (a stream of a file) is refused, and names
that differ only in case are one OUTPUT. An INPUT is read with no write
sharing: a program that has it open for writing keeps zanfo-cli out. Standard
output (-o -) is written as the run goes: an error or a wrong password found
late leaves what was already written there.

Messages are in Spanish or Portuguese when the Windows display language is, or
when LC_ALL, LC_MESSAGES or LANG (the first of them that is set) begins with es
or pt, and in English otherwise.

)"
#else
R"(An existing OUTPUT is replaced only with --force, or when you answer y on the
terminal; with several files the question also takes a (yes to it and every
later one) and q (stop: no to it, and the files after it are left alone). It
is replaced only once the new file is complete: a wrong password, an error,
Ctrl-C or a sudden death leaves it as it was, and no partial file is left
behind. The replacement keeps the old file's owner, group, permissions, ACL
and extended attributes; other hard links to the old file keep the old
content. A restored file is readable by its owner only. OUTPUT must be a
regular file: a link is followed only where the kernel would follow it for you
(never another user's link in a shared folder like /tmp), and names in /dev
and /proc are refused. Standard output (-o -) is written as the run goes: an
error or a wrong password found late leaves what was already written there.

Messages are in Spanish or Portuguese when LC_ALL, LC_MESSAGES or LANG (the
first of them that is set) begins with es or pt, and in English otherwise.

)"
#endif
R"(Exit status: 0 done (check: the password opens every FILE),
             1 wrong password, not a protected file, or a damaged age
               file (one that fails its checks: nothing of it is written),
             2 usage, open or I/O error, or an OUTPUT that exists,
             130 interrupted.
With several INPUTs every file is tried, a summary line follows, and the worst
status is returned.

)"
#ifdef _WIN32
R"(Examples:
  zanfo-cli codify report.pdf                  # writes report.pdf.xxx
  zanfo-cli codify --format age report.pdf     # writes report.pdf.age
  zanfo-cli decodify report.pdf.xxx -o copy.pdf
  zanfo-cli check --password-file %USERPROFILE%\pw.txt *.xxx
                                               # which files this password opens
  zanfo-cli codify -r --password-file pw.txt Photos
  type notes.txt | zanfo-cli codify - -o notes.txt.xxx --password-file pw.txt
  zanfo-cli /?                                 # this help, as --help
)"
#else
R"(Examples:
  zanfo-cli codify report.pdf                  # writes report.pdf.xxx
  zanfo-cli codify --format age report.pdf     # writes report.pdf.age
  zanfo-cli decodify report.pdf.xxx -o copy.pdf
  zanfo-cli check --password-file ~/.pw *.xxx  # which files this password opens
  zanfo-cli codify -r --password-fd 3 photos 3<pw.txt
  tar c notes | zanfo-cli codify - -o notes.tar.xxx --password-file ~/.pw
  zanfo-cli decodify notes.tar.xxx -o - --password-file ~/.pw | tar x
)"
#endif
R"()";

namespace {

// Each entry holds the English text, then the Spanish, then the Portuguese. T finds an entry by
// comparing the whole English text character for character, including trailing spaces such as the
// one that ends each prompt. A caller whose text differs in any way gets the English back. Each
// translation must carry the same placeholders as the English, but they may move: "%1 left"
// becomes "quedan %1". Singular and plural are separate entries: "1 done" and "%1 done". The
// Spanish and Portuguese prompts offer s, n, t and p where the English offers y, n, a and q.
const Words kWords[] = {
    {"%1 exists; a key file is never written over",
     "%1 existe; un archivo de clave nunca se sobrescribe",
     "%1 existe; um arquivo de chave nunca é sobrescrito"},
    {"%1 holds no public key",
     "%1 no tiene ninguna clave pública",
     "%1 não tem nenhuma chave pública"},
    {"%1 holds no secret key",
     "%1 no tiene ninguna clave secreta",
     "%1 não tem nenhuma chave secreta"},
    {"%1 is no public key: %2",
     "%1 no es una clave pública: %2",
     "%1 não é uma chave pública: %2"},
    {"%1 is protected for people's keys: open it with --key",
     "%1 está protegido para claves de personas: ábralo con --key",
     "%1 está protegido para chaves de pessoas: abra-o com --key"},
    {"%1 is protected with a password, not for a key",
     "%1 está protegido con una contraseña, no para una clave",
     "%1 está protegido com uma senha, não para uma chave"},
    {"%1 says: %2", "%1 dice: %2", "%1 diz: %2"},
    {"%1 asks: %2 [y: %3] ", "%1 pregunta: %2 [s: %3] ", "%1 pergunta: %2 [s: %3] "},
    {"%1 asks: %2 [y: %3, n: %4] ", "%1 pregunta: %2 [s: %3, n: %4] ", "%1 pergunta: %2 [s: %3, n: %4] "},
    {"%1 asks: %2", "%1 pregunta: %2", "%1 pergunta: %2"},
    {"%1: the plugin %2 failed: %3%4", "%1: el plugin %2 falló: %3%4", "%1: o plugin %2 falhou: %3%4"},
    {"%1 said: %2", "%1 dijo: %2", "%1 disse: %2"},
    {"the plugin %1 that the keys name is not on the PATH",
     "el plugin %1 que nombran las claves no está en el PATH",
     "o plugin %1 que as chaves nomeiam não está no PATH"},
    {"a key of the plugin %1: its public key is that plugin's to tell",
     "una clave del plugin %1: su clave pública la dice ese plugin",
     "uma chave do plugin %1: a sua chave pública é esse plugin que a diz"},
    {"not found on the PATH", "no está en el PATH", "não está no PATH"},
    {"it could not be started", "no se pudo iniciar", "não pôde ser iniciado"},
    {"it stopped before it was done", "se detuvo antes de terminar", "parou antes de terminar"},
    {"it wrote more than any plugin needs to", "escribió más de lo que cualquier plugin necesita",
     "escreveu mais do que qualquer plugin precisa"},
    {"it did not answer in time", "no respondió a tiempo", "não respondeu a tempo"},
    {"its answer could not be read", "no se pudo leer su respuesta", "não foi possível ler a sua resposta"},
    {"it answered outside age's plugin protocol", "respondió fuera del protocolo de plugins de age",
     "respondeu fora do protocolo de plugins do age"},
    {"it could not protect for its keys", "no pudo proteger para sus claves", "não pôde proteger para as suas chaves"},
    {"it gave nothing to protect with", "no dio nada con que proteger", "não deu nada com que proteger"},
    {"its keys could not open the file", "sus claves no pudieron abrir el archivo",
     "as suas chaves não puderam abrir o arquivo"},
    {"a plugin name with characters a plugin's may not hold",
     "un nombre de plugin con caracteres que el de un plugin no puede tener",
     "um nome de plugin com caracteres que o de um plugin não pode ter"},
    {"%1, line %2: no public key: %3",
     "%1, línea %2: no es una clave pública: %3",
     "%1, linha %2: não é uma chave pública: %3"},
    {"%1, line %2: no secret key: %3",
     "%1, línea %2: no es una clave secreta: %3",
     "%1, linha %2: não é uma chave secreta: %3"},
    {"%1: a key given opens it",
     "%1: una clave dada lo abre",
     "%1: uma chave dada o abre"},
    {"%1: none of the keys given opens it",
     "%1: ninguna de las claves dadas lo abre",
     "%1: nenhuma das chaves dadas o abre"},
    {"a public-key stanza whose share is not 32 bytes",
     "una estrofa de clave pública cuyo valor compartido no tiene 32 bytes",
     "uma estrofe de chave pública cujo valor compartilhado não tem 32 bytes"},
    {"a public-key stanza whose share is of small order",
     "una estrofa de clave pública cuyo valor compartido es de orden pequeño",
     "uma estrofe de chave pública cujo valor compartilhado é de ordem pequena"},
    {"a public-key stanza whose wrapped file key is not 16 bytes",
     "una estrofa de clave pública cuya clave de archivo envuelta no tiene 16 bytes",
     "uma estrofe de chave pública cuja chave de arquivo embrulhada não tem 16 bytes"},
    {"a public-key stanza without its one argument",
     "una estrofa de clave pública sin su único argumento",
     "uma estrofe de chave pública sem o seu único argumento"},
    {"another user may write it",
     "otro usuario puede escribirlo",
     "outro usuário pode gravá-lo"},
    {"cannot read the key file %1: %2",
     "no se puede leer el archivo de clave %1: %2",
     "não é possível ler o arquivo de chave %1: %2"},
    {"cannot read the public keys in %1: %2",
     "no se pueden leer las claves públicas de %1: %2",
     "não é possível ler as chaves públicas de %1: %2"},
    {"it changed while it was read",
     "cambió mientras se leía",
     "mudou enquanto era lido"},
    {"not a regular file",
     "no es un archivo normal",
     "não é um arquivo comum"},
    {"the key file %1 is damaged: %2",
     "el archivo de clave %1 está dañado: %2",
     "o arquivo de chave %1 está danificado: %2"},
    {"the key file %1 is protected with a passphrase",
     "el archivo de clave %1 está protegido con una frase de contraseña",
     "o arquivo de chave %1 está protegido com uma frase-senha"},
    {"the passphrase does not open the key file %1",
     "la frase de contraseña no abre el archivo de clave %1",
     "a frase-senha não abre o arquivo de chave %1"},
    {"the secret key is in %1: keep it safe, and give others the public key above",
     "la clave secreta está en %1: guárdela bien y dé a los demás la clave pública de arriba",
     "a chave secreta está em %1: guarde-a bem e dê aos outros a chave pública acima"},
    {"too large for a key file",
     "demasiado grande para un archivo de clave",
     "grande demais para um arquivo de chave"},
    {"warning: other users may read the key file %1",
     "aviso: otros usuarios pueden leer el archivo de clave %1",
     "aviso: outros usuários podem ler o arquivo de chave %1"},
    {"new-key writes one key file: name it with -o",
     "new-key escribe un archivo de clave: nómbrelo con -o",
     "new-key grava um arquivo de chave: dê o nome com -o"},
    {"name the key files whose public keys to show",
     "nombre los archivos de clave cuyas claves públicas mostrar",
     "dê os arquivos de chave cujas chaves públicas mostrar"},
    {"--to and --to-file are for codify",
     "--to y --to-file son para codify",
     "--to e --to-file são para codify"},
    {"--key is for decodify and check; codify takes --to",
     "--key es para decodify y check; codify toma --to",
     "--key é para decodify e check; codify usa --to"},
    {"people's keys are for the age format (--format age)",
     "las claves de personas son para el formato age (--format age)",
     "as chaves de pessoas são para o formato age (--format age)"},
    {"codify protects with a password or for people's keys, not both",
     "codify protege con una contraseña o para claves de personas, no con ambas",
     "codify protege com uma senha ou para chaves de pessoas, não com as duas"},
    {"upper and lower case mixed",
     "mayúsculas y minúsculas mezcladas",
     "maiúsculas e minúsculas misturadas"},
    {"a character that no key holds",
     "un carácter que ninguna clave tiene",
     "um caractere que nenhuma chave tem"},
    {"not a key's form (its checksum is missing)",
     "no tiene forma de clave (le falta la suma de control)",
     "não tem forma de chave (falta a soma de verificação)"},
    {"a character outside the keys' alphabet",
     "un carácter fuera del alfabeto de las claves",
     "um caractere fora do alfabeto das chaves"},
    {"its checksum does not hold (a character mistyped or missing)",
     "su suma de control no cuadra (un carácter mal escrito o que falta)",
     "a soma de verificação não confere (um caractere digitado errado ou faltando)"},
    {"its data does not end on a whole byte",
     "sus datos no terminan en un byte entero",
     "os dados não terminam num byte inteiro"},
    {"a secret key where a public key was expected",
     "una clave secreta donde se esperaba una pública",
     "uma chave secreta onde se esperava uma pública"},
    {"not an age public key",
     "no es una clave pública de age",
     "não é uma chave pública do age"},
    {"a public key that is not 32 bytes",
     "una clave pública que no tiene 32 bytes",
     "uma chave pública que não tem 32 bytes"},
    {"a public key no secret key matches (a point of small order)",
     "una clave pública a la que no corresponde ninguna secreta (un punto de orden pequeño)",
     "uma chave pública à qual nenhuma secreta corresponde (um ponto de ordem pequena)"},
    {"a public key where a secret key was expected",
     "una clave pública donde se esperaba una secreta",
     "uma chave pública onde se esperava uma secreta"},
    {"not an age secret key",
     "no es una clave secreta de age",
     "não é uma chave secreta do age"},
    {"a secret key that is not 32 bytes",
     "una clave secreta que no tiene 32 bytes",
     "uma chave secreta que não tem 32 bytes"},
    {"%1 exists; replace it? [y/N] ",
     "%1 existe; ¿reemplazarlo? [s/N] ",
     "%1 existe; substituí-lo? [s/N] "},
    {"%1 exists; replace it? [y]es, [n]o, [a]ll, [q]uit: ",
     "%1 existe; ¿reemplazarlo? [s]í, [n]o, [t]odos, [p]arar: ",
     "%1 existe; substituí-lo? [s]im, [n]ão, [t]odos, [p]arar: "},
    // What the layers below say in English, here in each language.
    {"Disk full", "Disco lleno", "Disco cheio"},
    {"Read beyond end of file", "Lectura más allá del final del archivo", "Leitura além do fim do arquivo"},
    {"a file appeared at the output name after it was checked",
     "apareció un archivo con el nombre de la salida después de comprobarlo",
     "um arquivo apareceu com o nome da saída depois de verificado"},
    {"the file at the output name changed after it was checked",
     "el archivo con el nombre de la salida cambió después de comprobarlo",
     "o arquivo com o nome da saída mudou depois de verificado"},
    {"the input changed while it was read", "la entrada cambió mientras se leía", "a entrada mudou enquanto era lida"},
    {"The password holds a character that Zanfo passwords cannot carry",
     "La contraseña tiene un carácter que las contraseñas de Zanfo no admiten",
     "A senha tem um caractere que as senhas do Zanfo não aceitam"},
    {"it is not a regular file", "no es un archivo regular", "não é um arquivo regular"},
    {"it is no longer the file found in its folder (a link or another file took its place)",
     "ya no es el archivo que se encontró en su carpeta (un enlace u otro archivo ocupó su lugar)",
     "já não é o arquivo encontrado na sua pasta (um link ou outro arquivo tomou o seu lugar)"},
    {"it names a stream or a device, not a file", "nombra un flujo o un dispositivo, no un archivo",
     "nomeia um fluxo ou um dispositivo, não um arquivo"},
    {"it is a link to a file that does not exist", "es un enlace a un archivo que no existe",
     "é um link para um arquivo que não existe"},
    {"it is a link that another user made in a shared folder",
     "es un enlace que otro usuario hizo en una carpeta compartida",
     "é um link que outro usuário criou numa pasta compartilhada"},
    {"%1: no file matches it",
     "%1: ningún archivo coincide",
     "%1: nenhum arquivo corresponde"},
    {"Type the Password",
     "Escriba la contraseña",
     "Digite a Senha"},
    {"Type the Password again",
     "Escriba la contraseña otra vez",
     "Digite a Senha de novo"},
    {"The two differ; once more.",
     "No coinciden; otra vez.",
     "Não coincidem; mais uma vez."},
    {"warning: the password is empty: anyone can open the file",
     "aviso: la contraseña está vacía: cualquiera puede abrir el archivo",
     "aviso: a senha está vazia: qualquer um pode abrir o arquivo"},
    {"warning: a weak password: one graphics card would guess it in %1",
     "aviso: una contraseña débil: una tarjeta gráfica la adivinaría en %1",
     "aviso: uma senha fraca: uma placa de vídeo a adivinharia em %1"},
    {"cannot read the password file %1: %2",
     "no se puede leer el archivo de contraseña %1: %2",
     "não é possível ler o arquivo de senha %1: %2"},
    {"warning: other users may read the password file %1",
     "aviso: otros usuarios pueden leer el archivo de contraseña %1",
     "aviso: outros usuários podem ler o arquivo de senha %1"},
    {"the password is empty; nothing was done (--empty-password takes it)",
     "la contraseña está vacía; no se hizo nada (--empty-password la acepta)",
     "a senha está vazia; nada foi feito (--empty-password a aceita)"},
    {"cannot read the password from descriptor %1: %2",
     "no se puede leer la contraseña del descriptor %1: %2",
     "não é possível ler a senha do descritor %1: %2"},
    {"no terminal to ask the password on; pipe it in with --password-stdin",
     "no hay terminal donde pedir la contraseña; pásela con --password-stdin",
     "não há terminal onde pedir a senha; passe-a com --password-stdin"},
    {"interrupted",
     "interrumpido",
     "interrompido"},
    {"the two passwords differed three times; nothing was done",
     "las dos contraseñas no coincidieron tres veces; no se hizo nada",
     "as duas senhas não coincidiram três vezes; nada foi feito"},
    {"no password line to read (an empty line is the empty password)",
     "no hay línea de contraseña que leer (una línea vacía es la contraseña vacía)",
     "não há linha de senha para ler (uma linha vazia é a senha vazia)"},
    {"the password could not be read",
     "no se pudo leer la contraseña",
     "não foi possível ler a senha"},
    {"the password holds a character that Zanfo passwords cannot carry (only letters and signs of the code page are allowed)",
     "la contraseña tiene un carácter que las contraseñas de Zanfo no admiten (solo se permiten letras y signos de la página de códigos)",
     "a senha tem um caractere que as senhas do Zanfo não admitem (só são permitidos letras e sinais da página de código)"},
    {"the password holds a character that Zanfo passwords cannot carry (only Windows-1252 letters and signs are allowed)",
     "la contraseña tiene un carácter que las contraseñas de Zanfo no admiten (solo se permiten letras y signos de Windows-1252)",
     "a senha tem um caractere que as senhas do Zanfo não admitem (só são permitidos letras e sinais do Windows-1252)"},
    {"the password is longer than 255 characters, which Zanfo does not take",
     "la contraseña tiene más de 255 caracteres, y Zanfo no la acepta",
     "a senha tem mais de 255 caracteres, e o Zanfo não a aceita"},
    {"the password holds a NUL byte, which no one can type in the window",
     "la contraseña contiene un byte NUL, que nadie puede escribir en la ventana",
     "a senha contém um byte NUL, que ninguém consegue digitar na janela"},
    {"cannot read all of %1: %2",
     "no se puede leer todo %1: %2",
     "não é possível ler tudo de %1: %2"},
    {"%1 is a folder (-r takes the files below it)",
     "%1 es una carpeta (-r toma los archivos que contiene)",
     "%1 é uma pasta (-r pega os arquivos dentro dela)"},
    {"%1: cannot guess the output name (it does not end in .xxx or .age); name it with -o",
     "%1: no se puede deducir el nombre de salida (no termina en .xxx ni en .age); indíquelo con -o",
     "%1: não é possível deduzir o nome de saída (não termina em .xxx nem em .age); indique-o com -o"},
    {"%1: the input and the output are the same file",
     "%1: la entrada y la salida son el mismo archivo",
     "%1: a entrada e a saída são o mesmo arquivo"},
    {"cannot open %1: %2",
     "no se puede abrir %1: %2",
     "não é possível abrir %1: %2"},
    {"%1: protected bytes are not written to a terminal; name an output with -o",
     "%1: los bytes protegidos no se escriben en un terminal; indique una salida con -o",
     "%1: bytes protegidos não são gravados num terminal; indique uma saída com -o"},
    {"%1: standard output is this very file; nothing written",
     "%1: la salida estándar es este mismo archivo; no se escribió nada",
     "%1: a saída padrão é este mesmo arquivo; nada foi gravado"},
    {"cannot write %1: %2",
     "no se puede escribir %1: %2",
     "não é possível gravar %1: %2"},
    {"%1 exists; nothing written (--force replaces it)",
     "%1 existe; no se escribió nada (--force lo reemplaza)",
     "%1 existe; nada foi gravado (--force o substitui)"},
    {"%1 is the output of %2 too; nothing written for %3",
     "%1 es también la salida de %2; no se escribió nada para %3",
     "%1 também é a saída de %2; nada foi gravado para %3"},
    {"stopped: %1 and the files after it were left alone",
     "detenido: %1 y los archivos que le siguen quedaron sin tocar",
     "parado: %1 e os arquivos depois dele ficaram sem ser tocados"},
    {"%1: the password opens it",
     "%1: la contraseña lo abre",
     "%1: a senha o abre"},
    {"%1: the password does not open it",
     "%1: la contraseña no lo abre",
     "%1: a senha não o abre"},
    {"note: other hard links to the earlier %1 keep its old content",
     "nota: otros enlaces duros al anterior %1 conservan su contenido antiguo",
     "nota: outros links físicos para o %1 anterior mantêm o conteúdo antigo"},
    {"note: the earlier %1 was another user's; the restored file is yours alone",
     "nota: el anterior %1 era de otro usuario; el archivo restaurado es solo suyo",
     "nota: o %1 anterior era de outro usuário; o arquivo restaurado é só seu"},
    {"%1: the password does not open it; nothing written",
     "%1: la contraseña no lo abre; no se escribió nada",
     "%1: a senha não o abre; nada foi gravado"},
    {"%1: wrong password, or not a protected file; nothing written",
     "%1: contraseña incorrecta, o no es un archivo protegido; no se escribió nada",
     "%1: senha incorreta, ou não é um arquivo protegido; nada foi gravado"},
    {"%1: interrupted%2",
     "%1: interrumpido%2",
     "%1: interrompido%2"},
    {"%1: not a protected file (shorter than 32 bytes)%2",
     "%1: no es un archivo protegido (menos de 32 bytes)%2",
     "%1: não é um arquivo protegido (menos de 32 bytes)%2"},
    {"%1 appeared after it was checked; nothing written",
     "%1 apareció después de comprobarlo; no se escribió nada",
     "%1 apareceu depois de verificado; nada foi gravado"},
    {"%1 changed after it was checked; nothing written",
     "%1 cambió después de comprobarlo; no se escribió nada",
     "%1 mudou depois de verificado; nada foi gravado"},
    {"%1 changed while it was read%2",
     "%1 cambió mientras se leía%2",
     "%1 mudou enquanto era lido%2"},
    {"; nothing written",
     "; no se escribió nada",
     "; nada foi gravado"},
    {"; nothing written (%1 is as it was)",
     "; no se escribió nada (%1 sigue como estaba)",
     "; nada foi gravado (%1 continua como estava)"},
    {"; standard output holds what was written before",
     "; la salida estándar conserva lo que ya se escribió",
     "; a saída padrão mantém o que já foi gravado"},
    {"%1 done", "%1 hechos", "%1 feitos"},
    {"1 done", "1 hecho", "1 feito"},
    {"%1 skipped", "%1 omitidos", "%1 pulados"},
    {"1 skipped", "1 omitido", "1 pulado"},
    {"%1 refused", "%1 rechazados", "%1 recusados"},
    {"1 refused", "1 rechazado", "1 recusado"},
    {"%1 failed", "%1 fallidos", "%1 com falha"},
    {"1 failed", "1 fallido", "1 com falha"},
    {"%1 exists; kept as it was", "%1 existe; se conserva como estaba", "%1 existe; mantido como estava"},
    {"cannot write to standard output: %1",
     "no se puede escribir en la salida estándar: %1",
     "não é possível gravar na saída padrão: %1"},
    {"%1 files",
     "%1 archivos",
     "%1 arquivos"},
    {"%1 left",
     "quedan %1",
     "faltam %1"},
    {"Try 'zanfo-cli --help'.",
     "Pruebe 'zanfo-cli --help'.",
     "Tente 'zanfo-cli --help'."},
    {"%1 needs a file name",
     "%1 necesita un nombre de archivo",
     "%1 precisa de um nome de arquivo"},
    {"%1 needs a value",
     "%1 necesita un valor",
     "%1 precisa de um valor"},
    {"say codify, decodify, check or strength, and which files",
     "diga codify, decodify, check o strength, y qué archivos",
     "diga codify, decodify, check ou strength, e quais arquivos"},
    {"strength reads the passwords from standard input, one a line; it takes no more arguments but --format classic or age",
     "strength lee las contraseñas de la entrada estándar, una por línea; no acepta más argumentos que --format classic o age",
     "strength lê as senhas da entrada padrão, uma por linha; não aceita mais argumentos além de --format classic ou age"},
    {"unknown command '%1' (say codify, decodify, check or strength)",
     "orden desconocida '%1' (diga codify, decodify, check o strength)",
     "comando desconhecido '%1' (diga codify, decodify, check ou strength)"},
    {"--password-fd needs a descriptor number, not '%1'",
     "--password-fd necesita un número de descriptor, no '%1'",
     "--password-fd precisa de um número de descritor, não '%1'"},
    {"--threads needs a number from 1 to 1024, not '%1'",
     "--threads necesita un número de 1 a 1024, no '%1'",
     "--threads precisa de um número de 1 a 1024, não '%1'"},
    {"%1 files in the modern format: about %2 for their keys alone (each file derives its own, in about a second)",
     "%1 archivos en el formato moderno: alrededor de %2 solo para sus claves (cada archivo obtiene la suya, en un "
     "segundo más o menos)",
     "%1 arquivos no formato moderno: cerca de %2 só para as suas chaves (cada arquivo obtém a sua, em mais ou menos "
     "um segundo)"},
    {"the files written may not be on the disk: %1", "puede que los archivos escritos no estén en el disco: %1",
     "os arquivos gravados podem não estar no disco: %1"},
    {"--password-encoding needs utf-8 or ansi, not '%1'", "--password-encoding necesita utf-8 o ansi, no '%1'",
     "--password-encoding precisa de utf-8 ou ansi, não '%1'"},
    {"the password line is not UTF-8 (or UTF-16) text", "la línea de la contraseña no es texto UTF-8 (ni UTF-16)",
     "a linha da senha não é texto UTF-8 (nem UTF-16)"},
    {"the password line reads one way as UTF-8 and another as the code page's text; say which with "
     "--password-encoding utf-8 or ansi (or save the file with a byte order mark)",
     "la línea de la contraseña se lee de una manera como UTF-8 y de otra como texto de la página de códigos; "
     "diga cuál con --password-encoding utf-8 o ansi (o guarde el archivo con marca de orden de bytes)",
     "a linha da senha se lê de um jeito como UTF-8 e de outro como texto da página de código; diga qual com "
     "--password-encoding utf-8 ou ansi (ou salve o arquivo com marca de ordem de bytes)"},
    {"--codepage needs a single-byte Windows code page (874, 1250 to 1258), not '%1'",
     "--codepage necesita una página de códigos de Windows de un byte (874, 1250 a 1258), no '%1'",
     "--codepage precisa de uma página de código do Windows de um byte (874, 1250 a 1258), não '%1'"},
    {"unknown option '%1'",
     "opción desconocida '%1'",
     "opção desconhecida '%1'"},
    {"no input file given",
     "no se indicó ningún archivo de entrada",
     "nenhum arquivo de entrada foi indicado"},
    {"name one password source",
     "indique una sola fuente de contraseña",
     "indique uma só fonte de senha"},
    {"the output name is empty",
     "el nombre de salida está vacío",
     "o nome de saída está vazio"},
    {"check writes nothing; -o has no place here",
     "check no escribe nada; -o no tiene sentido aquí",
     "check não grava nada; -o não tem lugar aqui"},
    {"-o names one output; with several inputs each gets its default name",
     "-o indica una sola salida; con varias entradas cada una recibe su nombre por omisión",
     "-o indica uma só saída; com várias entradas cada uma recebe seu nome padrão"},
    {"the password and the input cannot both come from standard input",
     "la contraseña y la entrada no pueden venir ambas de la entrada estándar",
     "a senha e a entrada não podem vir ambas da entrada padrão"},
    {"-r takes folders, not standard input",
     "-r toma carpetas, no la entrada estándar",
     "-r pega pastas, não a entrada padrão"},
    {"%1 was changed or damaged after it was protected%2",
     "%1 se cambió o se dañó después de protegerlo%2",
     "%1 foi alterado ou danificado depois de protegido%2"},
    {"%1 is damaged: %2%3",
     "%1 está dañado: %2%3",
     "%1 está danificado: %2%3"},
    {"%1: the password holds a character that files in the classic format cannot carry%2",
     "%1: la contraseña tiene un carácter que los archivos del formato clásico no pueden llevar%2",
     "%1: a senha tem um caractere que os arquivos do formato clássico não podem conter%2"},
    {"--format needs classic or age, not '%1'",
     "--format necesita classic o age, no '%1'",
     "--format precisa de classic ou age, não '%1'"},
    {"--format is for codify; decodify and check tell a file's format by its bytes",
     "--format es para codify; decodify y check reconocen el formato de un archivo por sus bytes",
     "--format é para codify; decodify e check reconhecem o formato de um arquivo pelos seus bytes"},
    {"deriving the key (about 1 s per file)",
     "calculando la clave (alrededor de 1 s por archivo)",
     "calculando a chave (cerca de 1 s por arquivo)"},
    // The modern format: what makes a file of it damaged, as format/age says it.
    {"a MAC line that is not one",
     "una línea de MAC que no lo es",
     "uma linha de MAC que não o é"},
    {"a character that is not base64 in the armor",
     "un carácter que no es base64 en la armadura",
     "um caractere que não é base64 na armadura"},
    {"a chunk shorter than its tag",
     "un bloque más corto que su etiqueta",
     "um bloco mais curto que sua etiqueta"},
    {"a chunk's tag does not hold",
     "la etiqueta de un bloque no cuadra",
     "a etiqueta de um bloco não confere"},
    {"a header line that is neither a stanza nor the MAC",
     "una línea de la cabecera que no es ni una entrada ni el MAC",
     "uma linha do cabeçalho que não é nem uma entrada nem o MAC"},
    {"a header without a stanza",
     "una cabecera sin entradas",
     "um cabeçalho sem entradas"},
    {"a line of the wrong length in the armor",
     "una línea de longitud incorrecta en la armadura",
     "uma linha de comprimento errado na armadura"},
    {"a passphrase stanza that is not alone in the header",
     "una entrada de contraseña que no está sola en la cabecera",
     "uma entrada de senha que não está sozinha no cabeçalho"},
    {"a passphrase stanza whose salt is not 16 bytes",
     "una entrada de contraseña cuya sal no tiene 16 bytes",
     "uma entrada de senha cujo sal não tem 16 bytes"},
    {"a passphrase stanza without its two arguments",
     "una entrada de contraseña sin sus dos argumentos",
     "uma entrada de senha sem seus dois argumentos"},
    {"a short line before the last in the armor",
     "una línea corta antes de la última en la armadura",
     "uma linha curta antes da última na armadura"},
    {"a stanza argument with a character it may not hold",
     "un argumento de entrada con un carácter que no puede llevar",
     "um argumento de entrada com um caractere que não pode conter"},
    {"a stanza body line longer than 64 columns",
     "una línea del cuerpo de una entrada de más de 64 columnas",
     "uma linha do corpo de uma entrada com mais de 64 colunas"},
    {"a stanza body that is not base64",
     "un cuerpo de entrada que no es base64",
     "um corpo de entrada que não é base64"},
    {"a stanza body that is not canonical base64",
     "un cuerpo de entrada que no es base64 canónico",
     "um corpo de entrada que não é base64 canônico"},
    {"a version of the format Zanfo does not know",
     "una versión del formato que Zanfo no conoce",
     "uma versão do formato que o Zanfo não conhece"},
    {"a work factor above 22, which Zanfo does not take",
     "un factor de trabajo mayor que 22, que Zanfo no acepta",
     "um fator de trabalho acima de 22, que o Zanfo não aceita"},
    {"a work factor that is not a plain number",
     "un factor de trabajo que no es un número simple",
     "um fator de trabalho que não é um número simples"},
    {"a wrapped file key that is not 16 bytes",
     "una clave de archivo envuelta que no tiene 16 bytes",
     "uma chave de arquivo embrulhada que não tem 16 bytes"},
    {"an empty argument in a stanza",
     "un argumento vacío en una entrada",
     "um argumento vazio numa entrada"},
    {"an empty final chunk after others",
     "un bloque final vacío después de otros",
     "um bloco final vazio depois de outros"},
    {"data after the final chunk",
     "datos después del bloque final",
     "dados depois do bloco final"},
    {"not an age file",
     "no es un archivo age",
     "não é um arquivo age"},
    {"not the armor's first line",
     "no es la primera línea de la armadura",
     "não é a primeira linha da armadura"},
    {"something after the armor's end line",
     "algo después de la línea final de la armadura",
     "algo depois da linha final da armadura"},
    {"the armor has no end line",
     "la armadura no tiene línea final",
     "a armadura não tem linha final"},
    {"the armor is longer than Zanfo reads",
     "la armadura es más larga de lo que Zanfo lee",
     "a armadura é mais longa do que o Zanfo lê"},
    {"the armor's base64 is not canonical",
     "el base64 de la armadura no es canónico",
     "o base64 da armadura não é canônico"},
    {"the file is empty",
     "el archivo está vacío",
     "o arquivo está vazio"},
    {"the header ends before its MAC",
     "la cabecera termina antes de su MAC",
     "o cabeçalho termina antes do seu MAC"},
    {"the header is longer than any Zanfo reads",
     "la cabecera es más larga que cualquiera que Zanfo lea",
     "o cabeçalho é mais longo do que qualquer um que o Zanfo lê"},
    {"the payload has no chunk",
     "el contenido no tiene ningún bloque",
     "o conteúdo não tem nenhum bloco"},
    {"the payload has no final chunk (it was cut short)",
     "el contenido no tiene bloque final (fue cortado)",
     "o conteúdo não tem bloco final (foi cortado)"},
    {"the payload's nonce is missing",
     "falta el nonce del contenido",
     "falta o nonce do conteúdo"},
    {"the header was changed",
     "la cabecera fue modificada",
     "o cabeçalho foi alterado"},
    {UsageText,
     R"(Uso:
  zanfo-cli codify   [OPCIÓN]... ENTRADA...
  zanfo-cli decodify [OPCIÓN]... ENTRADA...
  zanfo-cli check    [OPCIÓN]... ARCHIVO...
  zanfo-cli strength [--format classic|age]
  zanfo-cli new-key -o ARCHIVO
  zanfo-cli public-key ARCHIVO...

Protege archivos con una contraseña, o restaura archivos protegidos, en el
formato de la ventana de Zanfo: lo que hace uno se abre con el otro.

  codify     escribe una copia protegida de cada ENTRADA, por omisión
             ENTRADA.xxx (ENTRADA.age con --format age)
  decodify   restaura cada ENTRADA protegida, por omisión ENTRADA sin su final
             ".xxx" o ".age" (indique la salida con -o cuando no lo tiene); el
             formato se reconoce por los primeros bytes del archivo
  check      dice si la contraseña abre cada ARCHIVO protegido; no escribe nada
  strength   valora cada línea de contraseña de la entrada estándar (pedida
             sin eco en un terminal): su nivel de 0 (muy débil) a 4 (muy
             fuerte), los intentos que costaría y el veredicto, separados por
             tabuladores
  new-key    escribe una clave secreta nueva en ARCHIVO, que solo su dueño
             puede leer (nunca sobre un archivo existente), y muestra su clave
             pública, para que otros protejan archivos para usted
  public-key muestra la clave pública de cada clave secreta de cada ARCHIVO

ENTRADA puede ser "-" para la entrada estándar; su salida va entonces a la
salida estándar.

Opciones:
  -o, --output SALIDA      dónde escribir (solo con una única ENTRADA); "-" es
                           la salida estándar
  -f, --force              reemplazar una SALIDA existente sin preguntar
  -r, --recursive          tomar todos los archivos bajo las carpetas dadas:
                           codify toma archivos regulares (no archivos .xxx ni
                           .age, enlaces ni archivos especiales), decodify y
                           check toman archivos .xxx y .age; cada uno se
                           escribe a su lado
  --password-stdin         leer la contraseña de la primera línea de la
                           entrada estándar
  --password-file ARCHIVO  leer la contraseña de la primera línea de ARCHIVO
  --password-fd N          leer la contraseña de la primera línea del
                           descriptor N
  --empty-password         dejar que codify tome como contraseña una línea
                           vacía de un archivo, un descriptor o la entrada
                           estándar
  --codepage N             tomar la contraseña en la página de códigos N de
                           Windows (874, 1250 a 1258), tal como se escribe en
                           un Windows configurado con ella; por omisión
                           Windows-1252 (en Windows: la página del sistema).
                           Solo para archivos clásicos
  --password-encoding COD  cómo se lee una línea de contraseña de un archivo,
                           un descriptor o la entrada estándar donde ninguna
                           marca de orden de bytes lo dice: utf-8, o ansi (los
                           bytes de la página de códigos). Por omisión, como
                           se lea (UTF-8 donde es UTF-8 válido); una línea
                           que se lee de las dos maneras se prueba de ambas
                           para abrir
  --to CLAVE-PÚBLICA       codify para la clave pública de una persona
                           (age1...) en vez de una contraseña, en el formato
                           age; dela una vez por cada persona. La de una llave
                           de hardware (age1NOMBRE1...) pasa a su plugin de
                           age, age-plugin-NOMBRE, buscado en el PATH
  --to-file ARCHIVO        codify para cada clave pública de ARCHIVO, una por
                           línea ("#" empieza un comentario), como age -R
  --key ARCHIVO            decodify o check con las claves secretas de
                           ARCHIVO, como lo escriben new-key y age-keygen (uno
                           protegido con una frase de contraseña la pide, como
                           se pediría la contraseña); dela una vez por archivo.
                           La de una llave de hardware (AGE-PLUGIN-NOMBRE-1...)
                           pasa a su plugin
  --format FORMATO         lo que escribe codify: classic (por omisión:
                           ENTRADA.xxx, que abre cualquier Zanfo) o age
                           (ENTRADA.age: age v1 con contraseña, mucho más
                           lento de adivinar, detecta alteraciones; se abre en
                           esta y en posteriores versiones de Zanfo y con la
                           orden age). Cada archivo age deriva su propia
                           clave: alrededor de un segundo y 256 MiB de memoria
                           por archivo, por pequeño que sea, diga lo que diga -T
  --progress               mostrar cuánto lleva cada archivo, con su ritmo y
                           el tiempo que falta (en un terminal)
  -T, --threads N          usar como mucho N hilos (por omisión: uno por
                           procesador): hasta seis ENTRADAS a la vez, y una
                           sola se reparte entre ellos; 1 lo hace todo por turno
  -q, --quiet              no decir nada salvo los errores
  -v, --verbose            decir qué le pasa a un archivo dañado en los
                           términos de su formato
  -h, --help               mostrar esta ayuda
  --version                mostrar la versión

La contraseña se pide en el terminal sin eco (codify la pide dos veces) salvo
que una de las opciones --password indique otra fuente. Nunca se toma de la
línea de órdenes ni del entorno. Una contraseña sirve para todas las ENTRADAS.
Tiene como mucho 255 caracteres; para archivos clásicos cada uno una letra o un
signo de Windows-1252 (letras latinas con acento, el signo del euro, ...), como
en la ventana; para archivos age el texto escrito en UTF-8, en cualquier
alfabeto, como lo lee la orden age.

)"
#ifdef _WIN32
R"(Una línea de contraseña de un archivo (o de un descriptor, o de la entrada
estándar) que se lee como UTF-8 y como texto "ANSI" de la página de códigos, de
forma distinta, la rechaza codify: diga cuál es con --password-encoding, o
guarde el archivo con marca de orden de bytes. Un archivo guardado como Unicode
(UTF-16) se lee como tal.

Una SALIDA existente solo se reemplaza con --force, o cuando responde s a la
pregunta; con varios archivos la pregunta acepta también t (sí a este y a todos
los siguientes) y p (parar: no a este, y los archivos siguientes no se tocan).
Solo se reemplaza cuando el archivo nuevo está completo: una contraseña
incorrecta, un error, Ctrl-C o una muerte súbita la dejan como estaba, y no
queda ningún archivo a medias (hasta entonces el archivo nuevo está marcado
para borrarse). Un archivo restaurado recibe una lista de permisos que solo le
da acceso a usted. La SALIDA debe ser un archivo: un enlace o una unión en su
ruta solo se sigue donde ningún otro usuario puede escribir en la carpeta que
lo contiene, un nombre con dos puntos (un flujo de un archivo) se rechaza, y
los nombres que solo difieren en mayúsculas son una misma SALIDA. Una ENTRADA
se lee sin compartirla para escritura: un programa que la tiene abierta para
escribir deja fuera a zanfo-cli. La salida estándar (-o -) se escribe según
avanza el trabajo: un error o una contraseña incorrecta descubiertos tarde
dejan allí lo que ya se escribió.

Los mensajes están en español o en portugués cuando lo está el idioma de
Windows, o cuando LC_ALL, LC_MESSAGES o LANG (la primera de ellas que esté
definida) empieza por es o pt, y en inglés en otro caso.

)"
#else
R"(Una SALIDA existente solo se reemplaza con --force, o cuando responde s en el
terminal; con varios archivos la pregunta acepta también t (sí a este y a todos
los siguientes) y p (parar: no a este, y los archivos siguientes no se tocan).
Solo se reemplaza cuando el archivo nuevo está completo: una contraseña
incorrecta, un error, Ctrl-C o una muerte súbita la dejan como estaba, y no
queda ningún archivo a medias. El reemplazo conserva el propietario, el grupo,
los permisos, la ACL y los atributos extendidos del archivo anterior; otros
enlaces duros al archivo anterior conservan el contenido antiguo. Un archivo
restaurado solo lo puede leer su propietario. La SALIDA debe ser un archivo
regular: un enlace solo se sigue donde el núcleo lo seguiría por usted (nunca
el enlace de otro usuario en una carpeta compartida como /tmp), y los nombres
en /dev y /proc se rechazan. La salida estándar (-o -) se escribe según avanza
el trabajo: un error o una contraseña incorrecta descubiertos tarde dejan allí
lo que ya se escribió.

Los mensajes están en español o en portugués cuando LC_ALL, LC_MESSAGES o LANG
(la primera de ellas que esté definida) empieza por es o pt, y en inglés en
otro caso.

)"
#endif
R"(Estado de salida: 0 hecho (check: la contraseña abre todos los ARCHIVOS),
                  1 contraseña incorrecta, no es un archivo protegido, o
                    un archivo age dañado (que no pasa sus comprobaciones:
                    no se escribe nada de él),
                  2 uso, error al abrir o de E/S, o una SALIDA que existe,
                  130 interrumpido.
Con varias ENTRADAS se intentan todos los archivos, sigue una línea de resumen
y se devuelve el peor estado.

)"
#ifdef _WIN32
R"(Ejemplos:
  zanfo-cli codify informe.pdf                 # escribe informe.pdf.xxx
  zanfo-cli codify --format age informe.pdf    # escribe informe.pdf.age
  zanfo-cli decodify informe.pdf.xxx -o copia.pdf
  zanfo-cli check --password-file %USERPROFILE%\pw.txt *.xxx
                                               # qué abre esta contraseña
  zanfo-cli codify -r --password-file pw.txt Fotos
  type notas.txt | zanfo-cli codify - -o notas.txt.xxx --password-file pw.txt
  zanfo-cli /?                                 # esta ayuda, como --help
)"
#else
R"(Ejemplos:
  zanfo-cli codify informe.pdf                 # escribe informe.pdf.xxx
  zanfo-cli codify --format age informe.pdf    # escribe informe.pdf.age
  zanfo-cli decodify informe.pdf.xxx -o copia.pdf
  zanfo-cli check --password-file ~/.pw *.xxx  # qué abre esta contraseña
  zanfo-cli codify -r --password-fd 3 fotos 3<pw.txt
  tar c notas | zanfo-cli codify - -o notas.tar.xxx --password-file ~/.pw
  zanfo-cli decodify notas.tar.xxx -o - --password-file ~/.pw | tar x
)"
#endif
R"()",
     R"(Uso:
  zanfo-cli codify   [OPÇÃO]... ENTRADA...
  zanfo-cli decodify [OPÇÃO]... ENTRADA...
  zanfo-cli check    [OPÇÃO]... ARQUIVO...
  zanfo-cli strength [--format classic|age]
  zanfo-cli new-key -o ARQUIVO
  zanfo-cli public-key ARQUIVO...

Protege arquivos com uma senha, ou restaura arquivos protegidos, no formato da
janela do Zanfo: os arquivos feitos por um abrem no outro.

  codify     grava uma cópia protegida de cada ENTRADA, por padrão ENTRADA.xxx
             (ENTRADA.age com --format age)
  decodify   restaura cada ENTRADA protegida, por padrão ENTRADA sem o final
             ".xxx" ou ".age" (indique a saída com -o quando não o tiver); o
             formato é reconhecido pelos primeiros bytes do arquivo
  check      diz se a senha abre cada ARQUIVO protegido; não grava nada
  strength   avalia cada linha de senha da entrada padrão (pedida sem eco num
             terminal): seu nível de 0 (muito fraca) a 4 (muito forte), as
             tentativas que custaria e o veredito, separados por tabulações
  new-key    grava uma chave secreta nova em ARQUIVO, que só o dono pode ler
             (nunca sobre um arquivo existente), e mostra a chave pública,
             para que outros protejam arquivos para você
  public-key mostra a chave pública de cada chave secreta de cada ARQUIVO

ENTRADA pode ser "-" para a entrada padrão; a saída vai então para a saída
padrão.

Opções:
  -o, --output SAÍDA       onde gravar (só com uma única ENTRADA); "-" é a
                           saída padrão
  -f, --force              substituir uma SAÍDA existente sem perguntar
  -r, --recursive          pegar todos os arquivos dentro das pastas dadas:
                           codify pega arquivos regulares (não arquivos .xxx
                           nem .age, links nem arquivos especiais), decodify e
                           check pegam arquivos .xxx e .age; cada um é gravado
                           ao seu lado
  --password-stdin         ler a senha da primeira linha da entrada padrão
  --password-file ARQUIVO  ler a senha da primeira linha de ARQUIVO
  --password-fd N          ler a senha da primeira linha do descritor N
  --empty-password         deixar o codify aceitar como senha uma linha vazia
                           de um arquivo, de um descritor ou da entrada padrão
  --codepage N             pegar a senha na página de código N do Windows
                           (874, 1250 a 1258), tal como é digitada num Windows
                           configurado com ela; por padrão Windows-1252 (no
                           Windows: a página do sistema). Só para arquivos
                           clássicos
  --password-encoding COD  como se lê uma linha de senha de um arquivo, de um
                           descritor ou da entrada padrão onde nenhuma marca
                           de ordem de bytes o diz: utf-8, ou ansi (os bytes
                           da página de código). Por padrão, como se ler
                           (UTF-8 onde é UTF-8 válido); uma linha que se lê
                           dos dois jeitos é tentada dos dois para abrir
  --to CHAVE-PÚBLICA       codify para a chave pública de uma pessoa (age1...)
                           em vez de uma senha, no formato age; dê uma vez
                           para cada pessoa. A de uma chave de hardware
                           (age1NOME1...) vai para o seu plugin do age,
                           age-plugin-NOME, procurado no PATH
  --to-file ARQUIVO        codify para cada chave pública de ARQUIVO, uma por
                           linha ("#" começa um comentário), como o age -R
  --key ARQUIVO            decodify ou check com as chaves secretas de
                           ARQUIVO, como o new-key e o age-keygen o gravam (um
                           protegido com uma frase-senha a pede, como a senha
                           seria pedida); dê uma vez para cada arquivo. A de
                           uma chave de hardware (AGE-PLUGIN-NOME-1...) vai
                           para o seu plugin
  --format FORMATO         o que o codify grava: classic (o padrão:
                           ENTRADA.xxx, que qualquer Zanfo abre) ou age
                           (ENTRADA.age: age v1 com senha, muito mais lento de
                           adivinhar, detecta adulterações; abre nesta e em
                           versões posteriores do Zanfo e com o comando age).
                           Cada arquivo age deriva sua própria chave: cerca de
                           um segundo e 256 MiB de memória por arquivo, por
                           menor que seja, diga o -T o que disser
  --progress               mostrar quanto cada arquivo já andou, com sua taxa
                           e o tempo que falta (num terminal)
  -T, --threads N          usar no máximo N threads (padrão: uma por
                           processador): até seis ENTRADAS ao mesmo tempo, e
                           uma só é repartida entre elas; 1 faz tudo em
                           sequência
  -q, --quiet              não dizer nada além dos erros
  -v, --verbose            dizer o que há de errado com um arquivo
                           danificado nos termos do seu formato
  -h, --help               mostrar esta ajuda
  --version                mostrar a versão

A senha é pedida no terminal sem eco (o codify pede duas vezes), a menos que
uma das opções --password indique outra fonte. Nunca é tirada da linha de
comando nem do ambiente. Uma senha serve para todas as ENTRADAS. Tem no máximo
255 caracteres; para arquivos clássicos cada um uma letra ou um sinal do
Windows-1252 (letras latinas com acento, o sinal do euro, ...), como na janela;
para arquivos age o texto digitado em UTF-8, em qualquer alfabeto, como o
comando age o lê.

)"
#ifdef _WIN32
R"(Uma linha de senha de um arquivo (ou de um descritor, ou da entrada padrão)
que se lê como UTF-8 e como texto "ANSI" da página de código, de jeitos
diferentes, é recusada pelo codify: diga qual é com --password-encoding, ou
salve o arquivo com marca de ordem de bytes. Um arquivo salvo como Unicode
(UTF-16) é lido como tal.

Uma SAÍDA existente só é substituída com --force, ou quando você responde s à
pergunta; com vários arquivos a pergunta aceita também t (sim a este e a todos
os seguintes) e p (parar: não a este, e os arquivos seguintes não são tocados).
Só é substituída quando o arquivo novo está completo: uma senha incorreta, um
erro, Ctrl-C ou uma morte súbita a deixam como estava, e nenhum arquivo pela
metade fica para trás (até lá o arquivo novo está marcado para ser apagado).
Um arquivo restaurado recebe uma lista de permissões que só dá acesso a você.
A SAÍDA deve ser um arquivo: um link ou uma junção no seu caminho só é seguido
onde nenhum outro usuário pode gravar na pasta que o contém, um nome com dois
pontos (um fluxo de um arquivo) é recusado, e nomes que só diferem em
maiúsculas são uma mesma SAÍDA. Uma ENTRADA é lida sem compartilhá-la para
gravação: um programa que a tem aberta para gravar deixa o zanfo-cli de fora.
A saída padrão (-o -) é gravada à medida que o trabalho anda: um erro ou uma
senha incorreta descobertos tarde deixam lá o que já foi gravado.

As mensagens ficam em espanhol ou em português quando o idioma do Windows está,
ou quando LC_ALL, LC_MESSAGES ou LANG (a primeira delas que estiver definida)
começa por es ou pt, e em inglês nos outros casos.

)"
#else
R"(Uma SAÍDA existente só é substituída com --force, ou quando você responde s no
terminal; com vários arquivos a pergunta aceita também t (sim a este e a todos
os seguintes) e p (parar: não a este, e os arquivos seguintes não são tocados).
Só é substituída quando o arquivo novo está completo: uma senha incorreta, um
erro, Ctrl-C ou uma morte súbita a deixam como estava, e nenhum arquivo pela
metade fica para trás. A substituição mantém o dono, o grupo, as permissões, a
ACL e os atributos estendidos do arquivo anterior; outros links físicos para o
arquivo anterior mantêm o conteúdo antigo. Um arquivo restaurado só pode ser
lido pelo seu dono. A SAÍDA deve ser um arquivo regular: um link só é seguido
onde o kernel o seguiria por você (nunca o link de outro usuário numa pasta
compartilhada como /tmp), e nomes em /dev e /proc são recusados. A saída padrão
(-o -) é gravada à medida que o trabalho anda: um erro ou uma senha incorreta
descobertos tarde deixam lá o que já foi gravado.

As mensagens ficam em espanhol ou em português quando LC_ALL, LC_MESSAGES ou
LANG (a primeira delas que estiver definida) começa por es ou pt, e em inglês
nos outros casos.

)"
#endif
R"(Estado de saída: 0 feito (check: a senha abre todos os ARQUIVOS),
                 1 senha incorreta, não é um arquivo protegido, ou um
                   arquivo age danificado (que não passa nas suas
                   verificações: nada dele é gravado),
                 2 uso, erro ao abrir ou de E/S, ou uma SAÍDA que existe,
                 130 interrompido.
Com várias ENTRADAS todos os arquivos são tentados, segue uma linha de resumo e
é devolvido o pior estado.

)"
#ifdef _WIN32
R"(Exemplos:
  zanfo-cli codify relatorio.pdf               # grava relatorio.pdf.xxx
  zanfo-cli codify --format age relatorio.pdf  # grava relatorio.pdf.age
  zanfo-cli decodify relatorio.pdf.xxx -o copia.pdf
  zanfo-cli check --password-file %USERPROFILE%\pw.txt *.xxx
                                               # que arquivos esta senha abre
  zanfo-cli codify -r --password-file pw.txt Fotos
  type notas.txt | zanfo-cli codify - -o notas.txt.xxx --password-file pw.txt
  zanfo-cli /?                                 # esta ajuda, como --help
)"
#else
R"(Exemplos:
  zanfo-cli codify relatorio.pdf               # grava relatorio.pdf.xxx
  zanfo-cli codify --format age relatorio.pdf  # grava relatorio.pdf.age
  zanfo-cli decodify relatorio.pdf.xxx -o copia.pdf
  zanfo-cli check --password-file ~/.pw *.xxx  # que arquivos esta senha abre
  zanfo-cli codify -r --password-fd 3 fotos 3<pw.txt
  tar c notas | zanfo-cli codify - -o notas.tar.xxx --password-file ~/.pw
  zanfo-cli decodify notas.tar.xxx -o - --password-file ~/.pw | tar x
)"
#endif
R"()"},
};

// Starts as English, so messages made before UseLanguage is called come out in English. It sits in
// the unnamed namespace, so it is changed only through UseLanguage and read through
// CurrentLanguage and T.
Language current = Language::English;


}  // namespace



// T reads the language each time it runs and does not store what it returns. A message built
// before this call keeps the earlier language, and only messages built afterwards use the new one.
void UseLanguage(Language language) { current = language; }
// Returns the language UseLanguage last set, or English if it has never been called.
Language CurrentLanguage() { return current; }

// Returns `english`, or its translation when Spanish or Portuguese is current and the table has an
// entry for that exact text. In the result, each '%' followed by a character c is replaced by
// argument number c - '1' when that argument exists. For example, T("cannot open %1: %2",
// {"a.txt", "denied"}) gives "cannot open a.txt: denied", and in Spanish "no se puede abrir a.txt:
// denied". The arguments are inserted as given and are not translated here.
std::string T(std::string_view english, std::initializer_list<std::string_view> args)
{
    // A function-local static, so it is built only once, on the first call, with the language's
    // rules for one-time thread-safe initialization. The map is built whatever language is
    // current. Its string_view keys point into kWords, which exists for the whole program, so they
    // never dangle. If two entries had the same English text, emplace would keep the first and the
    // later one could never be found.
    static const std::unordered_map<std::string_view, const Words*> byEnglish = [] {
        // The map is keyed by the text's content, not by its address. A message put together at
        // run time therefore finds its entry as long as it matches the English text exactly.
        std::unordered_map<std::string_view, const Words*> map;
        // Each key views the entry's own English text, and each value points at the whole entry,
        // so the lookup below can choose either translation from one search.
        for (const Words& w : kWords) map.emplace(w.english, &w);
        // The lambda is called on the spot, so the static is initialized with a finished map.
        return map;
    }();
    // The English text is the default. It is used as it stands in English, and also in the other
    // languages when no entry matches, so a message missing from the table still appears, just
    // untranslated.
    std::string_view text = english;
    // In English no lookup is needed, because the key and the text are the same. Any other
    // language tries the map, and on a miss `text` stays English.
    if (current != Language::English)
        if (const auto found = byEnglish.find(english); found != byEnglish.end())
            text = current == Language::Spanish ? found->second->spanish : found->second->portuguese;
    // The result is built in a new string, so the table's text is never changed and the same entry
    // can serve any number of calls.
    std::string out;
    // Reserves room for the text alone. Longer arguments make the string grow as they are
    // appended, which is correct but may reallocate.
    out.reserve(text.size());
    // Walks the chosen text once from left to right. A placeholder step uses two characters, the
    // sign and its digit, by moving i forward an extra place.
    for (std::size_t i = 0; i < text.size(); ++i) {
        // n is the argument index that the next character would name: '1' gives 0 and '2' gives 1.
        // Any character below '1', such as '0' or a space, makes the difference negative, and
        // converting it to size_t wraps to a huge value, so it names no argument. On the last
        // character there is no next one, so n is set to args.size(), which also names none and
        // keeps text[i + 1] from being read past the end.
        const std::size_t n = i + 1 < text.size() ? std::size_t(text[i + 1] - '1') : args.size();
        // A placeholder is replaced only when the index is below the number of arguments. "%3"
        // with two arguments is copied as it stands. Only one character after the sign is read, so
        // "%10" is argument one followed by a literal '0'.
        if (text[i] == '%' && n < args.size()) {
            // std::initializer_list has no operator[], so the argument is reached through its
            // begin pointer. The argument is appended as it is and the loop never goes back over
            // `out`, so a '%1' inside an argument stays as written and is not expanded again.
            out.append(args.begin()[n]);
            // Skips the digit that named the argument, so it is not copied after the value. For
            // example, "%1 done" with {"3"} gives "3 done", not "31 done".
            ++i;
        } else {
            // Copies every other character as it is. This includes a '%' with no valid index after
            // it, and bytes of accented letters in the Spanish and Portuguese text, which pass
            // through unchanged.
            out.push_back(text[i]);
        }
    }
    // The string holds the language's text with every placeholder that named an existing argument
    // filled in. Extra arguments that the text never names are left out.
    return out;
}

// Gives the caller the whole table: the return value points at its first entry, and `count` is set
// to the number of entries. The pointer is to static storage, so it stays valid for the rest of
// the program. The caller must not go past `count` entries.
const Words* AllWords(std::size_t& count)
{
    // std::size on the array gives its element count at compile time, so the count always matches
    // the table, however many entries are added or removed.
    count = std::size(kWords);
    // The array decays to a pointer to its first entry. Each entry is read through its english,
    // spanish and portuguese members, as T reads them.
    return kWords;
}

}  // namespace zanfo::cli
